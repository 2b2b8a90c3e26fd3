/*
 * Keeps the setup document and the panel in step. attach stores the collaborators and loads
 * measure 0; the loaders and setters push the setup's values into the panel. The two column edits
 * go the other way: they read what a column now shows and write it into the edited measure's
 * sample, and Shift or Shift and Alt spread the change over the other shown samples. Numbers that
 * the playing engine also reads are written through storeShared, and chords through
 * NoteList::assign. attach must come first, because these methods, except showStatus, use panel
 * and setup without checking them.
 */
#include "document/setup_editor.h"

#include <algorithm>
#include <vector>

#include "engine/play_engine.h"
#include "model/shared_value.h"

// The setup learns its main window before the columns are loaded, so the window is already set
// when refreshStrips runs.
void CSetupEditor::attach(PanelView* p, CSetupDoc* s, WindowHandle w, CPlayEngine* e) {
    panel = p;
    setup = s;
    mainWindow = w;
    engine = e;
    setup->mainWindow = w;
    refreshStrips(0);
}

void CSetupEditor::refreshStrips(int m) {
    // An out-of-range measure leaves the columns as they are, instead of indexing past
    // setup->measures.
    if (m < 0 || m >= measureCount) {
        return;
    }
    CMeasure& measure = setup->measures[m];
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        CSample& sample = measure.samples[i];
        // Redraw is switched off only around a hidden column's updates and is always switched back
        // on, so setting values never brings a hidden column into view.
        const bool hidden = !panel->IsColumnVisible(i);
        if (hidden) {
            panel->EnableColumnRedraw(i, false);
        }
        panel->SetAttributeValue(i, ATTR_ON, sample.on);
        // Called before the chord is sent, as applyNoteEdit also does before it reads notes[0].
        sample.ensureRoot();
        panel->SetNotes(i, sample.notes.values());
        for (int code : {ATTR_PROGRAM, ATTR_VELOCITY, ATTR_PAN, ATTR_DURATION}) {
            panel->SetAttributeValue(i, code, sample.getAttribute(code));
        }
        if (hidden) {
            panel->EnableColumnRedraw(i, true);
        }
    }
}

void CSetupEditor::setEditMeasure(int m) {
    if (m < 0 || m >= measureCount) {
        return;
    }
    // The edited measure is stored before the refresh. measureLength is worked out last, from the
    // columns the panel then shows.
    setup->editMeasure = static_cast<std::int16_t>(m);
    panel->SelectEditMeasure(m);
    refreshStrips(m);
    updateVisibleColumns();
}

void CSetupEditor::updateVisibleColumns() {
    // The window keeps between 1 and 16 columns wide; the limit keeps the measure whole
    // whatever a panel reports.
    storeShared(setup->measureLength,
                std::clamp(panel->UpdateVisibleColumns(), 1, samplesPerMeasureMax));
}

void CSetupEditor::setTempo(double bpm) {
    storeShared(setup->tempoBpm, bpm);
    panel->ShowTempo(bpm);
    if (engine != nullptr && engine->isPlaying()) {
        engine->tempoChanged();
    }
}

void CSetupEditor::setTempoUnit(int unit) {
    setup->tempoUnit = static_cast<std::uint16_t>(unit);
    panel->ShowTempoUnit(unit);
}

void CSetupEditor::setVolume(int v) {
    storeShared(setup->volume, v);
    panel->ShowVolume(setup->volume);
}

void CSetupEditor::setTranspose(int v) {
    storeShared(setup->transpose, v);
    panel->ShowTranspose(setup->transpose);
}

void CSetupEditor::setMute(std::int32_t mute) {
    storeShared(setup->mute, mute);
    panel->ShowMute(mute != 0);
}

void CSetupEditor::randomizeMeasure(int m) {
    if (m < 0 || m >= measureCount) {
        return;
    }
    randomizeSamples(setup->measures[m]);
    refreshStrips(m);
}

// Rotates the first n samples only. For example, with n = 4 and right: s0 s1 s2 s3 becomes s3 s0
// s1 s2. The carried copy is needed because the loop overwrites the end slot before it can wrap.
// With fewer than two samples nothing moves, but the columns are still refreshed.
void CSetupEditor::shiftSamples(ShiftDirection direction) {
    const int n = shownSamples();
    CMeasure& measure = editedMeasure();
    if (n >= 2) {
        auto& s = measure.samples;
        CSample carried;
        if (direction == ShiftDirection::right) {
            carried.copyFrom(s[n - 1]);
            for (int k = n - 1; k >= 1; --k) {
                s[k].copyFrom(s[k - 1]);
            }
            s[0].copyFrom(carried);
        } else {
            carried.copyFrom(s[0]);
            for (int k = 0; k <= n - 2; ++k) {
                s[k].copyFrom(s[k + 1]);
            }
            s[n - 1].copyFrom(carried);
        }
    }
    refreshStrips(setup->editMeasure);
}

bool CSetupEditor::expandVisible() {
    const int n = setup->measureLength;
    // The limit of samplesPerMeasureMax / 2 keeps 2n within the measure. For example, n = 3 writes
    // s4/s5 from s2, then s2/s3 from s1, then s0/s1 from s0.
    if (n < 1 || n > samplesPerMeasureMax / 2) {
        return false;
    }
    auto& s = editedMeasure().samples;
    // Downward, so that every source is copied before it is overwritten. The silent copy is
    // made whole before it goes into the measure: a step never plays it sounding.
    for (int k = n - 1; k >= 0; --k) {
        s[2 * k].copyFrom(s[k]);
        CSample silent;
        silent.copyFrom(s[k]);
        silent.on = 0;
        s[2 * k + 1].copyFrom(silent);
    }
    // measureLength is set to 2n first. updateVisibleColumns then replaces it with however many
    // columns the resized window really shows.
    storeShared(setup->measureLength, 2 * n);
    panel->SetColumnCount(2 * n);
    updateVisibleColumns();
    refreshStrips(setup->editMeasure);
    return true;
}

int CSetupEditor::shownSamples() const {
    // A setup read from a file keeps its length within 1..16; the limit only keeps a damaged
    // one from walking past the measure.
    return std::clamp(static_cast<int>(setup->measureLength), 0, samplesPerMeasureMax);
}

void CSetupEditor::applyStripValue(int column, int code, int v) {
    if (column < 0 || column >= samplesPerMeasureMax) {
        return;
    }
    panel->SetAttributeValue(column, code, v);
    applyStripEdit(column, code);
}

void CSetupEditor::applyStripEdit(int column, int code) {
    if (column < 0 || column >= samplesPerMeasureMax) {
        return;
    }
    CMeasure& measure = editedMeasure();
    CSample& sample = measure.samples[column];
    // The old value is read before the sample takes the new one. The difference between them is
    // what the other samples follow.
    const int oldValue = sample.getAttribute(code);
    const int newValue = panel->GetAttributeValue(column, code);
    sample.setAttribute(code, newValue);
    // For example, a pan moved from 60 to 70 gives delta 10, so with Shift another sample at 50 is
    // shown 60, or less if its control's range stops it.
    const int delta = newValue - oldValue;

    if (panel->IsShiftDown()) {
        const bool sameValue = panel->IsAltDown();
        // Only the shown samples follow; samples beyond measureLength keep their values.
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
            // The on flag is inverted for each other sample, whatever the difference was.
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
    // The old root is taken before the chord is replaced. Otherwise the interval below would
    // always be zero.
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
            // The sum is widened to 64 bits so that it cannot overflow before the clamp. For
            // example, a root moved from 60 to 62 shifts another root of 48 to 50.
            const std::int64_t root = std::int64_t{other.notes[0]} + newRoot - oldRoot;
            panel->SetRoot(d,
                           static_cast<int>(std::clamp<std::int64_t>(root, INT32_MIN, INT32_MAX)));
            // The sample takes the chord back from the panel, after SetRoot has limited each note.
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
