#pragma once

#include <string>

#include "document/panel_view.h"
#include "model/setup_doc.h"

// Applies the user's edits to the setup and keeps the panel in step with it. Runs on the
// window thread; the thread that plays the steps reads the same samples, so every write to a
// sample goes through the model's guards (the chord by NoteList::assign, each number as one
// shared value) and the next step plays the new value.
class CSetupEditor {
public:
    // Stores the panel and the setup and tells the setup which window is its main window.
    void attach(PanelView* panel, CSetupDoc* setup, WindowHandle mainWindow);

    // The value column i now shows for the code (ATTR_ON, ATTR_PROGRAM, ATTR_VELOCITY,
    // ATTR_PAN or ATTR_DURATION) goes into sample i of the edited measure. With Shift held
    // every other shown sample follows: by the same difference (the on flag inverted), each
    // limited by its control's range; with Shift and Alt held, to the same value. The new
    // value is shown in the status field; the setup is modified.
    void applyStripEdit(int column, int code);
    // The chord typed into column i becomes sample i's chord. With Shift held every other
    // shown sample's chord moves by the same interval as the root did; with Shift and Alt
    // held, every other shown sample takes a copy of the chord. The setup is modified.
    void applyNoteEdit(int column);

    void showStatus(const std::string& text);

private:
    CMeasure& editedMeasure() { return setup->measures[setup->editMeasure]; }
    int shownSamples() const;

    PanelView* panel = nullptr;
    CSetupDoc* setup = nullptr;
    WindowHandle mainWindow = nullptr;
};
