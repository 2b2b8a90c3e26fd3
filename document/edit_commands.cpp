/*
 * Turns menu and key command ids into changes to the shared setup, made through the editor and the
 * play engine. Every change of setup data marks `modified`. Randomize, Expand Visible and paste
 * take the undo snapshot before they write. Undo exchanges the present state with that snapshot
 * instead of discarding it, so a second Undo restores the state the first one replaced. Copy and
 * paste use the setup's staging measure as the buffer between the edited measure and the clipboard
 * bytes.
 */
#include "document/edit_commands.h"

#include <algorithm>

#include "document/edit_command_ids.h"
#include "engine/hires_timer.h"
#include "engine/play_engine.h"
#include "model/shared_value.h"

EditCommands::EditCommands(CSetupDoc& setup, CSetupEditor& editor, CPlayEngine& engine,
                           CHiResTimer& timer)
    : setup_(setup), editor_(editor), engine_(engine), timer_(timer) {}

void EditCommands::onTimerSettingChanged(std::function<void(bool on)> save) {
    saveTimerSetting_ = std::move(save);
}

bool EditCommands::execute(int commandId) {
    switch (commandId) {
        case CMD_UNDO:
            undo();
            return true;
        case CMD_SHIFT_RIGHT:
        case CMD_SHIFT_LEFT:
            editor_.shiftSamples(commandId == CMD_SHIFT_RIGHT ? ShiftDirection::right
                                                              : ShiftDirection::left);
            // Shifting marks the setup changed, but it takes no undo snapshot.
            setup_.modified = 1;
            return true;
        case CMD_POLYPHONIC:
            // The flag is flipped through storeShared: 0 becomes 1 and any nonzero value becomes
            // 0.
            storeShared(setup_.polyphonic, setup_.polyphonic != 0 ? 0 : 1);
            setup_.modified = 1;
            return true;
        case CMD_USE_HIRES_TIMER:
            toggleHighResTimer();
            return true;
        case CMD_SAMPLES_PER_MEASURE:
            selectTempoUnit(1);
            return true;
        case CMD_BEATS_PER_MINUTE:
            selectTempoUnit(0);
            return true;
        case CMD_RANDOMIZE:
            takeUndoSnapshot();
            editor_.randomizeMeasure(setup_.editMeasure);
            setup_.modified = 1;
            return true;
        case CMD_EXPAND_VISIBLE:
            // The key reaches the command while the menu entry is grayed: a measure longer
            // than 8 samples cannot double within its 16 and stays as it is.
            if (setup_.measureLength >= 1 && setup_.measureLength <= samplesPerMeasureMax / 2) {
                takeUndoSnapshot();
                editor_.expandVisible();
                setup_.modified = 1;
            }
            return true;
        case CMD_MUTE:
            editor_.setMute(setup_.mute != 0 ? 0 : 1);
            setup_.modified = 1;
            return true;
        case CMD_KILL_ALL_SOUND:
            killAllSound();
            return true;
        default:
            return false;
    }
}

void EditCommands::toggleHighResTimer() {
    // Playback stops before the timer changes its counter, and the save callback runs only once
    // one has been set.
    engine_.stopPlayback();
    setup_.useHighResTimer = setup_.useHighResTimer != 0 ? 0 : 1;
    timer_.setUseTimeStampCounter(setup_.useHighResTimer != 0);
    if (saveTimerSetting_) {
        saveTimerSetting_(setup_.useHighResTimer != 0);
    }
}

void EditCommands::selectTempoUnit(std::uint16_t unit) {
    // Choosing the unit already in use leaves `modified` untouched.
    if (setup_.tempoUnit == unit) {
        return;
    }
    editor_.setTempoUnit(unit);
    setup_.modified = 1;
}

void EditCommands::fillStagingMeasures() {
    const CMeasure& edited = setup_.measures[setup_.editMeasure];
    // This fills both buffers but leaves undoMeasureIndex alone, so Undo stays inert until the
    // first takeUndoSnapshot.
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        setup_.clipboardMeasure.samples[i].copyFrom(edited.samples[i]);
        setup_.undoMeasure.samples[i].copyFrom(edited.samples[i]);
    }
}

void EditCommands::takeUndoSnapshot() {
    const CMeasure& edited = setup_.measures[setup_.editMeasure];
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        setup_.undoMeasure.samples[i].copyFrom(edited.samples[i]);
    }
    setup_.undoTempoBpm = setup_.tempoBpm;
    setup_.undoVolume = setup_.volume;
    setup_.undoTranspose = setup_.transpose;
    setup_.undoMute = setup_.mute;
    // Setting the index to the edited measure (never negative) is what enables undo().
    setup_.undoMeasureIndex = setup_.editMeasure;
    setup_.modified = 1;
}

void EditCommands::undo() {
    // Before the first snapshot there is nothing to go back to.
    if (setup_.undoMeasureIndex < 0) {
        return;
    }
    bool changed = false;
    // Samples are exchanged only when the snapshot belongs to the measure being edited; after a
    // switch to another measure, Undo touches just the four values.
    if (setup_.undoMeasureIndex == setup_.editMeasure) {
        auto& edited = setup_.measures[setup_.editMeasure].samples;
        auto& kept = setup_.undoMeasure.samples;
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            // Equal samples are skipped, so `changed` reflects real differences only.
            if (edited[i] == kept[i]) {
                continue;
            }
            changed = true;
            CSample present;
            present.copyFrom(edited[i]);
            edited[i].copyFrom(kept[i]);
            kept[i].copyFrom(present);
        }
        editor_.refreshStrips(setup_.editMeasure);
    }
    // The present values are read before the setters apply the snapshot, and then become the new
    // snapshot. Example: tempo 120 with a snapshot of 100 gives tempo 100 and a snapshot of 120,
    // so Undo again returns to 120.
    const double tempo = setup_.tempoBpm;
    const std::int32_t volume = setup_.volume;
    const std::int32_t transpose = setup_.transpose;
    const std::int32_t mute = setup_.mute;
    changed = changed || tempo != setup_.undoTempoBpm || volume != setup_.undoVolume ||
              transpose != setup_.undoTranspose || mute != setup_.undoMute;
    editor_.setTempo(setup_.undoTempoBpm);
    editor_.setVolume(setup_.undoVolume);
    editor_.setTranspose(setup_.undoTranspose);
    editor_.setMute(setup_.undoMute);
    setup_.undoTempoBpm = tempo;
    setup_.undoVolume = volume;
    setup_.undoTranspose = transpose;
    setup_.undoMute = mute;
    // Undo changes what a save would write; without the mark, Save, Undo, Close would lose
    // the undone state without a question.
    if (changed) {
        setup_.modified = 1;
    }
}

CopiedMeasure EditCommands::copyMeasure() {
    const CMeasure& edited = setup_.measures[setup_.editMeasure];
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        setup_.clipboardMeasure.samples[i].copyFrom(edited.samples[i]);
    }
    // The same staging measure is encoded once for each layout.
    return {encodeMeasureClipboard(setup_.clipboardMeasure, MeasureLayout::current),
            encodeMeasureClipboard(setup_.clipboardMeasure, MeasureLayout::older)};
}

bool EditCommands::pasteMeasure(int count, MeasureLayout layout,
                                std::span<const std::uint8_t> data) {
    // Decoded apart first: the edited measure plays while this runs, and damaged data must
    // leave the setup and the undo snapshot as they were.
    CMeasure read;
    // A nonzero result means the data could not be read; the function returns before the snapshot,
    // the staging measure or the edited measure is touched.
    if (decodeMeasureClipboard(data, layout, read)) {
        return false;
    }
    takeUndoSnapshot();
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        setup_.clipboardMeasure.samples[i].copyFrom(read.samples[i]);
    }
    auto& edited = setup_.measures[setup_.editMeasure].samples;
    // Count 20 copies 16 samples and a negative count copies none; the staging measure still
    // receives all of its samples.
    const int n = std::clamp(count, 0, samplesPerMeasureMax);
    for (int i = 0; i < n; ++i) {
        edited[i].copyFrom(setup_.clipboardMeasure.samples[i]);
    }
    editor_.refreshStrips(setup_.editMeasure);
    return true;
}

void EditCommands::killAllSound() {
    engine_.killAllSound();
}
