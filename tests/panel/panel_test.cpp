// The whole panel in a window of its own: what Build creates and where, how many columns the
// width shows, the colours, the measure popup's place and the tab order of the text fields.
#include "panel/panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "document/control_ids.h"
#include "document/setup_editor.h"
#include "test_host.h"

namespace {

// Builds a full panel for 16 columns on a TestHost window, colours it and shows the columns that
// fit. Members are declared setup, window, panel, so the panel is destroyed first and never
// outlives the window or the setup document it was built on.
class PanelTest : public ::testing::Test {
protected:
    // Build needs the window and the setup to exist already, which the member order ensures; each
    // test then starts from a coloured panel sized by ClientWidthFor(16).
    PanelTest() : window(CPanel::ClientWidthFor(16), CPanel::clientHeight) {
        panel.Build(&window, &setup, nullptr);
        panel.Recolor(platform::Rgb(40, 90, 160));
        panel.UpdateVisibleColumns();
    }

    // Resizes the window's client area to `width` and shows the columns that fit.
    int ShowWidth(int width) {
        window.resize(width, CPanel::clientHeight);
        // Returns the column count that UpdateVisibleColumns reports for the new width.
        return panel.UpdateVisibleColumns();
    }
    // Lists the shown column indices in ascending order over every possible column, so the last
    // entry is the rightmost shown column.
    std::vector<int> VisibleColumns() {
        std::vector<int> shown;
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            if (panel.IsColumnVisible(i)) {
                shown.push_back(i);
            }
        }
        return shown;
    }

    CSetupDoc setup;
    TestHost window;
    CPanel panel;
};

TEST_F(PanelTest, BuildPlacesTheControlsInTheirStartingState) {
    EXPECT_TRUE(panel.IsBuilt());
    struct Case {
        const char* what;
        const MWnd& control;
        int id;
        Rect rect;
    };
    // Columns are 37 wide and start 38 apart: column 1 at x 94 and column 16 at 94 + 15 * 38 =
    // 664.
    const Case cases[] = {
        {"background", panel.GetBackground(), BACKGROUND_ID, {0, 0, 79, 166}},
        {"play", panel.GetPlayButton(), PLAY_BUTTON_ID, {36, 60, 60, 84}},
        {"sound", panel.GetSoundButton(), SOUND_BUTTON_ID, {40, 92, 57, 109}},
        {"column 1", panel.GetStrip(0), StripId(0), {94, 2, 131, 164}},
        {"column 16", panel.GetStrip(15), StripId(15), {664, 2, 701, 164}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control.GetId(), c.id) << c.what;
        EXPECT_EQ(c.control.GetRect(), c.rect) << c.what;
    }
    // Strip labels count from 1, so index 6 reads 7.
    EXPECT_EQ(panel.GetStrip(6).GetText(), "7");
    EXPECT_EQ(panel.GetPlayButton().GetState(), 0);
    EXPECT_EQ(panel.GetSoundButton().GetState(), 1);
    EXPECT_EQ(panel.GetTempoDial().GetTempo(), 126.0);
    // Both faders start at 100, each within its range.
    EXPECT_EQ(panel.GetVolumeFader().GetValue(), 100);
    EXPECT_EQ(panel.GetTransposeFader().GetValue(), 67);
    // The measure buttons stand one above the other, measure 1 at the bottom.
    EXPECT_EQ(panel.GetMeasureSelector().ButtonRect(0), (Rect{79, 144, 89, 162}));
    EXPECT_EQ(panel.GetMeasureSelector().ButtonRect(7), (Rect{79, 4, 89, 22}));
    EXPECT_EQ(panel.GetMeasureSelector().GetEditMeasure(), 0);
    // The status field lies below the columns and is no tab stop.
    MEdit& status = panel.GetStatusField();
    // The status field spans the full 16-column width of 707 and starts at y 166, where the
    // background ends.
    EXPECT_EQ(status.geometry(), QRect(0, 166, 707, 13));
    // With no TabFocus bit set, tabbing skips the status field.
    EXPECT_EQ(status.focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(PanelTest, TheWidthDecidesHowManyColumnsAreShown) {
    struct Case {
        int width, columns;
    };
    // Below 133 and above 707 the window manager ignored the window's limits.
    for (const Case c : {Case{133, 1}, Case{170, 2}, Case{171, 2}, Case{403, 8}, Case{707, 16},
                         Case{60, 1}, Case{1200, 16}}) {
        // Widths 170 and 171 both give two columns; 403 and 707 are the widths SetColumnCount sets
        // for 8 and 16 columns; 60 and 1200 show the count staying between 1 and 16.
        EXPECT_EQ(ShowWidth(c.width), c.columns) << c.width;
        ASSERT_EQ(VisibleColumns().size(), static_cast<std::size_t>(c.columns)) << c.width;
        // The shown columns are the leftmost ones, 0 through columns - 1.
        EXPECT_EQ(VisibleColumns().back(), c.columns - 1) << c.width;
        // A hidden column's parts are hidden with it.
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            EXPECT_EQ(panel.GetStrip(i).GetToggle().IsVisible(), i < c.columns) << c.width;
        }
    }
}

TEST_F(PanelTest, SetColumnCountResizesTheWindowAndHiddenColumnsKeepTheirValues) {
    // Column 13's velocity is set while it is visible, so the test can check that the value
    // survives hiding and showing.
    panel.SetAttributeValue(12, ATTR_VELOCITY, 33);
    panel.SetColumnCount(8);
    // SetColumnCount resizes the window itself, to 403 for 8 columns, and keeps the fixed client
    // height.
    EXPECT_EQ(window.width(), 403);
    EXPECT_EQ(window.height(), CPanel::clientHeight);
    EXPECT_EQ(panel.UpdateVisibleColumns(), 8);
    EXPECT_FALSE(panel.IsColumnVisible(12));
    EXPECT_EQ(panel.GetAttributeValue(12, ATTR_VELOCITY), 33);

    // A hidden column takes no clicks: its toggle stays as it was.
    const int before = panel.GetAttributeValue(12, ATTR_ON);
    const Rect toggle = panel.GetStrip(12).ControlFor(ATTR_ON)->GetRect();
    // A real mouse click two pixels inside the toggle's corner; the hidden toggle must not take
    // it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(toggle.left + 2, toggle.top + 2));
    EXPECT_EQ(panel.GetAttributeValue(12, ATTR_ON), before);

    panel.SetColumnCount(16);
    EXPECT_EQ(window.width(), 707);
    EXPECT_EQ(panel.UpdateVisibleColumns(), 16);
    EXPECT_EQ(panel.GetAttributeValue(12, ATTR_VELOCITY), 33);
}

TEST_F(PanelTest, RecolorGivesEveryTextFieldTheNewBrush) {
    // Copied before Recolor so the new brush can be shown to differ from the one set in the
    // fixture.
    const QBrush old = panel.GetPanelBrush();
    panel.Recolor(platform::Rgb(200, 30, 70));
    const ColorScheme& s = panel.GetScheme();
    EXPECT_EQ(panel.GetPanelBrush().color(), platform::ToQColor(s.baseColor));
    EXPECT_NE(panel.GetPanelBrush().color(), old.color());
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        CSampleStrip& strip = panel.GetStrip(i);
        for (CValueDial* dial :
             {static_cast<CValueDial*>(&strip.GetNoteField()), &strip.GetProgramField()}) {
            EXPECT_EQ(dial->GetTextField()->GetBrush().color(), platform::ToQColor(s.baseColor))
                << "column " << i + 1;
        }
    }
    // The other parts take other scheme colours: the background uses the base colour on the
    // lighter base, and the status field uses face on face shadow.
    EXPECT_EQ(panel.GetBackground().GetForeColor(), s.baseColor);
    EXPECT_EQ(panel.GetBackground().GetBackColor(), s.baseLighter);
    EXPECT_EQ(panel.GetStatusField().GetTextColor(), s.face);
    EXPECT_EQ(panel.GetStatusField().GetBackColor(), s.faceShadow);
    EXPECT_EQ(panel.GetMeasurePopup().GetColors().baseColor, s.baseColor);
}

TEST_F(PanelTest, TheMeasurePopupOpensBesideItsButton) {
    window.move(120, 80);
    // Lets the move take effect before mapToGlobal converts the button's corner to screen
    // coordinates.
    QApplication::processEvents();
    panel.OpenMeasurePopup(0);
    const Rect button = panel.GetMeasureSelector().ButtonRect(0);
    // The popup's top left is the button's right edge, one pixel above its top, in screen
    // coordinates.
    const QPoint expected = window.mapToGlobal(QPoint(button.right, button.top - 1));
    EXPECT_EQ(panel.GetMeasurePopup().GetX(), expected.x());
    EXPECT_EQ(panel.GetMeasurePopup().GetY(), expected.y());
    EXPECT_EQ(panel.GetMeasurePopup().GetMeasure(), 0);
    EXPECT_TRUE(panel.GetMeasurePopup().IsOpen());
    // Closed so that no open popup remains when the fixture is torn down.
    panel.GetMeasurePopup().Close();
}

TEST_F(PanelTest, TabRunsThroughTheShownChordFieldsThenTheProgramFields) {
    // Only columns 0..2 are shown, so the fields of hidden columns must be skipped.
    ShowWidth(CPanel::ClientWidthFor(3));
    // Focus changes and key events need the window to be active.
    QApplication::setActiveWindow(&window);
    QWidget* first = panel.GetStrip(0).GetNoteField().GetTextField();
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Six Tab presses yield seven visited widgets, counting the starting one.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    const auto note = [&](int i) -> QWidget* {
        return panel.GetStrip(i).GetNoteField().GetTextField();
    };
    const auto program = [&](int i) -> QWidget* {
        return panel.GetStrip(i).GetProgramField().GetTextField();
    };
    // All shown note fields come before any program field, and the tempo dial's text field follows
    // the last program field.
    const std::vector<QWidget*> expected{note(0),
                                         note(1),
                                         note(2),
                                         program(0),
                                         program(1),
                                         program(2),
                                         panel.GetTempoDial().GetTextField()};
    EXPECT_EQ(visited, expected);
}

TEST_F(PanelTest, TheSetupEditorShowsTheSetupThroughThePanel) {
    // The setup is changed directly before the editor attaches, so the panel can show these values
    // only through the editor.
    setup.measures[2].samples[4].velocity = 17;
    setup.measures[2].samples[4].notes.assign({3, 7});
    CSetupEditor editor;
    editor.attach(&panel, &setup, nullptr);
    // Showing index 2 loads column index 4's velocity and notes from setup.measures[2].
    editor.setEditMeasure(2);
    editor.setVolume(42);
    editor.setTranspose(-12);
    // Mute 1 shows up as sound button state 0.
    editor.setMute(1);
    editor.setTempo(90.5);
    EXPECT_EQ(panel.GetAttributeValue(4, ATTR_VELOCITY), 17);
    EXPECT_EQ(panel.GetNotes(4), (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(panel.GetMeasureSelector().GetEditMeasure(), 2);
    EXPECT_EQ(panel.GetVolumeFader().GetValue(), 42);
    EXPECT_EQ(panel.GetTransposeFader().GetValue(), -12);
    EXPECT_EQ(panel.GetSoundButton().GetState(), 0);
    EXPECT_EQ(panel.GetTempoDial().GetTempo(), 90.5);
    editor.showStatus("velocity 17");
    EXPECT_EQ(panel.GetStatusField().GetText(), "velocity 17");
    // measureLength still reads 16 after all these calls.
    EXPECT_EQ(setup.measureLength, 16);
}

}  // namespace
