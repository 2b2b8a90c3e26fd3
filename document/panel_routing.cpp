// What each control of the panel does to the setup, by the id its event comes back with.
#include "document/control_ids.h"
#include "document/edit_commands.h"
#include "document/setup_editor.h"
#include "engine/play_engine.h"
#include "model/shared_value.h"

namespace {

// Every comparison with this end includes it, so the selector's range is MEASURE_SELECTOR_ID
// itself plus measureCount ids above it.
constexpr int measureIdsEnd = MEASURE_SELECTOR_ID + measureCount;
constexpr int middlePan = 64;
constexpr int defaultVolume = 80;

// A dial owns DIAL_ID_SPAN + 1 consecutive ids from its own id, with both ends included.
bool isDialPart(int id, int dialId) {
    return id >= dialId && id <= dialId + DIAL_ID_SPAN;
}

bool isColumnPart(int id) {
    return id >= STRIP_BASE_ID && id < STRIP_IDS_END;
}

// Each column owns STRIP_ID_STEP consecutive ids from STRIP_BASE_ID. For example, if the step were
// 100, offset 237 would be column 2 and codeOf would give 30.
int columnOf(int id) {
    return (id - STRIP_BASE_ID) / STRIP_ID_STEP;
}

// The attribute a column part shows: its offset from the column's id in tens.
int codeOf(int id) {
    // Integer division drops the units digit, so offsets 30 to 39 within a column all report the
    // attribute code 30.
    return (id - STRIP_BASE_ID) % STRIP_ID_STEP / 10 * 10;
}

}  // namespace

// Id 0, every id from the FILE to the MIDI menu button, and the selector's range take no snapshot.
// Any other press snapshots first, so a following change can be undone.
void CSetupEditor::handlePress(int id) {
    if (id == 0 || (id >= FILE_MENU_BUTTON_ID && id <= MIDI_MENU_BUTTON_ID) ||
        (id >= MEASURE_SELECTOR_ID && id <= measureIdsEnd)) {
        return;
    }
    if (commands != nullptr) {
        commands->takeUndoSnapshot();
    }
}

void CSetupEditor::handleChange(int id) {
    if (isColumnPart(id)) {
        const int column = columnOf(id);
        const int code = codeOf(id);
        // The panel updates the column's control first. Both edits below read the new value back
        // from that control.
        panel->RoutePartEvent(column, id);
        if (code == ATTR_NOTE) {
            applyNoteEdit(column);
        } else if (code >= ATTR_ON && code <= ATTR_DURATION) {
            applyStripEdit(column, code);
        }
        return;
    }
    if (id >= MEASURE_SELECTOR_ID && id <= measureIdsEnd) {
        // The old measure is kept so that selecting the already-edited measure does not mark the
        // setup modified.
        const int old = setup->editMeasure;
        const int m = panel->SelectMeasureFromId(id);
        setEditMeasure(m);
        if (m != old) {
            setup->modified = 1;
        }
        // The engine is told even when the same measure is chosen again.
        if (engine != nullptr) {
            engine->selectMeasureWhilePlaying(m);
        }
        return;
    }
    if (isDialPart(id, TEMPO_DIAL_ID)) {
        panel->HandleDialPartEvent(id);
        const double tempo = panel->GetTempo();
        // The comparison runs before the store, so an unchanged tempo leaves modified alone. The
        // volume and transpose below mark it unconditionally.
        if (tempo != setup->tempoBpm) {
            setup->modified = 1;
        }
        storeShared(setup->tempoBpm, tempo);
        if (engine != nullptr && engine->isPlaying()) {
            engine->tempoChanged();
        }
        return;
    }
    if (isDialPart(id, VOLUME_FADER_ID)) {
        panel->HandleDialPartEvent(id);
        storeShared(setup->volume, panel->GetVolume());
        setup->modified = 1;
        return;
    }
    if (isDialPart(id, TRANSPOSE_FADER_ID)) {
        panel->HandleDialPartEvent(id);
        storeShared(setup->transpose, panel->GetTranspose());
        setup->modified = 1;
        return;
    }
    switch (id) {
        case PLAY_BUTTON_ID:
            if (engine != nullptr) {
                engine->togglePlayback();
            }
            return;
        case SOUND_BUTTON_ID:
            // Sound on stores 0 and muted stores 1, as setMute reads them.
            storeShared(setup->mute, panel->IsSoundOn() ? 0 : 1);
            setup->modified = 1;
            return;
        case FILE_MENU_BUTTON_ID:
        case EDIT_MENU_BUTTON_ID:
        case MIDI_MENU_BUTTON_ID:
            panel->OpenMenu(id);
            return;
        default:
            return;
    }
}

void CSetupEditor::handleAltClick(int id) {
    // The strict > leaves out MEASURE_SELECTOR_ID itself. For example, id MEASURE_SELECTOR_ID + 1
    // opens the popup for measure 0, and measureIdsEnd opens it for measure measureCount - 1.
    if (id > MEASURE_SELECTOR_ID && id <= measureIdsEnd) {
        panel->OpenMeasurePopup(id - MEASURE_SELECTOR_ID - 1);
        return;
    }
    // The snapshot comes before the reset, so Undo restores the fader's previous value. Volume
    // returns to 80 and transpose to 0.
    if (isDialPart(id, VOLUME_FADER_ID) || isDialPart(id, TRANSPOSE_FADER_ID)) {
        if (commands != nullptr) {
            commands->takeUndoSnapshot();
        }
        if (isDialPart(id, VOLUME_FADER_ID)) {
            setVolume(defaultVolume);
        } else {
            setTranspose(0);
        }
        setup->modified = 1;
        return;
    }
    if (!isColumnPart(id)) {
        return;
    }
    const int column = columnOf(id);
    // A right click on any other column part is ignored.
    switch (codeOf(id)) {
        case ATTR_PROGRAM:
            panel->OpenProgramMenu(column);
            return;
        case ATTR_PAN:
            if (commands != nullptr) {
                commands->takeUndoSnapshot();
            }
            // The sample is already at the middle when applyStripEdit compares: with Shift the
            // others move by nothing, with Shift and Alt they take the middle too.
            editedMeasure().samples[column].setAttribute(ATTR_PAN, middlePan);
            panel->SetAttributeValue(column, ATTR_PAN, middlePan);
            applyStripEdit(column, ATTR_PAN);
            return;
        default:
            return;
    }
}
