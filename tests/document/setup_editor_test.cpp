// Applying a column's edit to the setup, alone and as a group edit with Shift and Alt.
#include "document/setup_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_panel.h"

namespace {

using Notes = std::vector<std::int32_t>;

class SetupEditorTest : public ::testing::Test {
protected:
    // Every sample of the edited measure starts from the same values, so a change to any neighbour
    // shows up by comparison.
    void SetUp() override {
        setup.editMeasure = 2;
        for (CSample& s : measure().samples) {
            s.on = 1;
            s.program = 5;
            s.velocity = 100;
            s.pan = 64;
            s.duration = 4;
            s.notes.assign({0});
        }
        editor.attach(&panel, &setup, nullptr);
    }
    CMeasure& measure() { return setup.measures[setup.editMeasure]; }
    CSample& sample(int i) { return measure().samples[i]; }
    // The column shows what the sample holds, as after loading the measure.
    void load(int i) {
        FakePanel::Column& c = panel.columns[i];
        c.on = sample(i).on;
        c.program = sample(i).program;
        c.velocity = sample(i).velocity;
        c.pan = sample(i).pan;
        c.duration = sample(i).duration;
        c.notes = sample(i).notes.values();
    }

    CSetupDoc setup;
    FakePanel panel;
    CSetupEditor editor;
};

TEST_F(SetupEditorTest, OneColumnTakesItsValueShowsItAndModifies) {
    struct Case {
        int code;
        int shown;
        const char* status;
    };
    const CSample neighbour = sample(1);
    const CSample otherMeasure = setup.measures[0].samples[2];
    // Each attribute stores the value shown on the column as it is, including -1 for program and
    // 17 for duration. The value is echoed as status text and the setup is marked modified.
    for (const Case& c :
         {Case{ATTR_ON, 0, "0"}, Case{ATTR_PROGRAM, -1, "-1"}, Case{ATTR_VELOCITY, 127, "127"},
          Case{ATTR_PAN, 3, "3"}, Case{ATTR_DURATION, 17, "17"}}) {
        SCOPED_TRACE(c.code);
        setup.modified = 0;
        panel.SetAttributeValue(2, c.code, c.shown);
        editor.applyStripEdit(2, c.code);
        EXPECT_EQ(sample(2).getAttribute(c.code), c.shown);
        EXPECT_EQ(panel.statusTexts.back(), c.status);
        EXPECT_EQ(setup.modified, 1);
        // Without Shift nothing else changes, in this measure or another.
        EXPECT_EQ(sample(1), neighbour);
        EXPECT_EQ(setup.measures[0].samples[2], otherMeasure);
    }
}

// With a length of 4 only samples 0 to 3 are shown. Clicking column 0 off with Shift inverts
// samples 1 to 3 and leaves samples 4 and 5 alone.
TEST_F(SetupEditorTest, ShiftTogglesInvertEveryOtherShownSampleAndAltMakesThemEqual) {
    setup.measureLength = 4;
    const int before[] = {1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        sample(i).on = static_cast<std::uint16_t>(before[i]);
        load(i);
    }
    panel.shift = true;
    panel.SetAttributeValue(0, ATTR_ON, 0);  // column 1 clicked off
    editor.applyStripEdit(0, ATTR_ON);
    const int inverted[] = {0, 1, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sample(i).on, inverted[i]) << "sample " << i;
        EXPECT_EQ(panel.columns[i].on, inverted[i]) << "column " << i;
    }

    // Shift+Alt then sets every shown sample to the clicked value of 1.
    panel.alt = true;
    panel.SetAttributeValue(0, ATTR_ON, 1);
    editor.applyStripEdit(0, ATTR_ON);
    const int equal[] = {1, 1, 1, 1, 1, 0};  // samples 4 and 5 are not shown
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sample(i).on, equal[i]) << "sample " << i;
    }
}

// Moving column 0 from 100 to 110 adds 10 to each shown sample, clamped to 0..127: 50 becomes 60,
// 120 stops at 127 and 0 becomes 10. Sample 5 is past the length of 5 and keeps 90, both in the
// setup and on its column.
TEST_F(SetupEditorTest, ShiftMovesOtherShownSamplesByTheSameDifferenceWithinTheRange) {
    setup.measureLength = 5;
    const int velocities[] = {100, 50, 120, 0, 127, 90};
    for (int i = 0; i < 6; ++i) {
        sample(i).velocity = static_cast<std::int16_t>(velocities[i]);
        load(i);
    }
    panel.shift = true;
    panel.SetAttributeValue(0, ATTR_VELOCITY, 110);
    editor.applyStripEdit(0, ATTR_VELOCITY);
    const int expected[] = {110, 60, 127, 10, 127, 90};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sample(i).velocity, expected[i]) << "sample " << i;
        EXPECT_EQ(panel.columns[i].velocity, i < 5 ? expected[i] : 90) << "column " << i;
    }
    EXPECT_EQ(panel.statusTexts.back(), "110");

    // Down again: the sample that stopped at the top stays 10 below it, not at its old value.
    panel.SetAttributeValue(0, ATTR_VELOCITY, 100);
    editor.applyStripEdit(0, ATTR_VELOCITY);
    // The second edit subtracts 10 from the clamped values: 127 becomes 117, not 120 minus 10, and
    // 10 becomes 0.
    EXPECT_EQ(sample(2).velocity, 117);
    EXPECT_EQ(sample(3).velocity, 0);
}

TEST_F(SetupEditorTest, ShiftAltGivesEveryShownSampleTheSameValue) {
    setup.measureLength = 3;
    for (int i = 0; i < 4; ++i) {
        sample(i).pan = static_cast<std::int16_t>(10 * i);
        load(i);
    }
    // With Shift and Alt together, the first three samples take the value 99 and sample 3 keeps
    // its 30.
    panel.shift = panel.alt = true;
    panel.SetAttributeValue(1, ATTR_PAN, 99);
    editor.applyStripEdit(1, ATTR_PAN);
    const int expected[] = {99, 99, 99, 30};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sample(i).pan, expected[i]) << "sample " << i;
        EXPECT_EQ(panel.columns[i].pan, expected[i]) << "column " << i;
    }
}

TEST_F(SetupEditorTest, TypedChordBecomesTheSamplesChord) {
    struct Case {
        Notes typed;
        Notes chord;
    };
    // The typed chord is stored unchanged, even with a note of 70. An empty entry becomes the root
    // {0}.
    for (const Case& c :
         {Case{{0, 4, 7}, {0, 4, 7}}, Case{{0, 4, 70}, {0, 4, 70}}, Case{{}, {0}}}) {
        setup.modified = 0;
        panel.columns[5].notes = c.typed;
        editor.applyNoteEdit(5);
        EXPECT_EQ(sample(5).notes.values(), c.chord);
        EXPECT_EQ(setup.modified, 1);
    }
    EXPECT_TRUE(panel.statusTexts.empty());  // no status text for chords
}

TEST_F(SetupEditorTest, ShiftMovesOtherChordsByTheRootsIntervalAndShiftAltCopiesTheChord) {
    setup.measureLength = 4;
    const Notes chords[] = {{0, 4, 7}, {60, 64}, {66}, {-3, 0}, {5}};
    for (int i = 0; i < 5; ++i) {
        sample(i).notes.assign(chords[i]);
        load(i);
    }
    // The sample is cleared after loading while its column is set to {0}, so the sample holds no
    // notes but the column shows a root.
    sample(3).notes.clear();  // an empty chord counts as root 0
    load(3);
    panel.columns[3].notes = {0};

    panel.shift = true;
    panel.columns[0].notes = {2, 6, 9};
    // Column 0's root moved from 0 to 2, so each shown chord moves up by 2: {60, 64} becomes {62,
    // 66}, {66} stops at 67 and the empty chord becomes {2}. Sample 4 is not shown and stays {5}.
    editor.applyNoteEdit(0);
    EXPECT_EQ(sample(0).notes.values(), (Notes{2, 6, 9}));
    EXPECT_EQ(sample(1).notes.values(), (Notes{62, 66}));
    EXPECT_EQ(sample(2).notes.values(), (Notes{67}));  // limited at the top
    EXPECT_EQ(sample(3).notes.values(), (Notes{2}));
    EXPECT_EQ(sample(4).notes.values(), (Notes{5}));  // not shown

    // With Shift and Alt, the whole typed chord is copied to every shown sample and column, and
    // sample 4 is still left alone.
    panel.alt = true;
    panel.columns[1].notes = {-1, 3};
    editor.applyNoteEdit(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sample(i).notes.values(), (Notes{-1, 3})) << "sample " << i;
        EXPECT_EQ(panel.columns[i].notes, (Notes{-1, 3})) << "column " << i;
    }
    EXPECT_EQ(sample(4).notes.values(), (Notes{5}));
}

}  // namespace
