#pragma once

#include <QGuiApplication>
#include <QTest>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/utilities.h"
#include "document/panel_view.h"
#include "document/setup_editor.h"
#include "model/setup_doc.h"
#include "panel/control_ids.h"
#include "panel/sample_strip.h"
#include "test_host.h"

// Sixteen real sample columns where the panel puts them, seen by the setup editor through
// PanelView, and the host's share of routing their events: a release, a drag step or a taken
// text of a column's part goes to the strip first (an arrow steps, a bar sets), then the editor
// applies that column's value. Shift and Alt are the keys held at that moment, read with the
// toolkit's utilities; a test holds them with HeldKeys.
class StripPanel : public PanelView {
public:
    static constexpr int columnX0 = 94;  // the panel's column 1
    static constexpr int columnWidth = 38;
    static constexpr int columnY = 2;

    // The host routes through the panel it is given, once the panel exists.
    class Host : public TestHost {
    public:
        Host() : TestHost(707, 180) {}
        int OnControlEvent(int code, int x, int y, int id) override {
            const int consumed = TestHost::OnControlEvent(code, x, y, id);
            if (panel != nullptr &&
                (code == MouseUp || code == MouseMove || code == DIAL_TEXT_CHANGED)) {
                panel->Route(consumed);
            }
            return consumed;
        }
        StripPanel* panel = nullptr;
    };

    // Columns 16 down to 1, as the panel builds them, coloured, their redraw on.
    StripPanel(Host& host, CSetupDoc& setup) : host_(host), setup_(setup) {
        for (int i = samplesPerMeasureMax - 1; i >= 0; --i) {
            strips[i].Create(StripId(i), std::to_string(i + 1), columnX0 + columnWidth * i, columnY,
                             &host);
        }
        for (CSampleStrip& strip : strips) {
            strip.EnableRedraw(true);
            strip.Recolor(platform::Rgb(40, 90, 160));
        }
        editor.attach(this, &setup, nullptr);
        host.panel = this;
    }
    ~StripPanel() override { host_.panel = nullptr; }

    // Columns 1..n shown, the rest hidden, and n samples played, as when the window is n
    // columns wide.
    void ShowColumns(int n) {
        fittingColumns_ = n;
        editor.updateVisibleColumns();
    }

    // Every column shows its sample of the edited measure; a hidden one stays hidden.
    void Load() { editor.refreshStrips(setup_.editMeasure); }

    // A column's part took a change: the strip's part first, then the setup.
    void Route(int id) {
        if (id < STRIP_BASE_ID || id >= STRIP_IDS_END) {
            return;
        }
        const int column = (id - STRIP_BASE_ID) / STRIP_ID_STEP;
        strips[column].RoutePartEvent(id);
        const int code = (id - STRIP_BASE_ID) % STRIP_ID_STEP / 10 * 10;
        if (code == ATTR_NOTE) {
            editor.applyNoteEdit(column);
        } else if (code >= ATTR_ON && code <= ATTR_DURATION) {
            editor.applyStripEdit(column, code);
        }
    }

    // A left click at (x, y) of the host, with the keys held now.
    void Click(int x, int y) {
        QTest::mouseClick(&host_, Qt::LeftButton, QGuiApplication::keyboardModifiers(),
                          QPoint(x, y));
    }
    // Where column i's part stands, at (dx, dy) from the column's origin.
    static int X(int column, int dx) { return columnX0 + columnWidth * column + dx; }
    static int Y(int dy) { return columnY + dy; }

    int GetAttributeValue(int column, int code) override {
        return strips[column].GetAttributeValue(code);
    }
    void SetAttributeValue(int column, int code, int v) override {
        strips[column].SetAttributeValue(code, v);
    }
    std::vector<std::int32_t> GetNotes(int column) override { return strips[column].GetNotes(); }
    void SetNotes(int column, const std::vector<std::int32_t>& notes) override {
        strips[column].SetNotes(notes);
    }
    void SetRoot(int column, int v) override { strips[column].SetRoot(v); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    bool IsShiftDown() const override { return ::IsShiftDown(); }
    bool IsAltDown() const override { return ::IsAltDown(); }

    bool IsColumnVisible(int column) const override { return strips[column].IsVisible(); }
    void EnableColumnRedraw(int column, bool on) override { strips[column].EnableRedraw(on); }
    int UpdateVisibleColumns() override {
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            if (i < fittingColumns_) {
                strips[i].Show();
            } else {
                strips[i].Hide();
            }
        }
        return fittingColumns_;
    }
    void SetColumnCount(int n) override { fittingColumns_ = n; }
    // The strips alone: no measure selector, dials or sound button to show.
    void SelectEditMeasure(int) override {}
    void ShowTempo(double) override {}
    void ShowTempoUnit(int) override {}
    void ShowVolume(int) override {}
    void ShowTranspose(int) override {}
    void ShowMute(bool) override {}

    std::array<CSampleStrip, samplesPerMeasureMax> strips;
    CSetupEditor editor;
    std::vector<std::string> statusTexts;

private:
    Host& host_;
    CSetupDoc& setup_;
    int fittingColumns_ = samplesPerMeasureMax;
};
