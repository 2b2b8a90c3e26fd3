/*
 * Checks the generic dial: two arrows, a text field and a bar, each with an id derived from the
 * dial's id. Arrow presses, bar presses and typed text all end in one stored value, which the
 * field's text and the bar mirror. The tests cover how Ctrl and the range limits shape that value,
 * where the mouse is taken, how visibility interacts with redraw, and when typed text is taken.
 * Dials sit on a TestHost, mostly built through fixture helpers, and host reports are compared as
 * ordered (event, id) lists.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <climits>
#include <functional>
#include <memory>

#include "controls/control_registry.h"
#include "dial_fixture.h"
#include "panel/value_dial.h"

using platform::Rgb;

namespace {

// A dial that CreateProgramField builds without an explicit id reports its field under
// programTextId, as the live typing test expects.
constexpr int programId = StripId(0) + ATTR_PROGRAM;
constexpr int programTextId = programId + DIAL_TEXT_FIELD;

// A dial on its own host, its parts' ids and its text field at hand.
struct DialOnHost {
    TestHost host{200, 200};
    CValueDial dial;
    CDialText& Field() { return *dial.GetTextField(); }
};

}  // namespace

// Ctrl multiplies the step by the big step, and the result is clamped: 120 + 10 stops at 127, 3 -
// 10 stops at 0, and 50 - 10 is 40. The field part, and an id beyond the dial's parts (up arrow +
// 100), leave the value alone.
TEST(ValueDial, ArrowsStepAndCtrlMultipliesTheStepByTheBigStep) {
    struct Case {
        int start;
        int part;
        bool ctrl;
        int expected;
    };
    // Range 0..127, big step 10.
    const Case cases[] = {
        {120, DIAL_UP_ARROW, false, 121},     {120, DIAL_UP_ARROW, true, 127},
        {3, DIAL_DOWN_ARROW, true, 0},        {3, DIAL_DOWN_ARROW, false, 2},
        {50, DIAL_DOWN_ARROW, true, 40},      {127, DIAL_UP_ARROW, false, 127},
        {0, DIAL_DOWN_ARROW, false, 0},       {64, DIAL_TEXT_FIELD, false, 64},
        {64, DIAL_UP_ARROW + 100, false, 64},
    };
    for (const Case& c : cases) {
        DialOnHost d;
        CreateVelocityFader(d.dial, &d.host);
        d.dial.SetValue(c.start);
        {
            std::unique_ptr<HeldCtrl> ctrl;
            if (c.ctrl) {
                ctrl = std::make_unique<HeldCtrl>(&d.host);
            }
            // Confirms that the key really is down, so a Ctrl case cannot pass as a plain step.
            ASSERT_EQ(IsCtrlDown(), c.ctrl);
            d.dial.HandlePartEvent(d.dial.GetId() + c.part);
        }
        EXPECT_EQ(d.dial.GetValue(), c.expected) << c.start << " part " << c.part << c.ctrl;
        EXPECT_EQ(d.dial.GetBar().GetValue(), c.expected);
        EXPECT_EQ(d.Field().GetText(), IntToString(c.expected));
    }
    // Every HeldCtrl has been destroyed by now, so no key may remain held after the test.
    EXPECT_FALSE(IsCtrlDown());
}

// A press on the bar's top row (y 19) gives the maximum, 127. The release at y 200, below the bar,
// still comes back from the host as a bar event and gives the minimum.
TEST(ValueDial, BarPressGivesTheDialTheBarsValue) {
    DialOnHost d;
    CreateVelocityFader(d.dial, &d.host);
    // The bar spans y 19..134; the host hands the consumed event's id back to the dial.
    const int id = d.host.OnControlEvent(MouseDown, 32, 19, 0);
    ASSERT_EQ(id, d.dial.GetId() + DIAL_BAR);
    d.dial.HandlePartEvent(id);
    EXPECT_EQ(d.dial.GetValue(), 127);
    d.dial.HandlePartEvent(d.host.OnControlEvent(MouseUp, 32, 200, 0));
    EXPECT_EQ(d.dial.GetValue(), 0);
    EXPECT_EQ(d.Field().GetText(), "0");
}

// CreateProgramField's range is -1..127. SetValue clamps even INT_MAX and INT_MIN and updates both
// text and bar. SetValueKeepText moves only the bar and leaves the field at -1. Because GetValue
// parses the field, the bar and the value can then disagree. The parse skips leading spaces and
// stops at the first non-digit. None of these calls reports anything to the host.
TEST(ValueDial, SetValueStoresTheNearestEndOfTheRangeAndShowsIt) {
    struct Case {
        int v;
        int stored;
    };
    const Case cases[] = {{200, 127}, {-5, -1}, {64, 64}, {-1, -1}, {INT_MAX, 127}, {INT_MIN, -1}};
    DialOnHost d;
    CreateProgramField(d.dial, &d.host);
    for (const Case& c : cases) {
        d.dial.SetValue(c.v);
        EXPECT_EQ(d.Field().GetText(), IntToString(c.stored)) << c.v;
        EXPECT_EQ(d.dial.GetBar().GetValue(), c.stored);
        EXPECT_EQ(d.dial.GetValue(), c.stored);
    }
    d.dial.SetValueKeepText(300);
    EXPECT_EQ(d.Field().GetText(), "-1");
    EXPECT_EQ(d.dial.GetBar().GetValue(), 127);
    // GetValue reads the text and does not limit it.
    d.Field().SetText("  300 apples");
    EXPECT_EQ(d.dial.GetValue(), 300);
    EXPECT_TRUE(DialReports(d.host).empty());
}

// The start value is half of max - min, not the midpoint, brought into the range: -1..127 starts
// at 64, -59..67 at 63, and 100..200 at 50, raised to 100. The full int range gives INT_MAX, so
// the width must not overflow int. Create leaves the dial transparent, visible and without live
// typing.
TEST(ValueDial, CreateStartsAtHalfTheRangesWidth) {
    struct Case {
        int minimum, maximum;
        int value;
    };
    const Case cases[] = {
        {-1, 127, 64}, {0, 17, 8}, {-59, 67, 63}, {100, 200, 100}, {INT_MIN, INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        TestHost host;
        CValueDial dial;
        dial.Create(7, 0, 0, "UPARROW", 0, 0, "DNARROW", 0, 9, &host, 7, 2, 21, 15, c.minimum,
                    c.maximum, 1, 0, 0, 0, 0, 0, false);
        EXPECT_EQ(dial.GetValue(), c.value) << c.minimum << ".." << c.maximum;
        EXPECT_TRUE(dial.IsTransparent());
        EXPECT_FALSE(dial.IsLiveTyping());
        EXPECT_TRUE(dial.IsVisible());
    }
}

// The dial's rectangle spans its parts. Its right edge is the field's 25 + 53 = 78. Its bottom,
// 164, lies below the field's 149 + 13 = 162, so it comes from the down arrow. The four parts take
// consecutive ids: up, down, field, then bar.
TEST(ValueDial, PartsFollowTheDialsIdAndTheDialSpansThem) {
    TestHost host(200, 200);
    CValueDial dial;
    // The tempo dial's layout: arrows at (18, 146) and (18, 155), a 53 x 13 field at (25, 149).
    dial.Create(TEMPO_DIAL_ID, 18, 146, "UPARROW", 0, 0, "DNARROW", 0, 9, &host, 7, 3, 53, 13, 0,
                100, 1, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(dial.GetRect(), (platform::Rect{18, 146, 78, 164}));
    EXPECT_EQ(dial.GetUpArrow().GetId(), 1006);
    EXPECT_EQ(dial.GetDownArrow().GetId(), 1007);
    EXPECT_EQ(dial.GetTextField()->GetId(), 1008);
    EXPECT_EQ(dial.GetBar().GetId(), 1009);
    EXPECT_EQ(dial.GetTextField()->geometry(), QRect(25, 149, 53, 13));
    // The text field is a child widget of the host itself.
    EXPECT_EQ(dial.GetTextField()->parentWidget(), &host);
    // The dial's own body takes no mouse; its arrows do.
    EXPECT_EQ(ControlRegistry::DispatchToControls(MouseDown, 40, 147, &host), 0);
    // A release is dispatched to the arrow just as a press is.
    EXPECT_EQ(ControlRegistry::DispatchToControls(MouseDown, 20, 150, &host), 1006);
    EXPECT_EQ(ControlRegistry::DispatchToControls(MouseUp, 20, 150, &host), 1006);
}

// After Hide and Show, both dials bring their bar back but keep the text field hidden. The pan
// slider's arrows stay hidden throughout, while the velocity fader's return.
TEST(ValueDial, PartsGivenNoSizeOrBitmapStayOutOfShowAndHide) {
    TestHost host(200, 200);
    CValueDial pan;
    CreatePanSlider(pan, &host);
    CValueDial velocity;
    CreateVelocityFader(velocity, &host);
    host.reports.clear();

    for (CValueDial* dial : {&pan, &velocity}) {
        dial->Hide();
        EXPECT_FALSE(dial->GetBar().IsVisible());
        EXPECT_FALSE(dial->GetUpArrow().IsVisible());
        dial->Show();
        EXPECT_TRUE(dial->GetBar().IsVisible());
        EXPECT_TRUE(dial->GetTextField()->isHidden());
    }
    EXPECT_FALSE(pan.GetUpArrow().IsVisible());
    EXPECT_FALSE(pan.GetDownArrow().IsVisible());
    EXPECT_TRUE(velocity.GetUpArrow().IsVisible());
    EXPECT_TRUE(velocity.GetDownArrow().IsVisible());

    // Only the bar is hit; the hidden field still holds the value as text.
    EXPECT_EQ(host.OnControlEvent(MouseDown, 2, 130, 0), pan.GetId() + DIAL_BAR);
    host.OnControlEvent(MouseUp, 2, 130, 0);
    pan.SetValue(100);
    velocity.SetValue(90);
    // GetValue reads the hidden field's text, so it still tracks SetValue.
    EXPECT_EQ(pan.GetTextField()->GetText(), "100");
    EXPECT_EQ(pan.GetValue(), 100);
    EXPECT_EQ(velocity.GetValue(), 90);
}

// While redraw is off, Show and ShowText on a hidden dial change no visibility, and turning redraw
// back on does not show the dial either. The value set in the meantime is kept. Only a later Show
// brings back the arrows and field, with the field's updates enabled.
TEST(ValueDial, WhileRedrawIsOffAHiddenDialStaysHidden) {
    DialOnHost d;
    CreateProgramField(d.dial, &d.host);
    d.dial.Hide();
    d.dial.EnableRedraw(false);
    d.dial.Show();
    d.dial.SetValue(12);
    d.dial.ShowText();
    EXPECT_FALSE(d.dial.IsVisible());
    EXPECT_FALSE(d.dial.GetUpArrow().IsVisible());
    EXPECT_TRUE(d.Field().isHidden());
    d.dial.EnableRedraw(true);
    EXPECT_FALSE(d.dial.IsVisible());
    EXPECT_TRUE(d.Field().isHidden());
    EXPECT_EQ(d.dial.GetValue(), 12);
    d.dial.Show();
    EXPECT_TRUE(d.dial.GetUpArrow().IsVisible());
    EXPECT_FALSE(d.Field().isHidden());
    EXPECT_TRUE(d.Field().updatesEnabled());
}

TEST(ValueDial, ColoursAndAnOpaqueBody) {
    constexpr Color arrowFore = Rgb(10, 0, 0), arrowBack = Rgb(20, 0, 0);
    constexpr Color text = Rgb(0, 30, 0), body = Rgb(0, 0, 40);
    TestHost host(200, 200);
    CValueDial dial;
    dial.Create(TEMPO_DIAL_ID, 18, 146, "UPARROW", 0, 0, "DNARROW", 0, 9, &host, 7, 3, 53, 13, 0,
                100, 1, 0, 0, 0, 0, 0, false);
    // The body colour serves as the field's background and also fills the dial's rectangle once
    // the dial is opaque.
    dial.SetDialColors(arrowFore, arrowBack, text, body, 0, 0, 0);
    EXPECT_TRUE(dial.IsVisible());
    EXPECT_EQ(dial.GetUpArrow().GetForeColor(), arrowFore);
    EXPECT_EQ(dial.GetDownArrow().GetBackColor(), arrowBack);
    EXPECT_EQ(dial.GetTextField()->GetTextColor(), text);
    EXPECT_EQ(dial.GetTextField()->GetBackColor(), body);

    // (40, 147) lies in the dial's rectangle above the text field: the body shows only when
    // it is opaque.
    EXPECT_EQ(host.At(40, 147), TestHost::background);
    dial.SetTransparent(false);
    EXPECT_EQ(host.At(40, 147), body);
    EXPECT_TRUE(dial.IsVisible());
    const QImage picture = host.Picture();
    // The up arrow's box, x 18..24 and y 146..154, must still hold arrow ink after the opaque
    // fill, so the fill is drawn under the arrows rather than over them.
    bool arrowInked = false;
    for (int y = 146; y < 155; ++y) {
        for (int x = 18; x < 25; ++x) {
            arrowInked |= ColorAt(picture, x, y) == arrowFore;
        }
    }
    EXPECT_TRUE(arrowInked);
    dial.SetTransparent(true);
    EXPECT_EQ(host.At(40, 147), TestHost::background);
}

// CreateProgramField's dial takes each key at once. Text past an end of the range is rewritten to
// that end, 12x keeps its text but reads as 12, and a lone minus sign reads as 0.
TEST(ValueDial, LiveTypingTakesEveryChangeAndLimitsAtOnce) {
    struct Case {
        const char* typed;
        const char* text;
        int value;
    };
    // Range -1..127; each key is one change and one report.
    const Case cases[] = {
        {"200", "127", 127}, {"-5", "-1", -1}, {"12x", "12x", 12}, {"-", "-", 0}, {"42", "42", 42},
    };
    for (const Case& c : cases) {
        DialOnHost d;
        CreateProgramField(d.dial, &d.host);
        d.host.reports.clear();
        TypeInto(&d.Field(), c.typed);
        EXPECT_EQ(d.Field().GetText(), c.text) << c.typed;
        EXPECT_EQ(d.dial.GetValue(), c.value);
        EXPECT_EQ(DialReports(d.host),
                  Reports(std::string(c.typed).size(), {DIAL_TEXT_CHANGED, programTextId}));
    }

    DialOnHost d;
    CreateProgramField(d.dial, &d.host);
    TypeInto(&d.Field(), "20");
    d.host.reports.clear();
    // Afterwards, the step from 5 to 6 and the leave add no change report: only typing counts as a
    // change, and the leave is reported after the earlier change.
    QTest::keyClicks(&d.Field(), "0");  // 200: rewritten, reported once
    EXPECT_EQ(d.Field().GetText(), "127");
    EXPECT_EQ(DialReports(d.host), (Reports{{DIAL_TEXT_CHANGED, programTextId}}));
    d.dial.SetValue(5);
    d.dial.HandlePartEvent(programId + DIAL_UP_ARROW);
    LeaveField(&d.Field());
    EXPECT_EQ(d.Field().GetText(), "6");
    EXPECT_EQ(DialReports(d.host),
              (Reports{{DIAL_TEXT_CHANGED, programTextId}, {DIAL_TEXT_LEFT, programTextId}}));
}

// Without live typing, typed text reports nothing until focus is lost for a reason other than a
// popup. Then the loss is reported first, the text is clamped into 0..127, and the change follows.
// 1043 is the field's id, 1040 plus the field's offset.
TEST(ValueDial, WithoutLiveTypingTheTextIsTakenOnceWhenTheFieldIsLeft) {
    DialOnHost d;
    d.dial.Create(1040, 96, 1, "UPARROW", 0, 0, "DNARROW", 0, 9, &d.host, 7, 3, 21, 15, 0, 127, 4,
                  0, 0, 0, 0, 0, false);
    d.dial.SetValue(10);
    d.host.reports.clear();

    // A dial whose owner leaves liveTyping off, as Create leaves it.
    ASSERT_FALSE(d.Field().IsLiveTyping());
    TypeInto(&d.Field(), "300");
    EXPECT_EQ(d.Field().GetText(), "300");
    EXPECT_TRUE(DialReports(d.host).empty());

    // Opening a popup menu takes nothing.
    LeaveField(&d.Field(), Qt::PopupFocusReason);
    EXPECT_EQ(d.Field().GetText(), "300");
    EXPECT_TRUE(DialReports(d.host).empty());

    LeaveField(&d.Field());
    EXPECT_EQ(d.Field().GetText(), "127");
    EXPECT_EQ(d.dial.GetValue(), 127);
    EXPECT_EQ(DialReports(d.host), (Reports{{DIAL_TEXT_LEFT, 1043}, {DIAL_TEXT_CHANGED, 1043}}));

    // Left again without typing: only the focus loss. A program's SetValue is no typing.
    d.host.reports.clear();
    d.dial.SetValue(3);
    LeaveField(&d.Field());
    EXPECT_EQ(DialReports(d.host), (Reports{{DIAL_TEXT_LEFT, 1043}}));

    // Below the range the text becomes the minimum.
    TypeInto(&d.Field(), "-7");
    LeaveField(&d.Field());
    EXPECT_EQ(d.Field().GetText(), "0");
}

// The host samples the caret at each report, which shows whether the report came before the field
// handled the click. The left click reaches the host with the caret still at 3, and the caret
// moves to 0 only afterwards. The right press is reported as an alt click.
TEST(ValueDial, PressesInTheFieldReachTheHostBeforeTheFieldMovesItsCaret) {
    struct RecordingHost : TestHost {
        int OnControlEvent(int code, int x, int y, int id) override {
            if (onReport) {
                onReport(code);
            }
            return TestHost::OnControlEvent(code, x, y, id);
        }
        std::function<void(int)> onReport;
    };
    RecordingHost host;
    CValueDial dial;
    CreateProgramField(dial, &host, programId, 1, 1);
    CDialText& field = *dial.GetTextField();
    field.SetText("123");
    field.setCursorPosition(3);
    std::vector<int> caretAtReport;
    host.onReport = [&](int) { caretAtReport.push_back(field.cursorPosition()); };

    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(1, 7));
    // A right press offers no menu of the field's own (one would wait here for a choice).
    QTest::mouseClick(&field, Qt::RightButton, {}, QPoint(1, 7));
    EXPECT_EQ(DialReports(host),
              (Reports{{DIAL_TEXT_CLICK, programTextId}, {DIAL_TEXT_ALT_CLICK, programTextId}}));
    ASSERT_EQ(caretAtReport.size(), 2u);
    EXPECT_EQ(caretAtReport[0], 3);
    EXPECT_EQ(field.cursorPosition(), 0);
}

TEST(ValueDial, TheHostMayGoFirst) {
    CValueDial dial;
    {
        TestHost host;
        CreateProgramField(dial, &host);
        dial.SetValue(42);
        // The focused field loses the focus while the host is destroyed: nobody takes its
        // text (which would have become 127).
        QApplication::setActiveWindow(&host);
        dial.GetTextField()->setFocus();
        ASSERT_TRUE(dial.GetTextField()->hasFocus());
        dial.GetTextField()->SetText("300");
    }
    // Once the host is gone, the dial no longer has a field, and it keeps 42. Later calls work on
    // that stored value, so 7 stepped by 1 reads back as 8.
    EXPECT_EQ(dial.GetTextField(), nullptr);
    EXPECT_EQ(dial.GetValue(), 42);
    dial.SetValue(7);
    dial.Step(1);
    dial.CommitText();
    dial.Hide();
    dial.Show();
    EXPECT_EQ(dial.GetValue(), 8);
}
