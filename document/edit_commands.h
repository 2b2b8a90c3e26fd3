#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "document/setup_editor.h"
#include "model/measure_clipboard.h"
#include "model/setup_doc.h"

class CHiResTimer;
class CPlayEngine;

// The edited measure encoded for the clipboard, in both layouts it is offered in.
struct CopiedMeasure {
    std::vector<std::uint8_t> current;  // clipboardFormatCurrent
    std::vector<std::uint8_t> older;    // clipboardFormatOlder
};

// What the menu commands do to the setup: the single-level undo and its snapshot, the measure
// copied to and pasted from the clipboard, and the commands of the EDIT and MIDI menus, each
// with its rule for `modified`. The menu bar owns it and calls it on the window thread; it
// moves the clipboard bytes to and from the system clipboard and asks the dialogs itself.
class EditCommands {
public:
    EditCommands(CSetupDoc& setup, CSetupEditor& editor, CPlayEngine& engine, CHiResTimer& timer);

    // Called with the new value after "Use High-Res Timer" switched it, to keep the choice for
    // the next start.
    void onTimerSettingChanged(std::function<void(bool on)> save);

    // Carries out the command with this id (document/edit_command_ids.h) and returns true, when
    // it needs only the setup, the panel and the engine. Copy, Paste, Change Color and About
    // need the clipboard, the focused text field or a dialog: for those (and any other id) it
    // does nothing and returns false, and the menu bar does them, copy and paste through
    // copyMeasure and pasteMeasure.
    bool execute(int commandId);

    // At start-up the staging measure and the undo measure both hold copies of the edited
    // measure; no snapshot has been taken yet.
    void fillStagingMeasures();

    // Keeps the edited measure's samples, the tempo, volume, transpose and mute for Undo, taken
    // before a change. Taking it counts as a change: `modified` is set.
    void takeUndoSnapshot();
    // Exchanges the present with the snapshot, so a second Undo redoes: the samples only while
    // the snapshot's measure is the edited one, the four values always. Does nothing before the
    // first snapshot. Sets `modified` when anything changed.
    void undo();
    // The edited measure becomes the staging measure and comes back encoded in both layouts,
    // for the menu bar to put on the clipboard. The undo snapshot and `modified` stay.
    CopiedMeasure copyMeasure();
    // Reads a measure from clipboard data of the layout into the staging measure; when the read
    // succeeds, takes the undo snapshot and copies samples 0..count-1 into the edited measure
    // (Paste Measure passes 16, Paste Visible measureLength) and returns true. Damaged or short
    // data change nothing and return false.
    bool pasteMeasure(int count, MeasureLayout layout, std::span<const std::uint8_t> data);
    // All notes off on all sixteen channels of the port.
    void killAllSound();

private:
    void toggleHighResTimer();
    void selectTempoUnit(std::uint16_t unit);

    CSetupDoc& setup_;
    CSetupEditor& editor_;
    CPlayEngine& engine_;
    CHiResTimer& timer_;
    std::function<void(bool)> saveTimerSetting_;
};
