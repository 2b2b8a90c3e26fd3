/*
 * Keeps the tempo as a double beside the dial's integer machinery. Steps multiply it, and commits
 * parse and convert the typed text. ShowTempo writes the tempo back and records what the text
 * reads as, which CommitText compares against.
 */
#include "panel/tempo_dial.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "controls/utilities.h"
#include "model/setup_file.h"

namespace {

bool HasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// A tempo the clock can play at some speed: a positive finite number.
bool Playable(double bpm) {
    return std::isfinite(bpm) && bpm > 0.0;
}

}  // namespace

void CTempoDial::Create(int newId, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                        const std::string& downBitmap, int downDx, int downDy, HostWindow* host,
                        int textDx, int textDy, int textWidth, int textHeight, int newMinimum,
                        int newMaximum, int newBigStep, int barDx, int barDy, int barWidth,
                        int barHeight, int thumbWidth, bool horizontal) {
    CValueDial::Create(newId, x, y, upBitmap, upDx, upDy, downBitmap, downDx, downDy, host, textDx,
                       textDy, textWidth, textHeight, newMinimum, newMaximum, newBigStep, barDx,
                       barDy, barWidth, barHeight, thumbWidth, horizontal);
    tempo = 126.0;
    unit = 0;
    ShowTempo();
}

// Overriding the base keeps typed text away from the integer value and bar.
void CTempoDial::TextChanged(const std::string&) {}

void CTempoDial::CommitText() {
    const std::string typed = FieldText();
    double v = StringToFloat(typed);
    if (v == shownValue) {
        return;
    }
    // A text without digits reads as 0, or as the largest float for "inf".
    if (!HasDigit(typed) || !Playable(v)) {
        ShowTempo();
        return;
    }
    // In unit 1 the text is samples per measure: 44100 / 42000 * 120 gives 126 beats per minute.
    // The quotient is checked again because a tiny sample count can overflow.
    if (unit == 1) {
        v = 44100.0 / v * 120.0;
        if (!Playable(v)) {
            ShowTempo();
            return;
        }
    }
    // Clamped tempi are written back, so the field shows the tempo in force.
    if (v < minTempoBpm || v > maxTempoBpm) {
        tempo = std::clamp(v, minTempoBpm, maxTempoBpm);
        ShowTempo();
        return;
    }
    // Taken as typed; the text stays as the user wrote it.
    tempo = v;
    shownValue = v;
}

// From 126, one step gives about 133.49 and a Ctrl step 252, then the range limits apply. Any
// other delta only re-limits and rewrites.
void CTempoDial::Step(int delta) {
    const double ratio = IsCtrlDown() ? 2.0 : TEMPO_RATIO;
    if (delta == 1) {
        tempo *= ratio;
    } else if (delta == -1) {
        tempo /= ratio;
    }
    if (tempo > maxTempoBpm) {
        tempo = maxTempoBpm;
    } else if (!(tempo >= minTempoBpm)) {  // also NaN
        tempo = minTempoBpm;
    }
    ShowTempo();
}

void CTempoDial::SetTempo(double v) {
    tempo = v;
    ShowTempo();
}

void CTempoDial::SetUnit(int u) {
    unit = u;
    ShowTempo();
}

void CTempoDial::ShowTempo() {
    // For example, in unit 1, 5292000 / 126 is 42000.
    const double n = unit == 1 ? SAMPLES_PER_MEASURE_FACTOR / tempo : tempo;
    tempoText = FloatToString(static_cast<float>(n));
    SetFieldText(tempoText);
    // Read back from the field, so the later comparison uses the rounded text, not the exact
    // tempo.
    shownValue = StringToFloat(FieldText());
}
