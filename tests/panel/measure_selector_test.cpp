/*
 * Tests a column of measure toggle buttons: where they are placed, which button is edited or
 * marked playing, how each button draws itself, and how the selector hides and shows its buttons.
 * Each test builds a fresh Selector fixture. The fixture creates the control on a TestHost at x 79
 * with eight buttons and distinct colours. Results are read back through button states, IsPlaying,
 * the host's rendered picture or the id the host reports for a click. Click drives real mouse
 * events through the host, and SelectFromId then plays the part of the panel handing the reported
 * id back to the selector.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <string>
#include <vector>

#include "controls/bitmap_resource.h"
#include "panel/measure_selector.h"
#include "platform/gui/artwork.h"
#include "test_host.h"

using platform::Rgb;

namespace {

// The ids and place the panel gives its selector.
constexpr int selectorId = 20000;
constexpr int selectorX = 79;

// Every colour differs only in its red value, so a button drawn with the wrong pair of colours
// yields a different picture in the drawing tests.
const MeasureButtonColors colors = {
    Rgb(10, 0, 0),
    Rgb(20, 0, 0),
    Rgb(30, 0, 0),
    Rgb(40, 0, 0),
    {Rgb(50, 0, 0), Rgb(60, 0, 0), Rgb(70, 0, 0), Rgb(80, 0, 0)},
};

// The host is declared before the selector, so the selector is destroyed first and never outlives
// the host it was created on.
struct Selector {
    TestHost host{120, 170};
    CMeasureSelector selector;

    Selector() {
        // Eight buttons with a bitmap pair per number (last argument false); the selector ends up
        // spanning y 4 to 162, as the first test checks.
        selector.Create(selectorId, "LOOPSCTRL", selectorX, 0, &host, 8, false);
        selector.SetButtonColors(colors, Rgb(90, 0, 0));
    }

    // A button in state 0 is the edited one, so this yields at most one index, and none when the
    // edit measure lies outside 0..7.
    std::vector<int> Edited() const {
        std::vector<int> result;
        for (int m = 0; m < selector.GetCount(); ++m) {
            if (selector.Button(m)->GetState() == 0) {
                result.push_back(m);
            }
        }
        return result;
    }

    // Collects every index whose button carries the playing mark, in ascending order, so results
    // compare directly with the expected vectors.
    std::vector<int> Playing() const {
        std::vector<int> result;
        for (int m = 0; m < selector.GetCount(); ++m) {
            if (selector.Button(m)->IsPlaying()) {
                result.push_back(m);
            }
        }
        return result;
    }

    // Left press and release in the middle of button m, through the host's own mouse; the id
    // the host reported for the release.
    int Click(int m) {
        const Rect r = selector.ButtonRect(m);
        // The centre of the button's rectangle, e.g. (84, 153) for button 0, which spans x 79..89
        // and y 144..162.
        const QPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QTest::mouseClick(&host, Qt::LeftButton, {}, p);
        // Returns 0 when the host reported nothing; no button id can be 0, since ids start at
        // selectorId + 1.
        return host.reports.empty() ? 0 : host.reports.back().second;
    }
};

// The bitmap of that name as a control draws it.

std::string BitmapName(int m, bool down) {
    // Measure numbers start at 1, so index 0 with down false gives LOOPSCTRL1UP.
    return "LOOPSCTRL" + std::to_string(m + 1) + (down ? "DN" : "UP");
}

}  // namespace

TEST(MeasureSelector, StartsWithMeasureOneEditedAndNonePlaying) {
    Selector s;
    EXPECT_EQ(s.Edited(), std::vector<int>{0});
    EXPECT_EQ(s.selector.GetEditMeasure(), 0);
    EXPECT_TRUE(s.Playing().empty());
    EXPECT_EQ(s.selector.GetPlayingMeasure(), -1);
    for (int m = 0; m < 8; ++m) {
        EXPECT_TRUE(s.selector.Button(m)->IsVisible()) << m;
    }
    // The selector spans its buttons but is never shown itself.
    EXPECT_FALSE(s.selector.IsVisible());
    // x 79..89 and y 4..162 is exactly the span from the top of button 7 to the bottom of button
    // 0.
    EXPECT_EQ(s.selector.GetRect(), (Rect{79, 4, 89, 162}));
}

TEST(MeasureSelector, ButtonsStandBottomUpWithTheirIdsAndCursor) {
    Selector s;
    const QCursor* genCursor = platform::loadCursorResource("GENCUR");
    ASSERT_NE(genCursor, nullptr);
    for (int m = 0; m < 8; ++m) {
        // Buttons are 18 high and 20 apart, so measure 1 sits at 144..162 and measure 8 at 4..22,
        // with two pixels between neighbours.
        const int top = 144 - 20 * m;
        EXPECT_EQ(s.selector.ButtonRect(m), (Rect{79, top, 89, top + 18})) << m;
        EXPECT_EQ(s.selector.Button(m)->GetId(), 20001 + m);
        EXPECT_EQ(s.selector.Button(m)->GetCursor(), genCursor);
        EXPECT_EQ(s.selector.Button(m)->GetClassName(), "MToggleButton");
    }
    // Indices outside 0..7, whether negative or far past the end, give an empty rectangle and a
    // null button rather than failing.
    for (int m : {-1, 8, 1000}) {
        EXPECT_TRUE(s.selector.ButtonRect(m).IsEmpty()) << m;
        EXPECT_EQ(s.selector.Button(m), nullptr) << m;
    }
}

TEST(MeasureSelector, EachButtonShowsTheBitmapOfItsOwnNumber) {
    Selector s;
    const QImage picture = s.host.Picture();
    // Measure 1 is edited and shows its up bitmap; the others show their down bitmap.
    EXPECT_EQ(Part(picture, s.selector.ButtonRect(0)),
              Drawn(BitmapName(0, false), colors.fore, colors.back));
    for (int m = 1; m < 8; ++m) {
        EXPECT_EQ(Part(picture, s.selector.ButtonRect(m)),
                  Drawn(BitmapName(m, true), colors.pressedFore, colors.pressedBack))
            << m;
    }
}

TEST(MeasureSelector, SharedBitmapsGiveEveryButtonTheSelectorsPair) {
    TestHost host{120, 170};
    CMeasureSelector selector;
    // With the last argument true, all three buttons take their size from the one ONOFF pair, and
    // ids again run from the given id plus one.
    selector.Create(500, "ONOFF", 0, 0, &host, 3, true);
    for (int m = 0; m < 3; ++m) {
        const Rect r = selector.ButtonRect(m);
        EXPECT_EQ(r.Width(), 17) << m;  // "ONOFFUP" is 17 x 17
        EXPECT_EQ(r.Height(), 17) << m;
    }
    EXPECT_EQ(selector.Button(2)->GetId(), 503);
    EXPECT_EQ(selector.Button(3), nullptr);
}

TEST(MeasureSelector, SelectEditMeasureLeavesOneButtonInStateZero) {
    struct Case {
        const char* name;
        std::vector<int> selections;
        std::vector<int> edited;
        int stored;
    };
    // Indices outside 0..7 are still stored as given, but then no button is left in state 0;
    // selecting a valid index afterwards restores one.
    const Case cases[] = {
        {"another measure", {3}, {3}, 3},   {"twice", {3, 5}, {5}, 5},
        {"the same again", {3, 3}, {3}, 3}, {"past the last", {8}, {}, 8},
        {"before the first", {-1}, {}, -1}, {"back from outside", {8, 2}, {2}, 2},
    };
    for (const Case& c : cases) {
        Selector s;
        for (int m : c.selections) {
            s.selector.SelectEditMeasure(m);
        }
        EXPECT_EQ(s.Edited(), c.edited) << c.name;
        EXPECT_EQ(s.selector.GetEditMeasure(), c.stored) << c.name;
    }
}

TEST(MeasureSelector, SetPlayingMeasureMovesTheMark) {
    struct Case {
        const char* name;
        std::vector<int> marks;
        std::vector<int> playing;
        int stored;
    };
    // Out-of-range marks are stored but mark no button, and a later valid mark moves the mark
    // back; the edited measure stays 0 throughout.
    const Case cases[] = {
        {"none", {-1}, {}, -1},           {"one", {2}, {2}, 2},
        {"moved on", {2, 3}, {3}, 3},     {"cleared", {2, -1}, {}, -1},
        {"past the last", {4, 9}, {}, 9}, {"back from outside", {9, 1}, {1}, 1},
    };
    for (const Case& c : cases) {
        Selector s;
        for (int m : c.marks) {
            s.selector.SetPlayingMeasure(m);
        }
        EXPECT_EQ(s.Playing(), c.playing) << c.name;
        EXPECT_EQ(s.selector.GetPlayingMeasure(), c.stored) << c.name;
        EXPECT_EQ(s.Edited(), std::vector<int>{0}) << c.name;
    }
}

TEST(MeasureSelector, ClickedButtonBecomesTheEditedOne) {
    struct Case {
        const char* name;
        int editedBefore;
        int clicked;
    };
    // This includes clicking the button that is already edited: after routing it must still be the
    // only one in state 0.
    const Case cases[] = {
        {"another measure", 0, 2},
        {"the top one", 4, 7},
        {"the one already edited", 0, 0},
        {"the edited one, elsewhere", 5, 5},
    };
    for (const Case& c : cases) {
        Selector s;
        s.selector.SelectEditMeasure(c.editedBefore);
        const int id = s.Click(c.clicked);
        ASSERT_EQ(id, 20001 + c.clicked) << c.name;
        // What the panel's routing does with the click.
        s.selector.SelectFromId(id);
        EXPECT_EQ(s.Edited(), std::vector<int>{c.clicked}) << c.name;
        EXPECT_EQ(s.selector.GetEditMeasure(), c.clicked) << c.name;
    }
}

TEST(MeasureSelector, LooksAndColoursFollowStatePressAndPlaying) {
    struct Case {
        const char* name;
        int button;  // measure 1 (index 0) is the edited one
        bool held;
        bool playing;
        bool down;
        Color fore;
        Color back;
    };
    // The drawn bitmap is down when a button is either the non-edited one or held, but not both,
    // so holding flips the look. Playing keeps that choice and swaps only the colours: the playing
    // down pair for a down look and the playing up pair for an up look.
    const Case cases[] = {
        {"edited at rest", 0, false, false, false, colors.fore, colors.back},
        {"edited, held", 0, true, false, true, colors.pressedFore, colors.pressedBack},
        {"other at rest", 3, false, false, true, colors.pressedFore, colors.pressedBack},
        {"other, held", 3, true, false, false, colors.fore, colors.back},
        {"edited, playing", 0, false, true, false, colors.playing.upFore, colors.playing.upBack},
        {"edited, held, playing", 0, true, true, true, colors.playing.downFore,
         colors.playing.downBack},
        {"other, playing", 3, false, true, true, colors.playing.downFore, colors.playing.downBack},
        {"other, held, playing", 3, true, true, false, colors.playing.upFore,
         colors.playing.upBack},
    };
    for (const Case& c : cases) {
        Selector s;
        if (c.playing) {
            s.selector.SetPlayingMeasure(c.button);
        }
        const Rect r = s.selector.ButtonRect(c.button);
        if (c.held) {
            // A press without a release: (r.left + 5, r.top + 9) lies inside the 10 by 18 button,
            // so the button is still held when the picture is taken.
            s.host.OnControlEvent(MouseDown, r.left + 5, r.top + 9, 0);
        }
        EXPECT_EQ(Part(s.host.Picture(), r), Drawn(BitmapName(c.button, c.down), c.fore, c.back))
            << c.name;
    }
}

TEST(MeasureSelector, ShowBringsBackTheButtonsButNeverTheSelectorsBody) {
    Selector s;
    s.selector.Hide();
    for (int m = 0; m < 8; ++m) {
        EXPECT_FALSE(s.selector.Button(m)->IsVisible()) << m;
    }
    // (84, 153) is the middle of button 0, so once the buttons are hidden it shows the host
    // background and a press there reports id 0.
    EXPECT_EQ(s.host.At(84, 153), TestHost::background);
    EXPECT_EQ(s.host.OnControlEvent(MouseDown, 84, 153, 0), 0);

    s.selector.Show();
    EXPECT_FALSE(s.selector.IsVisible());
    for (int m = 0; m < 8; ++m) {
        EXPECT_TRUE(s.selector.Button(m)->IsVisible()) << m;
    }
    // Between buttons 1 and 2 lies the selector's own rectangle, which stays unpainted.
    EXPECT_EQ(s.host.At(84, 143), TestHost::background);
    // Button 0, at y 144..162, covers this point again once shown.
    EXPECT_NE(s.host.At(84, 153), TestHost::background);
}
