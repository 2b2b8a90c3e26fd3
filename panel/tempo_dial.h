#pragma once

#include <cstdint>
#include <string>

#include "panel/value_dial.h"

// 44.1 kHz audio samples in 120 / tempo seconds: the tempo shown as samples per measure.
inline constexpr double SAMPLES_PER_MEASURE_FACTOR = 5292000.0;
// One arrow step: a semitone, the twelfth root of 2. With Ctrl a step is an octave, 2.
inline constexpr double TEMPO_RATIO = 1.0594630943592953;

// The tempo field: a dial that holds the tempo as a floating-point number of beats per minute,
// shown either as such (unit 0) or as samples per measure (unit 1). Its integer value, range
// and bar take no part in the tempo.
//
// Arrows keep the tempo within the range the clock can play. A typed tempo is taken when the
// field is left, and only if the text changed from what was shown, so leaving a rounded text
// untouched keeps the exact tempo. A typed tempo the clock cannot play at all (0, negative,
// no digits, not finite) is refused and the field shows the tempo in force again; other typed
// tempi are brought into the clock's range.
class CTempoDial : public CValueDial {
public:
    ~CTempoDial() override = default;

    using CValueDial::Create;
    // The dial's Create, then 126 beats per minute in unit 0.
    void Create(int id, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                const std::string& downBitmap, int downDx, int downDy, HostWindow* host, int textDx,
                int textDy, int textWidth, int textHeight, int minimum, int maximum, int bigStep,
                int barDx, int barDy, int barWidth, int barHeight, int thumbWidth, bool horizontal);

    // Typing only marks the field changed; the text is taken when the field is left.
    void TextChanged(const std::string& text) override;
    void CommitText() override;
    // +1 multiplies the tempo by TEMPO_RATIO (by 2 while Ctrl is held), -1 divides by it.
    void Step(int delta) override;

    // Not limited: the caller gives a tempo the clock can play.
    void SetTempo(double v);
    double GetTempo() const { return tempo; }
    // 0 beats per minute, 1 samples per measure.
    void SetUnit(int u);
    int GetUnit() const { return unit; }
    // Writes the tempo in the unit, rounded to single precision, with three decimals when it
    // has a fractional part.
    void ShowTempo();
    const std::string& GetTempoText() const { return tempoText; }

private:
    double tempo = 126.0;
    // The number the shown text reads as; a text that still reads so was not retyped.
    double shownValue = 0.0;
    std::int32_t unit = 0;
    std::string tempoText;
};
