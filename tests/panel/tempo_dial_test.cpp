/*
 * Checks the tempo dial as the panel builds it: how a tempo is shown in each unit, how the arrows
 * step it, and when typed text becomes the tempo. Each test builds a TempoOnHost, whose
 * constructor creates the dial, makes its body opaque, turns live typing off and then clears the
 * host's reports. After that, the only reports left come from the test's own actions. Tempi are
 * checked both through GetTempo and through the field's text, and reports are compared as ordered
 * lists of (event, part id) pairs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dial_fixture.h"
#include "panel/tempo_dial.h"

namespace {

// Focus and change reports name the text field's id, not the dial's, so checks compare against
// this sum.
constexpr int tempoTextId = TEMPO_DIAL_ID + DIAL_TEXT_FIELD;

// The tempo dial as the panel makes it: arrows left of a 53 x 13 field, no bar, an opaque
// body, typed text taken when the field is left.
struct TempoOnHost {
    TempoOnHost() {
        // The 7, 3 offset puts the field right of the arrows, at (25, 149). The integer range
        // 0..100 given here does not bound the tempo, since the cases below reach 1e7.
        dial.Create(TEMPO_DIAL_ID, 18, 146, "UPARROW", 0, 0, "DNARROW", 0, 9, &host, 7, 3, 53, 13,
                    0, 100, 1, 0, 0, 0, 0, 0, false);
        dial.SetTransparent(false);
        dial.SetLiveTyping(false);
        host.reports.clear();
    }
    CDialText& Field() { return *dial.GetTextField(); }

    TestHost host{200, 200};
    CTempoDial dial;
};

}  // namespace

// Unit 1 is inversely proportional to the tempo: 120 x 44100 = 126 x 42000 = 5,292,000, so 1e7
// shows as 5,292,000 / 1e7 = 0.529. Whole values are shown without decimals, and all others with
// three, so 126.5 shows as 126.500.
TEST(TempoDial, ShowsTheTempoInItsUnit) {
    struct Case {
        double tempo;
        int unit;
        const char* text;
    };
    const Case cases[] = {
        {126.0, 0, "126"},    {126.5, 0, "126.500"}, {133.4923498892712, 0, "133.492"},
        {120.0, 1, "44100"},  {126.0, 1, "42000"},   {0.5, 0, "0.500"},
        {1e7, 0, "10000000"}, {1e7, 1, "0.529"},
    };
    TempoOnHost t;
    EXPECT_EQ(t.dial.GetTempo(), 126.0);
    EXPECT_EQ(t.Field().GetText(), "126");
    // One dial serves every case, so each case sets its unit before its tempo, and the field and
    // GetTempoText must agree.
    for (const Case& c : cases) {
        t.dial.SetUnit(c.unit);
        t.dial.SetTempo(c.tempo);
        EXPECT_EQ(t.Field().GetText(), c.text) << c.tempo << " unit " << c.unit;
        EXPECT_EQ(t.dial.GetTempoText(), c.text);
    }
}

// An arrow multiplies or divides the tempo by TEMPO_RATIO, or by 2 with Ctrl held, and the result
// is kept within 0.5..1e7. So 0.6 halved stops at 0.5, 9e6 doubled stops at 1e7, and a step past
// either end leaves the tempo there. A press on the text field part changes nothing.
TEST(TempoDial, ArrowsStepBySemitonesOrOctavesWithinTheClocksRange) {
    struct Case {
        double start;
        int part;
        bool ctrl;
        double tempo;
        const char* text;
    };
    const Case cases[] = {
        {126.0, DIAL_UP_ARROW, false, 126.0 * TEMPO_RATIO, "133.492"},
        {126.0, DIAL_DOWN_ARROW, false, 126.0 / TEMPO_RATIO, "118.928"},
        {126.0, DIAL_UP_ARROW, true, 252.0, "252"},
        {126.0, DIAL_DOWN_ARROW, true, 63.0, "63"},
        {0.5, DIAL_DOWN_ARROW, false, 0.5, "0.500"},
        {0.6, DIAL_DOWN_ARROW, true, 0.5, "0.500"},
        {9e6, DIAL_UP_ARROW, true, 1e7, "10000000"},
        {1e7, DIAL_UP_ARROW, false, 1e7, "10000000"},
        {126.0, DIAL_TEXT_FIELD, false, 126.0, "126"},
    };
    for (const Case& c : cases) {
        TempoOnHost t;
        t.dial.SetTempo(c.start);
        {
            // The unique_ptr's scope bounds how long Ctrl is held: it is released at the closing
            // brace, before the checks and before the next case.
            std::unique_ptr<HeldCtrl> ctrl;
            if (c.ctrl) {
                ctrl = std::make_unique<HeldCtrl>(&t.host);
            }
            t.dial.HandlePartEvent(TEMPO_DIAL_ID + c.part);
        }
        EXPECT_DOUBLE_EQ(t.dial.GetTempo(), c.tempo) << c.start << " part " << c.part << c.ctrl;
        EXPECT_EQ(t.Field().GetText(), c.text);
    }
}

// After a step the field shows the rounded 133.492. Leaving the field without typing must not
// parse that text back, or the tempo would drop to the rounded value. Only the focus loss is
// reported, in both units.
TEST(TempoDial, LeavingWithoutTypingKeepsTheExactTempo) {
    for (int unit : {0, 1}) {
        TempoOnHost t;
        t.dial.SetUnit(unit);
        t.dial.HandlePartEvent(TEMPO_DIAL_ID + DIAL_UP_ARROW);
        const double stepped = t.dial.GetTempo();
        ASSERT_EQ(stepped, 126.0 * TEMPO_RATIO);
        LeaveField(&t.Field());
        EXPECT_EQ(t.dial.GetTempo(), stepped) << unit;
        EXPECT_EQ(DialReports(t.host), (Reports{{DIAL_TEXT_LEFT, tempoTextId}}));
    }
}

// Typing alone changes nothing. On leaving, the text is parsed in the current unit and brought
// into 0.5..1e7. Unit 1 converts back through 5,292,000 / value, so 88200 gives 60, and 0.1 gives
// 52,920,000, which is held at 1e7. Refused text leaves 126 and rewrites the field to show it, as
// 42000 in unit 1. The change is still reported after the focus loss.
TEST(TempoDial, TypedTempoIsTakenWhenTheFieldIsLeft) {
    struct Case {
        int unit;
        const char* typed;
        double tempo;
        const char* text;  // after leaving
    };
    const Case cases[] = {
        {0, "140", 140.0, "140"},
        {0, "140.25", 140.25, "140.25"},  // taken as typed, not rewritten
        {1, "44100", 120.0, "44100"},
        {1, "88200", 60.0, "88200"},
        // Out of the clock's range: brought into it, and the field shows the tempo taken.
        {0, "0.1", 0.5, "0.500"},
        {0, "20000000", 1e7, "10000000"},
        {1, "0.1", 1e7, "0.529"},
        // Tempi the clock cannot play at all are refused.
        {0, "0", 126.0, "126"},
        {0, "-80", 126.0, "126"},
        {0, "abc", 126.0, "126"},
        {0, "inf", 126.0, "126"},
        {0, "", 126.0, "126"},
        {1, "0", 126.0, "42000"},
        {1, "-5", 126.0, "42000"},
    };
    for (const Case& c : cases) {
        TempoOnHost t;
        t.dial.SetUnit(c.unit);
        TypeInto(&t.Field(), c.typed);
        EXPECT_EQ(t.dial.GetTempo(), 126.0) << "taken before leaving: " << c.typed;
        LeaveField(&t.Field());
        EXPECT_DOUBLE_EQ(t.dial.GetTempo(), c.tempo) << c.typed << " unit " << c.unit;
        EXPECT_EQ(t.Field().GetText(), c.text);
        EXPECT_EQ(DialReports(t.host),
                  (Reports{{DIAL_TEXT_LEFT, tempoTextId}, {DIAL_TEXT_CHANGED, tempoTextId}}));
        // Leaving again takes nothing new.
        LeaveField(&t.Field());
        // Nothing has been typed since the first leave, so the tempo taken then stays.
        EXPECT_DOUBLE_EQ(t.dial.GetTempo(), c.tempo);
    }
}
