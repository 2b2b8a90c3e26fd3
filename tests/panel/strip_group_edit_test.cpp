// The setup editor's edits made through real sample columns: a click, a bar or typed text in
// one column reaches its sample, and with Shift (and Alt) every other shown sample.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <memory>
#include <vector>

#include "dial_fixture.h"
#include "strip_panel.h"

namespace {

using Chord = std::vector<std::int32_t>;

// Places of the parts within a column, from its origin.
constexpr int toggleDx = 12 + 8, toggleDy = 30 + 8;
// Each offset lands inside its part: the note up arrow spans x 1..8 and y 63..72 from the column's
// origin, so (4, 67) is inside it.
constexpr int noteUpDx = 1 + 3, noteUpDy = 63 + 4;
// The velocity bar spans x 30..36, so x 33 is inside it.
constexpr int velocityBarDx = 30 + 3;
// The velocity bar runs from y 19 to 134; a click 100 pixels above its bottom gives 110.
constexpr int velocity110Dy = 134 - 100;

// Edits measure 3 through a real panel and editor; SetUp gives every sample of that measure the
// same values, so an untouched sample can be compared with its first state.
class StripGroupEdit : public ::testing::Test {
protected:
    void SetUp() override {
        setup.editMeasure = 3;
        for (CSample& s : measure().samples) {
            s.on = 1;
            s.program = 5;
            s.velocity = 100;
            s.pan = 64;
            s.duration = 4;
            s.notes.assign({0});
        }
    }
    CMeasure& measure() { return setup.measures[setup.editMeasure]; }
    CSample& sample(int i) { return measure().samples[i]; }
    // Loads the measure into the columns and shows the first n.
    void Show(int n) {
        panel.ShowColumns(n);
        panel.Load();
    }
    // Keys held for the rest of the test.
    void Hold(Qt::KeyboardModifiers keys) { held = std::make_unique<HeldKeys>(&host, keys); }
    // Releases any keys that Hold left down.
    void TearDown() override { held.reset(); }

    CSetupDoc setup;
    StripPanel::Host host;
    // The panel is declared after setup and host, so both exist when its constructor builds on
    // them.
    StripPanel panel{host, setup};
    std::unique_ptr<HeldKeys> held;
};

}  // namespace

TEST_F(StripGroupEdit, ClickingAToggleWithShiftInvertsTheOtherShownSamplesAndAltEqualsThem) {
    struct Case {
        Qt::KeyboardModifiers keys;
        int expected[6];
    };
    // Only four columns are shown, so samples 4 and 5 must keep these values in every case.
    const int before[6] = {1, 0, 1, 1, 0, 1};  // samples 4 and 5 are not shown
    const Case cases[] = {
        {Qt::NoModifier, {0, 0, 1, 1, 0, 1}},
        {Qt::ShiftModifier, {0, 1, 0, 0, 0, 1}},
        {Qt::ShiftModifier | Qt::AltModifier, {0, 0, 0, 0, 0, 1}},
        {Qt::AltModifier, {0, 0, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toInt());
        for (int i = 0; i < 6; ++i) {
            sample(i).on = static_cast<std::uint16_t>(before[i]);
        }
        Show(4);
        // Cleared so that the check below shows this click set the flag.
        setup.modified = 0;
        {
            HeldKeys keys(&host, c.keys);
            // Confirms the held keys are what the application's modifier queries see.
            ASSERT_EQ(IsShiftDown(), c.keys.testFlag(Qt::ShiftModifier));
            ASSERT_EQ(IsAltDown(), c.keys.testFlag(Qt::AltModifier));
            // Clicks column 0's toggle, turning sample 0 from 1 to 0. With Shift the other shown
            // samples are inverted; with Shift and Alt they take 0 as well; Alt alone acts like no
            // key.
            panel.Click(StripPanel::X(0, toggleDx), StripPanel::Y(toggleDy));
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(sample(i).on, c.expected[i]) << "sample " << i;
            EXPECT_EQ(panel.strip(i).GetAttributeValue(ATTR_ON), c.expected[i]) << "column " << i;
        }
        // The status shows the clicked column's new value.
        EXPECT_EQ(panel.status(), "0");
        EXPECT_EQ(setup.modified, 1);
    }
}

TEST_F(StripGroupEdit, RaisingAVelocityWithShiftRaisesTheOthersEachStoppingAtTheTop) {
    const int before[6] = {100, 50, 120, 0, 90, 100};
    for (int i = 0; i < 6; ++i) {
        sample(i).velocity = static_cast<std::int16_t>(before[i]);
    }
    Show(4);
    Hold(Qt::ShiftModifier);
    panel.Click(StripPanel::X(0, velocityBarDx), StripPanel::Y(velocity110Dy));

    // With Shift, each other shown sample moves by the same +10: 50 becomes 60, 0 becomes 10, and
    // 120 stops at 127. Samples 4 and 5 are not shown and are unchanged.
    const int expected[6] = {110, 60, 127, 10, 90, 100};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sample(i).velocity, expected[i]) << "sample " << i;
        EXPECT_EQ(panel.strip(i).GetAttributeValue(ATTR_VELOCITY), expected[i]) << "column " << i;
        EXPECT_EQ(panel.strip(i).GetVelocityFader().GetBar().GetValue(), expected[i]);
    }
    EXPECT_EQ(panel.status(), "110");

    // One arrow step down: the sample that stopped at the top keeps its distance from there.
    panel.Click(StripPanel::X(0, 30 + 3), StripPanel::Y(143 + 4));
    EXPECT_EQ(sample(0).velocity, 109);
    EXPECT_EQ(sample(2).velocity, 126);
    EXPECT_EQ(sample(3).velocity, 9);
    EXPECT_EQ(sample(4).velocity, 90);
}

TEST_F(StripGroupEdit, MovingAChordWithShiftMovesEveryOtherShownChordByTheSameInterval) {
    struct Case {
        Qt::KeyboardModifiers keys;
        Chord column2, column3, column4;  // after column 1's {0, 4, 7} moved up twice
    };
    // Shift adds the same +2 to each other chord, and {66} stops at 67; with Shift and Alt every
    // shown chord copies {2, 6, 9}.
    const Case cases[] = {
        {Qt::NoModifier, {60, 64}, {66}, {0}},     // loading gave the empty chord its root
        {Qt::ShiftModifier, {62, 66}, {67}, {2}},  // an empty chord moves from a root of 0
        {Qt::ShiftModifier | Qt::AltModifier, {2, 6, 9}, {2, 6, 9}, {2, 6, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toInt());
        sample(0).notes.assign({0, 4, 7});
        sample(1).notes.assign({60, 64});
        sample(2).notes.assign({66});
        sample(3).notes.assign({});
        sample(4).notes.assign({10});
        Show(4);
        setup.modified = 0;
        {
            HeldKeys keys(&host, c.keys);
            panel.Click(StripPanel::X(0, noteUpDx), StripPanel::Y(noteUpDy));
            panel.Click(StripPanel::X(0, noteUpDx), StripPanel::Y(noteUpDy));
        }
        EXPECT_EQ(sample(0).notes.values(), (Chord{2, 6, 9}));
        EXPECT_EQ(sample(1).notes.values(), c.column2);
        EXPECT_EQ(sample(2).notes.values(), c.column3);
        EXPECT_EQ(sample(3).notes.values(), c.column4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(panel.strip(i).GetNotes(), sample(i).notes.values()) << "column " << i;
        }
        // Sample 4 is beyond the four shown columns, so it keeps {10}.
        EXPECT_EQ(sample(4).notes.values(), Chord{10});
        EXPECT_EQ(panel.strip(4).GetNotes(), Chord{10});
        EXPECT_EQ(setup.modified, 1);
    }
}

TEST_F(StripGroupEdit, SamplesBeyondTheShownColumnsAreNeverTouched) {
    Show(3);
    const CMeasure untouched = measure();
    Hold(Qt::ShiftModifier | Qt::AltModifier);
    // With Shift and Alt held, each edit sets columns 0 to 2 equal: toggle off, velocity 110,
    // chord {1} (0 moved up once) and program 77.
    panel.Click(StripPanel::X(1, toggleDx), StripPanel::Y(toggleDy));
    panel.Click(StripPanel::X(2, velocityBarDx), StripPanel::Y(velocity110Dy));
    panel.Click(StripPanel::X(0, noteUpDx), StripPanel::Y(noteUpDy));
    TypeInto(panel.strip(1).GetProgramField().GetTextField(), "77");

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sample(i).on, 0);
        EXPECT_EQ(sample(i).velocity, 110);
        EXPECT_EQ(sample(i).notes.values(), Chord{1});
        EXPECT_EQ(sample(i).program, 77);
    }
    // Every sample from 3 on, shown columns excepted, matches its state before the edits, and its
    // strip stays hidden with SetUp's values.
    for (int i = 3; i < samplesPerMeasureMax; ++i) {
        EXPECT_EQ(sample(i), untouched.samples[i]) << "sample " << i;
        EXPECT_EQ(panel.strip(i).GetAttributeValue(ATTR_ON), 1);
        EXPECT_EQ(panel.strip(i).GetAttributeValue(ATTR_VELOCITY), 100);
        EXPECT_EQ(panel.strip(i).GetNotes(), Chord{0});
        EXPECT_EQ(panel.strip(i).GetAttributeValue(ATTR_PROGRAM), 5);
        EXPECT_FALSE(panel.strip(i).IsVisible());
        EXPECT_FALSE(panel.strip(i).GetToggle().IsVisible());
    }
}

TEST_F(StripGroupEdit, ATypedChordReachesItsSampleAtEveryKeystroke) {
    struct Case {
        const char* typed;
        const char* text;
        Chord notes;
    };
    // Each case types into column 6's note field and gives the text left in the field and the
    // chord stored in the sample. Typing empty text stores {0}.
    const Case cases[] = {
        {"0,4,7", "0,4,7", {0, 4, 7}},
        {"0,4,70", "0,4,70", {0, 4, 70}},  // only the first note is limited while typing
        {"80", "67", {67}},
        {"-60", "-59", {-59}},
        {"", "", {0}},
    };
    Show(16);
    CDialText& field = *panel.strip(5).GetNoteField().GetTextField();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setup.modified = 0;
        TypeInto(&field, c.typed);
        EXPECT_EQ(field.GetText(), c.text);
        EXPECT_EQ(sample(5).notes.values(), c.notes);
        EXPECT_EQ(setup.modified, 1);
    }

    // With Shift held, each keystroke moves the other chords by the root's change so far.
    sample(6).notes.assign({10, 12});
    panel.Load();
    Hold(Qt::ShiftModifier);
    // The root goes from 0 to 3, so sample 6 moves by +3.
    TypeInto(&field, "3");
    EXPECT_EQ(sample(6).notes.values(), (Chord{13, 15}));
    // Adding ",7" leaves the root at 3, so sample 6 does not move again.
    QTest::keyClicks(&field, ",7", QGuiApplication::keyboardModifiers());
    EXPECT_EQ(sample(5).notes.values(), (Chord{3, 7}));
    EXPECT_EQ(sample(6).notes.values(), (Chord{13, 15}));
    EXPECT_EQ(panel.strip(6).GetNotes(), (Chord{13, 15}));
}
