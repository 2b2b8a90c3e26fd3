#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/bitmap_resource.h"
#include "controls/control_registry.h"
#include "controls/mbmp_button.h"
#include "dial_fixture.h"
#include "panel/measure_popup.h"

using platform::Rgb;

namespace {

// The middles of the dials' arrows in the popup.
const QPoint nextUp(25, 5);
const QPoint nextDown(25, 14);
const QPoint repeatUp(99, 5);
const QPoint repeatDown(99, 14);

constexpr int nextTextId = NEXT_MEASURE_DIAL_ID + DIAL_TEXT_FIELD;
constexpr int repeatTextId = REPEAT_DIAL_ID + DIAL_TEXT_FIELD;

ColorScheme SchemeOf(Color base) {
    ColorScheme scheme;
    scheme.SetBase(base);
    return scheme;
}

// The chain of every measure: (nextMeasure, repeatCount).
using Chain = std::vector<std::pair<int, int>>;
Chain ChainOf(const CSetupDoc& setup) {
    Chain chain;
    for (const CMeasure& m : setup.measures) {
        chain.emplace_back(m.nextMeasure, m.repeatCount);
    }
    return chain;
}

// A popup built as the panel builds it, owned by a main window that hosts controls of its own.
struct PopupOnMainWindow {
    explicit PopupOnMainWindow(PopupKind kind = PopupKind::ToolWindow) {
        setup.modified = 0;
        popup.Create(&mainWindow, &setup, kind);
        popup.SetColors(SchemeOf(Rgb(40, 90, 160)));
    }

    // Opens the popup for measure m after giving it that chain, with the setup unmodified.
    void OpenFor(int m, int next, int repeat) {
        setup.measures[m].nextMeasure = static_cast<std::int16_t>(next);
        setup.measures[m].repeatCount = static_cast<std::int16_t>(repeat);
        setup.modified = 0;
        popup.SetMeasure(m);
        popup.Open();
    }

    void Click(QPoint p, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&popup, Qt::LeftButton, modifiers, p);
    }
    CDialText& NextField() { return *popup.GetNextMeasureDial().GetTextField(); }
    CDialText& RepeatField() { return *popup.GetRepeatDial().GetTextField(); }
    // The field takes the keyboard focus as when the user clicks into it.
    void Focus(QWidget* field) {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }

    TestHost mainWindow{300, 170};
    CSetupDoc setup;
    CMeasurePopup popup;
};

// The bitmap of that name as a control draws it.

}  // namespace

TEST(MeasurePopup, WaylandGetsAChildOfTheOwnerAndEveryOtherSystemAToolWindow) {
    struct Case {
        const char* platform;
        PopupKind kind;
    };
    const Case cases[] = {
        {"xcb", PopupKind::ToolWindow},       {"offscreen", PopupKind::ToolWindow},
        {"wayland", PopupKind::ChildOfOwner}, {"wayland-egl", PopupKind::ChildOfOwner},
        {"", PopupKind::ToolWindow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopupKindFor(QString::fromLatin1(c.platform)), c.kind) << c.platform;
    }
}

TEST(MeasurePopup, AToolWindowOpensAtItsScreenPositionAboveItsOwner) {
    PopupOnMainWindow p;
    EXPECT_TRUE(p.popup.isHidden());
    EXPECT_FALSE(p.popup.IsOpen());
    p.popup.SetPosition(400, 300);
    p.OpenFor(0, 0, 1);

    EXPECT_TRUE(p.popup.isVisible());
    EXPECT_TRUE(p.popup.isWindow());
    EXPECT_EQ(p.popup.geometry(), QRect(400, 300, 127, 22));
    EXPECT_EQ(p.popup.parentWidget(), &p.mainWindow);
    const Qt::WindowFlags flags = p.popup.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_NE(p.popup.windowHandle(), nullptr);
    EXPECT_EQ(p.popup.windowHandle()->transientParent(), p.mainWindow.windowHandle());
    EXPECT_TRUE(p.popup.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(MeasurePopup, AChildPopupOpensAtTheScreenPointMappedIntoItsOwner) {
    PopupOnMainWindow p(PopupKind::ChildOfOwner);
    p.mainWindow.move(100, 50);
    // The panel places the popup by a button's corner converted to screen coordinates.
    const QPoint corner = p.mainWindow.mapToGlobal(QPoint(90, 23));
    p.popup.SetPosition(corner.x(), corner.y());
    p.OpenFor(0, 0, 1);

    EXPECT_FALSE(p.popup.isWindow());
    EXPECT_EQ(p.popup.parentWidget(), &p.mainWindow);
    EXPECT_TRUE(p.popup.isVisible());
    EXPECT_EQ(p.popup.geometry(), QRect(90, 23, 127, 22));
    // It takes its own presses; the main window hears nothing of them.
    p.mainWindow.reports.clear();
    QTest::mouseClick(p.mainWindow.windowHandle(), Qt::LeftButton, {}, QPoint(90, 23) + repeatUp);
    EXPECT_EQ(p.setup.measures[0].repeatCount, 2);
    EXPECT_TRUE(p.mainWindow.reports.empty());
}

TEST(MeasurePopup, OpenShowsTheMeasuresChainAndChangesNothing) {
    struct Case {
        int measure, next, repeat;
        const char* nextText;
        const char* repeatText;
    };
    const Case cases[] = {
        {2, 3, 2, "4", "2"},
        {0, 7, 32, "8", "32"},
        {7, 0, 1, "1", "1"},
    };
    PopupOnMainWindow p;
    QLineEdit mainField(&p.mainWindow);
    mainField.show();
    for (const Case& c : cases) {
        p.Focus(&mainField);
        p.OpenFor(c.measure, c.next, c.repeat);
        EXPECT_TRUE(p.popup.IsOpen());
        EXPECT_EQ(p.popup.GetMeasure(), c.measure);
        EXPECT_EQ(p.NextField().GetText(), c.nextText) << c.measure;
        EXPECT_EQ(p.RepeatField().GetText(), c.repeatText);
        EXPECT_EQ(p.setup.modified, 0);
        EXPECT_EQ(p.setup.measures[c.measure].nextMeasure, c.next);
        EXPECT_EQ(p.setup.measures[c.measure].repeatCount, c.repeat);
        // No window keeps the keyboard focus.
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
    }

    // There is no measure 9 to show.
    p.popup.Close();
    p.popup.SetMeasure(8);
    p.popup.Open();
    EXPECT_FALSE(p.popup.isVisible());
    EXPECT_FALSE(p.popup.IsOpen());
}

TEST(MeasurePopup, TheNextMeasureIsStoredAtTheReleaseAndModifiedStaysSet) {
    PopupOnMainWindow p;
    p.OpenFor(2, 3, 2);
    const CMeasure& measure = p.setup.measures[2];

    // The press alone stores nothing.
    QTest::mousePress(&p.popup, Qt::LeftButton, {}, nextUp);
    EXPECT_EQ(p.NextField().GetText(), "4");
    EXPECT_EQ(measure.nextMeasure, 3);
    EXPECT_EQ(p.setup.modified, 0);
    QTest::mouseRelease(&p.popup, Qt::LeftButton, {}, nextUp);
    EXPECT_EQ(p.NextField().GetText(), "5");
    EXPECT_EQ(measure.nextMeasure, 4);
    EXPECT_EQ(p.setup.modified, 1);

    p.Click(nextDown);
    EXPECT_EQ(p.NextField().GetText(), "4");
    EXPECT_EQ(measure.nextMeasure, 3);
    EXPECT_EQ(p.setup.modified, 1);
    EXPECT_EQ(measure.repeatCount, 2);
}

TEST(MeasurePopup, ArrowsStepWithinTheRangesAndCtrlTakesTheBigStep) {
    struct Case {
        const char* what;
        bool repeat;  // the repeat dial, else the next-measure dial
        QPoint arrow;
        int shown;
        bool ctrl;
        int after;
        bool modified;
    };
    const Case cases[] = {
        {"repeat up", true, repeatUp, 2, false, 3, true},
        {"repeat up with Ctrl", true, repeatUp, 2, true, 6, true},
        {"repeat up with Ctrl stops at 32", true, repeatUp, 30, true, 32, true},
        {"repeat up at 32", true, repeatUp, 32, false, 32, false},
        {"repeat down at 1", true, repeatDown, 1, false, 1, false},
        {"repeat down with Ctrl stops at 1", true, repeatDown, 3, true, 1, true},
        {"repeat down with Ctrl", true, repeatDown, 10, true, 6, true},
        {"next up with Ctrl is one step", false, nextUp, 4, true, 5, true},
        {"next up at 8", false, nextUp, 8, false, 8, false},
        {"next down with Ctrl at 1", false, nextDown, 1, true, 1, false},
    };
    PopupOnMainWindow p;
    for (const Case& c : cases) {
        const int m = 5;
        if (c.repeat) {
            p.OpenFor(m, 0, c.shown);
        } else {
            p.OpenFor(m, c.shown - 1, 1);
        }
        {
            std::unique_ptr<HeldCtrl> ctrl;
            if (c.ctrl) {
                ctrl = std::make_unique<HeldCtrl>(&p.mainWindow);
            }
            ASSERT_EQ(IsCtrlDown(), c.ctrl);
            // A click carries the modifiers held with it.
            p.Click(c.arrow, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        }
        const CMeasure& measure = p.setup.measures[m];
        EXPECT_EQ(c.repeat ? measure.repeatCount : measure.nextMeasure + 1, c.after) << c.what;
        EXPECT_EQ(p.setup.modified, c.modified ? 1 : 0) << c.what;
        EXPECT_EQ((c.repeat ? p.RepeatField() : p.NextField()).GetText(), IntToString(c.after));
        p.popup.Close();
    }
    EXPECT_FALSE(IsCtrlDown());
}

TEST(MeasurePopup, TypedNumbersAreStoredAtEveryKey) {
    struct Case {
        const char* what;
        bool repeat;
        const char* typed;
        const char* text;
        int stored;  // repeatCount, or the shown next measure
        bool modified;
    };
    // The measure's chain before typing: next measure 4 (stored 3), repeat 2.
    const Case cases[] = {
        {"repeat", true, "12", "12", 12, true},
        {"repeat above the range", true, "40", "32", 32, true},
        {"repeat below the range", true, "0", "1", 1, true},
        {"repeat as it was", true, "2", "2", 2, false},
        {"next", false, "6", "6", 6, true},
        {"next above the range", false, "9", "8", 8, true},
        {"next with a letter", false, "3x", "3x", 3, true},
    };
    for (const Case& c : cases) {
        PopupOnMainWindow p;
        p.OpenFor(1, 3, 2);
        CDialText& field = c.repeat ? p.RepeatField() : p.NextField();
        p.Focus(&field);
        TypeInto(&field, c.typed);
        // Taken while the field still has the focus.
        ASSERT_TRUE(field.hasFocus());
        EXPECT_EQ(field.GetText(), c.text) << c.what;
        const CMeasure& measure = p.setup.measures[1];
        EXPECT_EQ(c.repeat ? measure.repeatCount : measure.nextMeasure + 1, c.stored) << c.what;
        EXPECT_EQ(p.setup.modified, c.modified ? 1 : 0) << c.what;
        EXPECT_EQ(c.repeat ? measure.nextMeasure : measure.repeatCount, c.repeat ? 3 : 2);
    }
}

TEST(MeasurePopup, KeysAreOfferedToTheMainWindowFirst) {
    PopupOnMainWindow p;
    p.OpenFor(3, 0, 2);
    std::vector<int> offered;
    p.popup.SetKeyHook([&](QKeyEvent& key) {
        offered.push_back(key.key());
        return key.key() == Qt::Key_Space || key.modifiers().testFlag(Qt::ControlModifier);
    });

    // In a field: what the main window takes never reaches the field, the rest is typed.
    p.Focus(&p.RepeatField());
    p.RepeatField().selectAll();
    QTest::keyClick(&p.RepeatField(), Qt::Key_Space);
    QTest::keyClick(&p.RepeatField(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&p.RepeatField(), Qt::Key_5);
    EXPECT_EQ(p.RepeatField().GetText(), "5");
    EXPECT_EQ(p.setup.measures[3].repeatCount, 5);
    // A key the field does not use comes on to the window, and is offered only once.
    QTest::keyClick(&p.RepeatField(), Qt::Key_F2);
    EXPECT_EQ(offered,
              (std::vector<int>{Qt::Key_Space, Qt::Key_Control, Qt::Key_O, Qt::Key_5, Qt::Key_F2}));

    // On the window itself, without a focused field.
    offered.clear();
    RemoveKeyboardFocus();
    QTest::keyClick(&p.popup, Qt::Key_1);
    EXPECT_EQ(offered, std::vector<int>{Qt::Key_1});
    EXPECT_TRUE(p.popup.IsOpen());

    // Without a hook the popup keeps every key.
    p.popup.SetKeyHook(nullptr);
    p.Focus(&p.RepeatField());
    p.RepeatField().selectAll();
    QTest::keyClick(&p.RepeatField(), Qt::Key_7);
    EXPECT_EQ(p.setup.measures[3].repeatCount, 7);
}

TEST(MeasurePopup, ThePopupAndTheMainWindowNeverShareMouseEvents) {
    PopupOnMainWindow p;
    // A button of the main window where the popup's next-measure up arrow lies in the popup.
    MBmpButton mainButton;
    mainButton.Create(500, "up", 22, 1, &p.mainWindow, "UPARROWUP", "UPARROWDN");
    p.OpenFor(4, 2, 3);

    for (int code : {MouseDown, MouseUp}) {
        EXPECT_EQ(ControlRegistry::DispatchToControls(code, nextUp.x(), nextUp.y(), &p.mainWindow),
                  500);
        EXPECT_EQ(ControlRegistry::DispatchToControls(code, nextUp.x(), nextUp.y(), &p.popup),
                  NEXT_MEASURE_DIAL_ID + DIAL_UP_ARROW);
    }

    p.mainWindow.reports.clear();
    QTest::mouseClick(&p.mainWindow, Qt::LeftButton, {}, nextUp);
    EXPECT_EQ(p.mainWindow.reports.back(), std::make_pair(static_cast<int>(MouseUp), 500));
    EXPECT_EQ(p.NextField().GetText(), "3");
    EXPECT_EQ(p.setup.measures[4].nextMeasure, 2);

    p.mainWindow.reports.clear();
    p.Click(nextUp);
    EXPECT_TRUE(p.mainWindow.reports.empty());
    EXPECT_FALSE(mainButton.IsPressed());
    EXPECT_EQ(p.setup.measures[4].nextMeasure, 3);
}

TEST(MeasurePopup, AfterCloseNothingTypedOrLateReachesTheNextSetup) {
    PopupOnMainWindow p;
    p.OpenFor(2, 3, 2);
    CDialText& field = p.RepeatField();
    p.Focus(&field);
    TypeInto(&field, "5x");
    ASSERT_EQ(p.setup.measures[2].repeatCount, 5);

    // A settings file is read while the popup is open: the main window closes it first.
    p.popup.Close();
    EXPECT_FALSE(p.popup.IsOpen());
    EXPECT_TRUE(p.popup.isHidden());
    EXPECT_FALSE(field.hasFocus());
    fillNewSetup(p.setup);
    p.setup.modified = 0;
    const Chain fresh = ChainOf(p.setup);

    // What still reaches the closed popup: a focus loss, a text change, the text-changed
    // notification and a release on an arrow.
    LeaveField(&field);
    QTest::keyClicks(&field, "7");
    p.popup.OnControlEvent(DIAL_TEXT_CHANGED, 0, 0, repeatTextId);
    p.popup.OnControlEvent(DIAL_TEXT_CHANGED, 0, 0, nextTextId);
    p.popup.OnControlEvent(MouseUp, repeatUp.x(), repeatUp.y(), 0);
    p.popup.OnControlEvent(MouseUp, 0, 0, REPEAT_DIAL_ID + DIAL_UP_ARROW);
    EXPECT_EQ(ChainOf(p.setup), fresh);
    EXPECT_EQ(p.setup.modified, 0);

    // Opened again, it shows the new setup.
    p.popup.Open();
    EXPECT_EQ(p.NextField().GetText(), IntToString(fresh[2].first + 1));
    EXPECT_EQ(p.RepeatField().GetText(), IntToString(fresh[2].second));

    // Hidden in any other way, it is closed all the same.
    p.popup.hide();
    EXPECT_FALSE(p.popup.IsOpen());
    p.popup.OnControlEvent(DIAL_TEXT_CHANGED, 0, 0, repeatTextId);
    EXPECT_EQ(ChainOf(p.setup), fresh);
    EXPECT_EQ(p.setup.modified, 0);
}

TEST(MeasurePopup, ColoursOfTheBackgroundTheDialsAndTheWindow) {
    struct Case {
        const char* what;
        Color base;
    };
    const Case cases[] = {{"blue", Rgb(40, 90, 160)}, {"white", Rgb(255, 255, 255)}};
    PopupOnMainWindow p;
    p.OpenFor(0, 0, 1);
    for (const Case& c : cases) {
        const ColorScheme scheme = SchemeOf(c.base);
        p.popup.SetColors(scheme);
        const QImage picture = p.popup.grab().toImage();
        ASSERT_EQ(picture.size(), QSize(127, 22));

        // Between the dials the bitmap shows in baseColor on baseLighter.
        const QRect between(29, 0, 67, 20);
        EXPECT_EQ(Part(picture, between),
                  Part(Drawn("LOOPBKGBMP", scheme.baseColor, scheme.baseLighter), between))
            << c.what;
        // The window itself where the bitmap does not reach.
        for (int y = 0; y < 22; ++y) {
            EXPECT_EQ(ColorAt(picture, 125, y), scheme.faceShadow) << c.what << y;
            EXPECT_EQ(ColorAt(picture, 126, y), scheme.faceShadow) << c.what << y;
        }
        for (int x = 0; x < 125; x += 31) {
            EXPECT_EQ(ColorAt(picture, x, 20), scheme.faceShadow) << c.what << x;
            EXPECT_EQ(ColorAt(picture, x, 21), scheme.faceShadow) << c.what << x;
        }
        // The dials' opaque bodies and fields are baseLight, their numbers baseShade, their
        // arrows baseLight on baseShade.
        EXPECT_EQ(ColorAt(picture, 1, 1), scheme.baseLight) << c.what;
        EXPECT_EQ(ColorAt(picture, 123, 2), scheme.baseLight) << c.what;
        EXPECT_EQ(ColorAt(picture, 2, 17), scheme.baseLight) << c.what;
        for (const CValueDial* dial : {&p.popup.GetNextMeasureDial(), &p.popup.GetRepeatDial()}) {
            EXPECT_EQ(dial->GetTextField()->GetTextColor(), scheme.baseShade);
            EXPECT_EQ(dial->GetUpArrow().GetForeColor(), scheme.baseLight);
            EXPECT_EQ(dial->GetDownArrow().GetBackColor(), scheme.baseShade);
        }
    }
}
