/*
 * A panel view for tests that keeps what the editor shows in plain fields and answers its queries
 * from them. Column writes go through SetAttributeValue, SetNotes and SetRoot, which clamp into
 * each control's range and, through shown, make a hidden column visible while its redraw is on.
 * UpdateVisibleColumns and SetColumnCount share fittingColumns: SetColumnCount records each count
 * and sets the width that the next UpdateVisibleColumns uses. Control events and menu requests are
 * only appended to lists for tests to inspect, and Shows compares a column with a model sample.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/panel_view.h"
#include "model/setup_doc.h"

// Sixteen columns that keep their values within the ranges of the panel's controls, the way
// the real ones do, the other controls' shown values, the window's width in columns, and the
// keys the test holds. Like a real control, a hidden column that is given a value while its
// redraw is on shows itself.
class FakePanel : public PanelView {
public:
    // The values a column has before the editor writes to it; notes start as a single root of 0,
    // which GetAttributeValue and SetRoot read through front().
    struct Column {
        int on = 1, program = 64, velocity = 100, pan = 64, duration = 17;
        std::vector<std::int32_t> notes{0};
        bool visible = true;
        bool redraw = true;
    };
    std::array<Column, samplesPerMeasureMax> columns{};
    std::vector<std::string> statusTexts;
    bool shift = false;
    bool alt = false;

    // These start outside any value the editor shows, so a test can tell whether a Show call ever
    // happened.
    int selectedMeasure = -1;
    double tempo = 0.0;
    int tempoUnit = -1;
    int volume = -1000;
    int transpose = -1000;
    int muted = -1;  // -1: never shown
    // How many columns the main window is wide enough for.
    int fittingColumns = 16;
    std::vector<int> columnCounts;  // every SetColumnCount

    void SelectEditMeasure(int m) override { selectedMeasure = m; }
    void ShowTempo(double bpm) override { tempo = bpm; }
    void ShowTempoUnit(int unit) override { tempoUnit = unit; }
    void ShowVolume(int v) override { volume = v; }
    void ShowTranspose(int v) override { transpose = v; }
    void ShowMute(bool m) override { muted = m ? 1 : 0; }
    bool IsColumnVisible(int c) const override { return columns[c].visible; }
    void EnableColumnRedraw(int c, bool on) override { columns[c].redraw = on; }
    // Marks the first fittingColumns columns visible and the rest hidden; with 5, columns 0 to 4
    // show and 5 onward are hidden.
    int UpdateVisibleColumns() override {
        for (int c = 0; c < samplesPerMeasureMax; ++c) {
            columns[c].visible = c < fittingColumns;
        }
        return fittingColumns;
    }
    // The count also becomes the new width, so the next UpdateVisibleColumns shows n columns.
    void SetColumnCount(int n) override {
        columnCounts.push_back(n);
        fittingColumns = n;
    }

    // The range SetRoot clamps each chord note into.
    static constexpr int noteMin = -59, noteMax = 67;

    // Codes that have no field read as 0.
    int GetAttributeValue(int c, int code) override {
        Column& col = columns[c];
        switch (code) {
            case ATTR_ON:
                return col.on;
            case ATTR_NOTE:
                return col.notes.front();
            case ATTR_PROGRAM:
                return col.program;
            case ATTR_VELOCITY:
                return col.velocity;
            case ATTR_PAN:
                return col.pan;
            case ATTR_DURATION:
                return col.duration;
            default:
                return 0;
        }
    }
    void SetAttributeValue(int c, int code, int v) override {
        Column& col = columns[c];
        // This runs before the switch, so even an unknown code makes a hidden column visible when
        // its redraw is on.
        shown(col);
        switch (code) {
            case ATTR_ON:
                // Any nonzero value is stored as 1.
                col.on = v != 0 ? 1 : 0;
                break;
            case ATTR_NOTE:
                // The note goes through SetRoot, so the whole chord moves with its root.
                SetRoot(c, v);
                break;
            case ATTR_PROGRAM:
                // -1 is within range here, and the program menu test expects it for its no-program
                // entry.
                col.program = std::clamp(v, -1, 127);
                break;
            case ATTR_VELOCITY:
                col.velocity = std::clamp(v, 0, 127);
                break;
            case ATTR_PAN:
                col.pan = std::clamp(v, 0, 127);
                break;
            case ATTR_DURATION:
                col.duration = std::clamp(v, 0, 17);
                break;
            default:
                break;
        }
    }
    std::vector<std::int32_t> GetNotes(int c) override { return columns[c].notes; }
    void SetNotes(int c, const std::vector<std::int32_t>& notes) override {
        shown(columns[c]);
        columns[c].notes = notes;
    }
    // Moves every note by the root's change and clamps each one on its own: {0, 4, 7} set to 65
    // gives d = 65, then 65, 69 and 72, which clamp to {65, 67, 67}.
    void SetRoot(int c, int v) override {
        auto& notes = columns[c].notes;
        const int d = v - notes.front();
        for (auto& n : notes) {
            n = std::clamp(n + d, noteMin, noteMax);
        }
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }

    // The controls' events: recorded; a dial or fader keeps showing what the test set.
    std::vector<std::pair<int, int>> partEvents;  // (column, id)
    std::vector<int> dialEvents, popups, menus, programMenus;
    void RoutePartEvent(int c, int id) override { partEvents.emplace_back(c, id); }
    // Only ids 20001 through 20000 + measureCount select a measure, 20001 giving measure 0; any
    // other id leaves the selection as it was and returns it.
    int SelectMeasureFromId(int id) override {
        if (id > 20000 && id <= 20000 + measureCount) {
            selectedMeasure = id - 20001;
        }
        return selectedMeasure;
    }
    void HandleDialPartEvent(int id) override { dialEvents.push_back(id); }
    double GetTempo() override { return tempo; }
    int GetVolume() override { return volume; }
    int GetTranspose() override { return transpose; }
    // A panel that has never shown mute (-1) reports the sound as on.
    bool IsSoundOn() const override { return muted != 1; }
    void OpenMeasurePopup(int m) override { popups.push_back(m); }
    void OpenMenu(int buttonId) override { menus.push_back(buttonId); }
    void OpenProgramMenu(int c) override { programMenus.push_back(c); }

    bool IsShiftDown() const override { return shift; }
    bool IsAltDown() const override { return alt; }

    // The column shows exactly what the sample holds.
    bool Shows(int c, const CSample& s) const {
        const Column& col = columns[c];
        return col.on == s.on && col.notes == s.notes.values() && col.program == s.program &&
               col.velocity == s.velocity && col.pan == s.pan && col.duration == s.duration;
    }

private:
    // Imitates a real control: a write to a column whose redraw is off leaves it hidden.
    static void shown(Column& col) {
        if (col.redraw) {
            col.visible = true;
        }
    }
};
