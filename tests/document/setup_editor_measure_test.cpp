// Loading the columns, choosing the edited measure, the setters, and the operations that change
// a whole measure: randomize, shift and expand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "distinct_samples.h"
#include "document/setup_editor.h"
#include "fake_panel.h"

namespace {

using Notes = std::vector<std::int32_t>;

class MeasureEditTest : public ::testing::Test {
protected:
    // Measure m's samples start at 4·m. The edited measure is set to 2 before `attach`, yet the
    // first test shows that `attach` loads measure 0.
    void SetUp() override {
        for (int m = 0; m < measureCount; ++m) {
            fillDistinct(setup.measures[m], 16 * m / 4);
        }
        setup.editMeasure = 2;
        editor.attach(&panel, &setup, nullptr);
    }
    CMeasure& measure() { return setup.measures[setup.editMeasure]; }
    CSetupDoc setup;
    FakePanel panel;
    CSetupEditor editor;
};

TEST_F(MeasureEditTest, AttachLoadsMeasureZero) {
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        EXPECT_TRUE(panel.Shows(i, setup.measures[0].samples[i])) << i;
    }
}

TEST_F(MeasureEditTest, LoadingShowsEverySampleAndHiddenColumnsStayHidden) {
    CMeasure& m = setup.measures[5];
    m.samples[3].notes.clear();
    // Hiding columns 10 and up beforehand shows that refreshing does not change a column's
    // visibility.
    for (int i = 10; i < samplesPerMeasureMax; ++i) {
        panel.columns[i].visible = false;
    }
    editor.refreshStrips(5);
    // A sample with no notes gets a root before it is shown.
    EXPECT_EQ(m.samples[3].notes.values(), Notes{0});
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        EXPECT_TRUE(panel.Shows(i, m.samples[i])) << i;
        EXPECT_EQ(panel.columns[i].visible, i < 10) << i;
        EXPECT_TRUE(panel.columns[i].redraw) << i;
    }
    EXPECT_EQ(setup.modified, 0);
}

// Selecting a measure takes its length from how many columns fit, here 6, and shows only that many
// columns. Selecting does not mark the setup modified.
TEST_F(MeasureEditTest, SelectingAMeasureMarksItLoadsItAndCountsTheColumns) {
    panel.fittingColumns = 6;
    editor.setEditMeasure(4);
    EXPECT_EQ(setup.editMeasure, 4);
    EXPECT_EQ(panel.selectedMeasure, 4);
    EXPECT_EQ(setup.measureLength, 6);
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        EXPECT_TRUE(panel.Shows(i, setup.measures[4].samples[i])) << i;
        EXPECT_EQ(panel.columns[i].visible, i < 6) << i;
    }
    EXPECT_EQ(setup.modified, 0);

    // Indices outside the measures, here -1 and 8, are ignored, and both the setup and the panel
    // stay on measure 4.
    for (int outside : {-1, 8}) {
        editor.setEditMeasure(outside);
        EXPECT_EQ(setup.editMeasure, 4);
        EXPECT_EQ(panel.selectedMeasure, 4);
    }
}

TEST_F(MeasureEditTest, SettersStoreShowAndLeaveModifiedAlone) {
    editor.setTempo(212.5);
    editor.setTempoUnit(1);
    editor.setVolume(37);
    editor.setTranspose(-12);
    editor.setMute(1);
    EXPECT_EQ(setup.tempoBpm, 212.5);
    EXPECT_EQ(panel.tempo, 212.5);
    EXPECT_EQ(setup.tempoUnit, 1);
    EXPECT_EQ(panel.tempoUnit, 1);
    EXPECT_EQ(setup.volume, 37);
    EXPECT_EQ(panel.volume, 37);
    EXPECT_EQ(setup.transpose, -12);
    EXPECT_EQ(panel.transpose, -12);
    EXPECT_EQ(setup.mute, 1);
    EXPECT_EQ(panel.muted, 1);
    editor.setMute(0);
    EXPECT_EQ(panel.muted, 0);
    // Neither the setters nor turning mute off mark the setup modified.
    EXPECT_EQ(setup.modified, 0);
}

TEST_F(MeasureEditTest, RandomizeDrawsRootProgramVelocityPanDurationSampleBySample) {
    CMeasure& m = setup.measures[6];
    m.samples[0].notes.assign({5, 9, 12});
    m.samples[1].notes.clear();
    const CMeasure before = m;

    // Reseeding with the same value lets the test replay the draws. Each sample uses five `rand()`
    // calls in this order: root, program, velocity, pan, duration. The root is drawn from -60 to
    // 67 and the duration from 0 to 16, while `on` is left alone.
    std::srand(4321);
    editor.randomizeMeasure(6);

    std::srand(4321);
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        SCOPED_TRACE(i);
        const CSample& s = m.samples[i];
        const int root = std::rand() % 128 - 60;
        EXPECT_EQ(s.notes[0], root);
        EXPECT_EQ(s.program, std::rand() % 128);
        EXPECT_EQ(s.velocity, std::rand() % 128);
        EXPECT_EQ(s.pan, std::rand() % 128);
        EXPECT_EQ(s.duration, std::rand() % 17);
        EXPECT_EQ(s.on, before.samples[i].on);
        EXPECT_TRUE(panel.Shows(i, s));
    }
    // The chord moves with its intervals; an empty one gets its root.
    EXPECT_EQ(m.samples[0].notes[1] - m.samples[0].notes[0], 4);
    EXPECT_EQ(m.samples[0].notes.size(), 3u);
    EXPECT_EQ(m.samples[1].notes.size(), 1u);
    EXPECT_EQ(setup.modified, 0);
}

TEST_F(MeasureEditTest, ShiftRotatesTheShownSamplesWhole) {
    struct Case {
        int length;
        ShiftDirection direction;
        // from[i] is the index of the old sample that ends up in slot i. Only the first
        // `measureLength` samples rotate; the rest stay where they are, and a length of 1 changes
        // nothing.
        std::vector<int> from;  // where each sample comes from
    };
    const std::vector<int> rest = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto with = [&](std::vector<int> head, int skip) {
        head.insert(head.end(), rest.begin() + skip, rest.end());
        return head;
    };
    const Case cases[] = {
        {4, ShiftDirection::right, with({3, 0, 1, 2}, 0)},
        {4, ShiftDirection::left, with({1, 2, 3, 0}, 0)},
        {2, ShiftDirection::right, with({1, 0, 2, 3}, 0)},
        {1, ShiftDirection::left, with({0, 1, 2, 3}, 0)},
        {16, ShiftDirection::right, {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {16, ShiftDirection::left, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "length " << c.length << " "
                     << (c.direction == ShiftDirection::right ? "right" : "left"));
        // The measure is refilled for each case, because every shift changes it.
        fillDistinct(measure(), 20);
        measure().samples[2].notes.assign({0, 4, 7});
        CSample chord = distinctSample(22);
        // Sample 2 carries a chord, which shows that the whole sample moves, notes included.
        chord.notes.assign({0, 4, 7});
        setup.measureLength = c.length;
        editor.shiftSamples(c.direction);
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            const CSample expected = c.from[i] == 2 ? chord : distinctSample(20 + c.from[i]);
            EXPECT_EQ(measure().samples[i], expected) << "sample " << i;
            EXPECT_TRUE(panel.Shows(i, measure().samples[i])) << "column " << i;
        }
    }
    EXPECT_EQ(setup.modified, 0);
}

TEST_F(MeasureEditTest, ExpandDoublesTheShownSamplesWithSilentRepeats) {
    // For n shown samples the result has 2n. Slots 2k and 2k+1 both copy old sample k, and the odd
    // slot is silenced: for n = 3, slots 0 to 5 come from 0, 0, 1, 1, 2, 2, with slots 1, 3 and 5
    // turned off. Slots from 2n on keep their samples.
    for (int n : {1, 3, 8}) {
        SCOPED_TRACE(n);
        fillDistinct(measure(), 30);
        for (CSample& s : measure().samples) {
            s.on = 1;
        }
        setup.measureLength = n;
        panel.fittingColumns = n;
        panel.columnCounts.clear();
        ASSERT_TRUE(editor.expandVisible());
        EXPECT_EQ(setup.measureLength, 2 * n);
        // The panel is asked exactly once to show the new column count.
        EXPECT_EQ(panel.columnCounts, std::vector<int>{2 * n});
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            CSample expected = distinctSample(30 + (i < 2 * n ? i / 2 : i));
            expected.on = i < 2 * n && i % 2 == 1 ? 0 : 1;
            EXPECT_EQ(measure().samples[i], expected) << "sample " << i;
            EXPECT_TRUE(panel.Shows(i, measure().samples[i])) << "column " << i;
            EXPECT_EQ(panel.columns[i].visible, i < 2 * n) << "column " << i;
        }
    }
    EXPECT_EQ(setup.modified, 0);
}

TEST_F(MeasureEditTest, ExpandLeavesALongMeasureAlone) {
    // With 9 or more shown samples, expand returns false and leaves the length, the panel and
    // every sample unchanged.
    for (int n : {9, 16}) {
        fillDistinct(measure(), 30);
        setup.measureLength = n;
        EXPECT_FALSE(editor.expandVisible());
        EXPECT_EQ(setup.measureLength, n);
        EXPECT_TRUE(panel.columnCounts.empty());
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            EXPECT_EQ(measure().samples[i], distinctSample(30 + i)) << "sample " << i;
        }
    }
}

}  // namespace
