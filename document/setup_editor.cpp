#include "document/setup_editor.h"

#include <algorithm>
#include <vector>

void CSetupEditor::attach(PanelView* p, CSetupDoc* s, WindowHandle w) {
    panel = p;
    setup = s;
    mainWindow = w;
    setup->mainWindow = w;
}

int CSetupEditor::shownSamples() const {
    // A setup read from a file keeps its length within 1..16; the limit only keeps a damaged
    // one from walking past the measure.
    return std::clamp(static_cast<int>(setup->measureLength), 0, samplesPerMeasureMax);
}

void CSetupEditor::applyStripEdit(int column, int code) {
    if (column < 0 || column >= samplesPerMeasureMax) {
        return;
    }
    CMeasure& measure = editedMeasure();
    CSample& sample = measure.samples[column];
    const int oldValue = sample.getAttribute(code);
    const int newValue = panel->GetAttributeValue(column, code);
    sample.setAttribute(code, newValue);
    const int delta = newValue - oldValue;

    if (panel->IsShiftDown()) {
        const bool sameValue = panel->IsAltDown();
        for (int d = 0; d < shownSamples(); ++d) {
            if (d == column) {
                continue;
            }
            CSample& other = measure.samples[d];
            if (sameValue) {
                other.setAttribute(code, newValue);
                panel->SetAttributeValue(d, code, newValue);
                continue;
            }
            if (code == ATTR_ON) {
                panel->SetAttributeValue(d, code, other.getAttribute(code) != 0 ? 0 : 1);
            } else {
                panel->SetAttributeValue(d, code, other.getAttribute(code) + delta);
            }
            // The control's range has limited it; the sample takes what is shown.
            other.setAttribute(code, panel->GetAttributeValue(d, code));
        }
    }
    showStatus(std::to_string(newValue));
    setup->modified = 1;
}

void CSetupEditor::applyNoteEdit(int column) {
    if (column < 0 || column >= samplesPerMeasureMax) {
        return;
    }
    CMeasure& measure = editedMeasure();
    CSample& sample = measure.samples[column];
    sample.ensureRoot();
    const std::int32_t oldRoot = sample.notes[0];
    std::vector<std::int32_t> chord = panel->GetNotes(column);
    if (chord.empty()) {
        chord.push_back(0);  // the field always reads as one note at least
    }
    sample.notes.assign(chord);
    const std::int32_t newRoot = chord.front();

    if (panel->IsShiftDown()) {
        const bool sameChord = panel->IsAltDown();
        for (int d = 0; d < shownSamples(); ++d) {
            if (d == column) {
                continue;
            }
            CSample& other = measure.samples[d];
            if (sameChord) {
                other.notes.assign(chord);
                panel->SetNotes(d, chord);
                continue;
            }
            other.ensureRoot();
            const std::int64_t root = std::int64_t{other.notes[0]} + newRoot - oldRoot;
            panel->SetRoot(d,
                           static_cast<int>(std::clamp<std::int64_t>(root, INT32_MIN, INT32_MAX)));
            other.notes.assign(panel->GetNotes(d));
        }
    }
    setup->modified = 1;
}

void CSetupEditor::showStatus(const std::string& text) {
    if (panel != nullptr) {
        panel->SetStatusText(text);
    }
}
