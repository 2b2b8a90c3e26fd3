#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The panel as the setup editor sees it: the sample columns it loads and reads back, the
// measure selector, the dials and the sound button that show the setup's values, and the
// status field. The panel implements it, so the setup editor changes the setup and keeps the
// columns in step without knowing a single control. Columns are indices 0..15 (column c shows
// sample c - 1); codes are the sample's attribute codes.
class PanelView {
public:
    virtual ~PanelView() = default;

    // The value column `column` shows for the code. For ATTR_NOTE the chord's root, after
    // reading what was typed into the chord field.
    virtual int GetAttributeValue(int column, int code) = 0;
    // Shows v, limited to the control's range; for ATTR_NOTE the whole chord moves.
    virtual void SetAttributeValue(int column, int code, int v) = 0;
    // The chord as typed into the column's chord field.
    virtual std::vector<std::int32_t> GetNotes(int column) = 0;
    virtual void SetNotes(int column, const std::vector<std::int32_t>& notes) = 0;
    // Moves the column's chord so that its root becomes v, each note limited by itself.
    virtual void SetRoot(int column, int v) = 0;
    virtual void SetStatusText(const std::string& text) = 0;

    // The measure selector shows measure m (0..7) as the one being edited.
    virtual void SelectEditMeasure(int m) = 0;
    // The tempo dial shows the tempo in beats per minute, in its unit (0 beats per minute,
    // 1 samples per measure).
    virtual void ShowTempo(double bpm) = 0;
    virtual void ShowTempoUnit(int unit) = 0;
    // The volume and transpose faders show the value.
    virtual void ShowVolume(int v) = 0;
    virtual void ShowTranspose(int v) = 0;
    // The sound button shows muted, or sound on.
    virtual void ShowMute(bool muted) = 0;

    // Whether the column is shown now. A hidden column is loaded with its redraw switched off,
    // so that setting its values does not show it.
    virtual bool IsColumnVisible(int column) const = 0;
    virtual void EnableColumnRedraw(int column, bool on) = 0;
    // Shows the columns that fit the main window's width and hides the others; returns how
    // many are shown (1..16). The setup editor makes that the setup's measureLength.
    virtual int UpdateVisibleColumns() = 0;
    // Resizes the main window so that exactly n columns fit; the columns themselves follow
    // with UpdateVisibleColumns.
    virtual void SetColumnCount(int n) = 0;

    // What the controls' events need of them (the setup editor routes the events by id,
    // document/control_ids.h). The column's part with this id takes a release, a drag step or
    // a typed text: an arrow steps, a bar sets its value.
    virtual void RoutePartEvent(int column, int id) = 0;
    // The measure selector takes a click on the button with this id; returns the measure it now
    // shows as edited.
    virtual int SelectMeasureFromId(int id) = 0;
    // The tempo dial, the volume fader or the transpose fader, whichever has a part of this id,
    // takes its event: an arrow steps, the bar sets, the tempo typed is taken.
    virtual void HandleDialPartEvent(int id) = 0;
    // What the tempo dial and the two faders show now.
    virtual double GetTempo() = 0;
    virtual int GetVolume() = 0;
    virtual int GetTranspose() = 0;
    // The sound button shows sound on (not muted).
    virtual bool IsSoundOn() const = 0;
    // The measure popup for measure m (0..7), beside its button.
    virtual void OpenMeasurePopup(int m) = 0;
    // The FILE, EDIT or MIDI menu of the menu button with this id; the program menu of a column
    // at the mouse.
    virtual void OpenMenu(int buttonId) = 0;
    virtual void OpenProgramMenu(int column) = 0;

    // Shift and Alt as they are held at this moment. A group edit reads them when the change
    // is applied, not when the press began: a drag may take Shift on half-way.
    virtual bool IsShiftDown() const = 0;
    virtual bool IsAltDown() const = 0;
};
