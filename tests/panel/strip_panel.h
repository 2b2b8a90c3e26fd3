#pragma once

#include <QGuiApplication>
#include <QTest>
#include <string>

#include "document/setup_editor.h"
#include "model/setup_doc.h"
#include "panel/panel.h"
#include "panel/panel_host.h"

// The real panel in a window that routes its events to the setup editor, as the main window
// does, without menus or a playback engine. A test holds Shift and Alt with HeldKeys.
class StripPanel {
public:
    static constexpr int columnX0 = CPanel::firstColumnX;
    static constexpr int columnWidth = CPanel::columnPitch;
    static constexpr int columnY = 2;
    static constexpr int hostHeight = 180;

    class Host : public CPanelHost {
    public:
        Host() {
            resize(CPanel::ClientWidthFor(samplesPerMeasureMax), hostHeight);
            show();
        }
    };

    StripPanel(Host& host, CSetupDoc& setup) : host_(host), setup_(setup) {
        panel.Build(&host, &setup, nullptr);
        panel.Recolor(platform::Rgb(40, 90, 160));
        editor.attach(&panel, &setup, nullptr);
        host.SetEditor(&editor);
    }
    ~StripPanel() { host_.SetEditor(nullptr); }

    // Columns 1..n shown, the rest hidden, and n samples played, as when the window is n
    // columns wide.
    void ShowColumns(int n) {
        host_.resize(CPanel::ClientWidthFor(n), hostHeight);
        editor.updateVisibleColumns();
    }

    // Every column shows its sample of the edited measure; a hidden one stays hidden.
    void Load() { editor.refreshStrips(setup_.editMeasure); }

    // A left click at (x, y) of the host, with the keys held now.
    void Click(int x, int y) {
        QTest::mouseClick(&host_, Qt::LeftButton, QGuiApplication::keyboardModifiers(),
                          QPoint(x, y));
    }
    // Where column i's part stands, at (dx, dy) from the column's origin.
    static int X(int column, int dx) { return columnX0 + columnWidth * column + dx; }
    static int Y(int dy) { return columnY + dy; }

    CSampleStrip& strip(int i) { return panel.GetStrip(i); }
    std::string status() { return panel.GetStatusField().GetText(); }

    CPanel panel;
    CSetupEditor editor;

private:
    Host& host_;
    CSetupDoc& setup_;
};
