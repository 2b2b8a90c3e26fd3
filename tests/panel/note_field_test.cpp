/*
 * Tests the chord entry field of a sample column. It checks how text is read into a list of notes,
 * how steps and a new root move the whole chord, how live typing clamps only the first note, and
 * how the text is held to 255 characters. Each test makes a NoteFieldOnHost, which creates the
 * field on a TestHost with the first column's ids. It then turns on live typing and clears the
 * host's reports, so only the test's own events are counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dial_fixture.h"
#include "panel/note_field.h"

namespace {

using Chord = std::vector<std::int32_t>;

// The field's id is the first strip's id plus the note attribute; the ids of the arrows and the
// text part are offsets from it.
constexpr int noteId = StripId(0) + ATTR_NOTE;

// The note field of the first sample column: range -59..67, big step 12, typing taken at
// every change.
struct NoteFieldOnHost {
    NoteFieldOnHost() {
        field.Create(noteId, 1, 63, "UPARROW", 0, 0, "DNARROW", 0, 9, &host, 7, 2, 21, 15, -59, 67,
                     12, 0, 0, 0, 0, 0, false);
        field.SetLiveTyping(true);
        // Clearing after setup leaves the host's report list holding only events that a test
        // triggers itself.
        host.reports.clear();
    }
    CDialText& Text() { return *field.GetTextField(); }

    TestHost host{200, 200};
    CNoteField field;
};

// Joins the notes with commas and no spaces, the same normal form the field writes back; {-3, 2,
// 9} gives -3,2,9.
std::string ChordText(const Chord& chord) {
    std::string text;
    for (std::size_t i = 0; i < chord.size(); ++i) {
        text += (i == 0 ? "" : ",") + IntToString(chord[i]);
    }
    return text;
}

}  // namespace

TEST(NoteField, ReadsTheChordAtEveryCommaAndLeavingRewritesItInNormalForm) {
    struct Case {
        const char* text;
        Chord notes;
        const char* normal;
    };
    // Each piece is read as a signed integer, with surrounding spaces ignored and trailing junk
    // dropped. An empty or unreadable piece reads as 0, so an empty text still yields one note and
    // a lone comma yields two.
    const Case cases[] = {
        {"0,4,7", {0, 4, 7}, "0,4,7"},
        {"", {0}, "0"},
        {"0,,7", {0, 0, 7}, "0,0,7"},
        {"1, 5 ,8", {1, 5, 8}, "1,5,8"},
        {"x", {0}, "0"},
        {",", {0, 0}, "0,0"},
        {"-3,+2,9x", {-3, 2, 9}, "-3,2,9"},
        {"80,-100", {80, -100}, "80,-100"},  // read as written, not limited
    };
    NoteFieldOnHost n;
    EXPECT_EQ(n.field.GetNotes(), Chord{0});
    EXPECT_EQ(n.Text().GetText(), "0");
    // One field is reused across all cases, so each case also checks that setting text replaces
    // the whole previous chord.
    for (const Case& c : cases) {
        n.Text().SetText(c.text);
        EXPECT_EQ(n.field.GetNotes(), c.notes) << c.text;
        EXPECT_EQ(n.field.GetRoot(), c.notes.front());
        LeaveField(&n.Text());
        EXPECT_EQ(n.Text().GetText(), c.normal);
    }
    n.field.SetNotes({0, 4, 7});
    EXPECT_EQ(n.Text().GetText(), "0,4,7");
    n.field.SetNotes({-12});
    EXPECT_EQ(n.Text().GetText(), "-12");
}

TEST(NoteField, StepsAndRootMoveEveryNoteEachLimitedByItself) {
    enum Action { Up, Down, CtrlUp, CtrlDown, Root };
    struct Case {
        Chord chord;
        Action action;
        int root;  // for Root
        Chord expected;
    };
    // Every note moves by the same amount and is then clamped to -59..67 on its own: {66, 67} up
    // gives {67, 67}. SetRoot shifts by the new root minus the old first note, so root -100 on {0,
    // 4} gives {-100, -96}, both clamped to -59, and {100, 110} with root 0 moves by -100.
    const Case cases[] = {
        {{60, 64, 67}, Up, 0, {61, 65, 67}},
        {{61, 65, 67}, Down, 0, {60, 64, 66}},
        {{0, 4, 7}, CtrlUp, 0, {12, 16, 19}},
        {{66, 67}, Up, 0, {67, 67}},
        {{-50, -55}, CtrlDown, 0, {-59, -59}},
        {{0, 4, 7}, Root, 2, {2, 6, 9}},
        {{60, 64}, Root, 62, {62, 66}},
        {{66}, Root, 67, {67}},
        {{0, 4}, Root, -100, {-59, -59}},
        {{100, 110}, Root, 0, {0, 10}},  // a chord beyond the range moves by its own root
    };
    for (const Case& c : cases) {
        NoteFieldOnHost n;
        n.field.SetNotes(c.chord);
        {
            // Ctrl is held only for the CtrlUp and CtrlDown cases, which step by the big step of
            // 12. It is released when this block ends, before the checks run.
            std::unique_ptr<HeldCtrl> ctrl;
            if (c.action == CtrlUp || c.action == CtrlDown) {
                ctrl = std::make_unique<HeldCtrl>(&n.host);
            }
            switch (c.action) {
                case Up:
                case CtrlUp:
                    n.field.HandlePartEvent(noteId + DIAL_UP_ARROW);
                    break;
                case Down:
                case CtrlDown:
                    n.field.HandlePartEvent(noteId + DIAL_DOWN_ARROW);
                    break;
                case Root:
                    n.field.SetRoot(c.root);
                    break;
            }
        }
        EXPECT_EQ(n.field.GetNotes(), c.expected) << ChordText(c.chord) << " action " << c.action;
        EXPECT_EQ(n.Text().GetText(), ChordText(c.expected));
    }
    // Confirms that no HeldCtrl left Ctrl down for later tests.
    EXPECT_FALSE(IsCtrlDown());
}

TEST(NoteField, TypingLimitsOnlyTheFirstNoteAndReportsEveryChange) {
    struct Case {
        const char* typed;
        const char* text;
        Chord notes;
    };
    // Only the first note is clamped as it is typed; a 70 in a later position stays.
    const Case cases[] = {
        {"80", "67", {67}},
        {"-60", "-59", {-59}},
        {"0,4,70", "0,4,70", {0, 4, 70}},
        {"0,4,7", "0,4,7", {0, 4, 7}},
        {"70,4", "67,4", {67, 4}},  // 70 became 67 at once; the next keys followed it
    };
    for (const Case& c : cases) {
        NoteFieldOnHost n;
        TypeInto(&n.Text(), c.typed);
        EXPECT_EQ(n.Text().GetText(), c.text) << c.typed;
        EXPECT_EQ(n.field.GetNotes(), c.notes);
        // Expects one DIAL_TEXT_CHANGED report per typed character, each naming the text part's
        // id, including keystrokes whose value was then clamped.
        EXPECT_EQ(DialReports(n.host), Reports(std::string(c.typed).size(),
                                               {DIAL_TEXT_CHANGED, noteId + DIAL_TEXT_FIELD}));
    }
}

TEST(NoteField, AChordTextHoldsAtMost255Characters) {
    NoteFieldOnHost n;
    // "-59" 64 times with 63 commas is exactly 255 characters.
    n.field.SetNotes(Chord(1000, -59));
    EXPECT_EQ(n.Text().GetText().size(), 255u);
    EXPECT_EQ(n.field.GetNotes(), Chord(64, -59));

    // Typing beyond the limit adds nothing.
    n.Text().setCursorPosition(255);
    // With the cursor at the end, these keys would append to the text, but the full field takes
    // none of them.
    QTest::keyClicks(&n.Text(), ",1");
    EXPECT_EQ(n.Text().GetText().size(), 255u);
    EXPECT_EQ(n.field.GetNotes(), Chord(64, -59));

    // A step that lengthens the text keeps only the notes that still fit: 128 single digits
    // fill 255 characters, and as two-digit numbers 85 of them fit.
    n.field.SetNotes(Chord(128, 9));
    EXPECT_EQ(n.Text().GetText().size(), 255u);
    n.field.Step(1);
    // Each 10 takes two digits plus a comma: 85 notes need 85 * 3 - 1 = 254 characters and 86
    // would need 257, so the rest are dropped.
    EXPECT_EQ(n.field.GetNotes(), Chord(85, 10));
    EXPECT_LE(n.Text().GetText().size(), 255u);

    // Leaving a text that grows in its normal form: 127 empty pieces become 128 zeros, of
    // which 128 fit.
    n.Text().SetText(std::string(127, ','));
    LeaveField(&n.Text());
    // 128 zeros with 127 commas take exactly 255 characters.
    EXPECT_EQ(n.field.GetNotes(), Chord(128, 0));
    EXPECT_EQ(n.Text().GetText().size(), 255u);
}
