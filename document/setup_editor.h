#pragma once

#include <string>

#include "document/panel_view.h"
#include "model/setup_doc.h"

class CPlayEngine;
class EditCommands;

enum class ShiftDirection { left, right };

// Applies the user's edits to the setup and keeps the panel in step with it. Runs on the
// window thread; the thread that plays the steps reads the same samples, so every write to a
// sample goes through the model's guards (the chord by NoteList::assign, each number as one
// shared value) and the next step plays the new value.
//
// Loading, the setters, randomize, shift and expand leave `modified` alone: the command or
// the control event that calls them sets it. The two edits of a column set it themselves.
class CSetupEditor {
public:
    // Stores the panel, the setup and the engine (none: nothing plays) and tells the setup
    // which window is its main window; then loads the columns from measure 0.
    void attach(PanelView* panel, CSetupDoc* setup, WindowHandle mainWindow,
                CPlayEngine* engine = nullptr);

    // The sixteen columns show the samples of measure m; a hidden column stays hidden.
    void refreshStrips(int m);
    // Measure m becomes the edited one: the selector marks it, the columns show it, and the
    // shown columns decide measureLength again.
    void setEditMeasure(int m);
    // Shows the columns that fit the window and makes their number the setup's measureLength.
    void updateVisibleColumns();

    // The setup takes the value and the panel shows it. A new tempo applies from the next step
    // while playing.
    void setTempo(double bpm);
    // 0 beats per minute, 1 samples per measure: how the tempo dial shows the tempo.
    void setTempoUnit(int unit);
    void setVolume(int v);
    void setTranspose(int v);
    // 0 sound on, anything else muted; the sound button follows.
    void setMute(std::int32_t mute);

    // New random root, program, velocity, pan and duration for all sixteen samples of measure
    // m, drawn sample by sample in that order; `on` and the size of each chord stay.
    void randomizeMeasure(int m);
    // Rotates the shown samples of the edited measure by one place, each sample whole; the
    // samples beyond measureLength stay.
    void shiftSamples(ShiftDirection direction);
    // Doubles the time resolution of the edited measure: sample k moves to 2k and is repeated,
    // silent, at 2k + 1, and twice as many columns are shown. Only a measureLength of 1..8 can
    // double within the measure; any other does nothing and returns false.
    bool expandVisible();

    // The value column i now shows for the code (ATTR_ON, ATTR_PROGRAM, ATTR_VELOCITY,
    // ATTR_PAN or ATTR_DURATION) goes into sample i of the edited measure. With Shift held
    // every other shown sample follows: by the same difference (the on flag inverted), each
    // limited by its control's range; with Shift and Alt held, to the same value. The new
    // value is shown in the status field; the setup is modified.
    void applyStripEdit(int column, int code);
    // Column i shows v for the code (limited to the control's range), as if the user had set it
    // there, and the value is applied as applyStripEdit does, Shift and Alt included.
    void applyStripValue(int column, int code, int v);
    // The chord typed into column i becomes sample i's chord. With Shift held every other
    // shown sample's chord moves by the same interval as the root did; with Shift and Alt
    // held, every other shown sample takes a copy of the chord. The setup is modified.
    void applyNoteEdit(int column);

    void showStatus(const std::string& text);

    // Where a press takes the undo snapshot: the menu bar's commands (none: no snapshot).
    void setUndoSnapshot(EditCommands* snapshotTaker) { commands = snapshotTaker; }

    // What the panel's controls do, by the id of the control (or part) that took the event.
    // A press takes the undo snapshot, which marks the setup modified; the menu and measure
    // buttons take none. So a whole drag is one Undo, and a typed value (a press and a change
    // at once) is undone keystroke by keystroke.
    void handlePress(int id);
    // A release inside the control, a drag step of a held slider or a taken text: the setup
    // follows the control.
    void handleChange(int id);
    // The right button: the measure popup, a fader or the pan back to its middle, the
    // program menu. Other controls ignore it.
    void handleAltClick(int id);

private:
    CMeasure& editedMeasure() { return setup->measures[setup->editMeasure]; }
    int shownSamples() const;

    PanelView* panel = nullptr;
    CSetupDoc* setup = nullptr;
    WindowHandle mainWindow = nullptr;
    CPlayEngine* engine = nullptr;
    EditCommands* commands = nullptr;
};
