#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The panel as the setup editor sees it: the sample columns it loads and reads back, and the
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

    // Shift and Alt as they are held at this moment. A group edit reads them when the change
    // is applied, not when the press began: a drag may take Shift on half-way.
    virtual bool IsShiftDown() const = 0;
    virtual bool IsAltDown() const = 0;
};
