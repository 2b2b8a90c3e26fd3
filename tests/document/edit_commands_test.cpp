// The menu commands on the setup: undo and its snapshot, copy and paste as clipboard bytes,
// and the EDIT and MIDI commands with their rule for `modified`.
#include "document/edit_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include "distinct_samples.h"
#include "document/edit_command_ids.h"
#include "engine_fixture.h"
#include "fake_panel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Notes = std::vector<std::int32_t>;

// What Undo exchanges: the edited measure's samples and four values.
struct UndoState {
    std::array<CSample, samplesPerMeasureMax> samples;
    double tempo;
    int volume, transpose, mute;
    bool operator==(const UndoState&) const = default;
};

class EditCommandsTest : public ::testing::Test {
protected:
    EditCommandsTest() : commands(e.setup, editor, e.engine, *e.timer) {}

    void SetUp() override {
        for (int m = 0; m < measureCount; ++m) {
            fillDistinct(setup().measures[m], 5 * m);
        }
        setup().editMeasure = 1;
        editor.attach(&panel, &e.setup, nullptr, &e.engine);
        editor.setEditMeasure(1);
        editor.setTempo(setup().tempoBpm);
        editor.setVolume(setup().volume);
        editor.setTranspose(setup().transpose);
        editor.setMute(setup().mute);
        setup().modified = 0;
        e.midi.clearMessages();
    }

    CSetupDoc& setup() { return e.setup; }
    CMeasure& edited() { return setup().measures[setup().editMeasure]; }
    UndoState state() {
        return {edited().samples, setup().tempoBpm, setup().volume, setup().transpose,
                setup().mute};
    }
    // The panel shows the edited measure and the four values.
    void expectShown() {
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            EXPECT_TRUE(panel.Shows(i, edited().samples[i])) << "column " << i;
        }
        EXPECT_EQ(panel.tempo, setup().tempoBpm);
        EXPECT_EQ(panel.volume, setup().volume);
        EXPECT_EQ(panel.transpose, setup().transpose);
        EXPECT_EQ(panel.muted, setup().mute != 0 ? 1 : 0);
    }
    // Measure 7 with a chord in sample 3, encoded.
    Bytes otherMeasure(MeasureLayout layout) {
        CMeasure m;
        fillDistinct(m, 40);
        m.samples[3].notes.assign({0, 4, 7});
        return encodeMeasureClipboard(m, layout);
    }

    SimulatedEngine e;
    FakePanel panel;
    CSetupEditor editor;
    EditCommands commands;
};

// Undo with no snapshot yet still reports the command as handled, but the state, the
// `undoMeasureIndex` of -1 and `modified` must all stay as they were.
TEST_F(EditCommandsTest, UndoBeforeTheFirstSnapshotChangesNothing) {
    editor.setTempo(140);
    editor.setVolume(50);
    editor.setTranspose(3);
    editor.setMute(1);
    const UndoState before = state();
    // The undo copies hold no snapshot yet; exchanging them would set the tempo to 0.
    EXPECT_TRUE(commands.execute(CMD_UNDO));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(setup().undoMeasureIndex, -1);
    EXPECT_EQ(setup().modified, 0);
}

// Each case starts from a randomized measure. It snapshots that state as `first`, changes
// something to get `second`, and expects Undo to swap the two both ways.
TEST_F(EditCommandsTest, UndoExchangesWithTheSnapshotAndASecondUndoRedoes) {
    struct Case {
        const char* what;
        std::function<void()> change;  // after the snapshot
    };
    const Case cases[] = {
        {"randomize", [&] { editor.randomizeMeasure(setup().editMeasure); }},
        {"a chord",
         [&] {
             edited().samples[5].notes.assign({1, 2, 3, 4});
         }},
        {"the values",
         [&] {
             editor.setTempo(77.5);
             editor.setVolume(12);
             editor.setTranspose(-7);
             editor.setMute(setup().mute != 0 ? 0 : 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reseeding before each case makes CMD_RANDOMIZE produce the same samples in every
        // iteration, so the cases differ only in their change.
        std::srand(99);
        commands.execute(CMD_RANDOMIZE);  // takes the snapshot, then changes the samples
        const UndoState first = state();
        // The explicit snapshot records `first`. Without it, Undo would go back to the samples
        // from before the randomize.
        commands.takeUndoSnapshot();
        c.change();
        const UndoState second = state();
        // If the change left the state equal, both Undo checks would pass without anything being
        // exchanged.
        ASSERT_NE(first, second);

        // Clearing `modified` here proves that the Undo below is what sets it.
        setup().modified = 0;
        commands.execute(CMD_UNDO);
        EXPECT_EQ(state(), first);
        expectShown();
        EXPECT_EQ(setup().modified, 1);
        EXPECT_EQ(setup().undoMeasureIndex, setup().editMeasure);

        // A second Undo restores `second` because Undo swaps with the snapshot instead of copying
        // it, so the snapshot now holds `second`.
        commands.execute(CMD_UNDO);
        EXPECT_EQ(state(), second);
        expectShown();
    }
}

// The snapshot belongs to measure 1. From measure 3, Undo may exchange only tempo, volume,
// transpose and mute, and must leave the samples of both measures alone.
TEST_F(EditCommandsTest, UndoInAnotherMeasureExchangesOnlyTheValues) {
    commands.takeUndoSnapshot();  // in measure 1
    const CSample kept = edited().samples[0];
    edited().samples[0] = distinctSample(60);
    editor.setTempo(90);
    editor.setEditMeasure(3);
    const CMeasure measure3 = setup().measures[3];

    commands.execute(CMD_UNDO);
    // 126 is the tempo the fixture started with, which the snapshot holds. Undo swaps the
    // snapshot's tempo with the current 90.
    EXPECT_EQ(setup().tempoBpm, 126.0);
    EXPECT_EQ(setup().measures[3].samples, measure3.samples);
    EXPECT_EQ(setup().measures[1].samples[0], distinctSample(60));
    EXPECT_EQ(setup().undoMeasureIndex, 1);

    // Back in the snapshot's measure, Undo offers the samples again (and the values once more).
    editor.setEditMeasure(1);
    commands.execute(CMD_UNDO);
    EXPECT_EQ(setup().measures[1].samples[0], kept);
    // The earlier Undo put 90 into the snapshot. So back in measure 1 the tempo returns to 90,
    // while sample 0 returns to `kept`.
    EXPECT_EQ(setup().tempoBpm, 90.0);
    expectShown();
}

// Copy must encode the edited measure in both layouts and fill `clipboardMeasure`. It must not
// touch the undo snapshot, its index or `modified`.
TEST_F(EditCommandsTest, CopyEncodesTheEditedMeasureAndLeavesTheSnapshot) {
    edited().samples[3].notes.assign({0, 4, 7});
    commands.takeUndoSnapshot();
    edited().samples[9] = distinctSample(61);
    setup().modified = 0;
    const CMeasure snapshot = setup().undoMeasure;

    const CopiedMeasure copied = commands.copyMeasure();
    EXPECT_EQ(setup().clipboardMeasure.samples, edited().samples);
    CMeasure current, older;
    // `decodeMeasureClipboard` is expected to return false on success, so ASSERT_FALSE means the
    // bytes decoded.
    ASSERT_FALSE(decodeMeasureClipboard(copied.current, MeasureLayout::current, current));
    ASSERT_FALSE(decodeMeasureClipboard(copied.older, MeasureLayout::older, older));
    EXPECT_EQ(current.samples, edited().samples);
    // The older layout keeps one note per sample, so the chord {0, 4, 7} becomes {0}.
    EXPECT_EQ(older.samples[3].notes.values(), Notes{0});
    EXPECT_EQ(older.samples[9].program, 61);

    EXPECT_EQ(setup().undoMeasure.samples, snapshot.samples);
    EXPECT_EQ(setup().undoMeasureIndex, 1);
    EXPECT_EQ(setup().modified, 0);
    // So Undo right after Copy goes back to the snapshot, not to what was copied before.
    commands.execute(CMD_UNDO);
    // Measure 1 was filled from id 5, so sample 9 was `distinctSample(14)` at snapshot time. Undo
    // brings that back, not the copied `distinctSample(61)`.
    EXPECT_EQ(edited().samples[9], distinctSample(14));
}

// Only the first `count` samples are replaced. The count of 40 shows that a count past the measure
// replaces all of them and nothing more.
TEST_F(EditCommandsTest, PasteCopiesTheShownOrAllSamplesAfterASnapshot) {
    struct Case {
        const char* what;
        MeasureLayout layout;
        int count;
    };
    const Case cases[] = {
        {"Paste Measure", MeasureLayout::current, 16},
        {"Paste Visible, 6 shown", MeasureLayout::current, 6},
        {"older layout", MeasureLayout::older, 16},
        {"a count beyond the measure", MeasureLayout::current, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilling and clearing `undoMeasureIndex` undo the previous case's paste, so each paste
        // starts from the same samples and takes a fresh snapshot.
        fillDistinct(edited(), 5);
        const CMeasure before = edited();
        setup().undoMeasureIndex = -1;
        setup().modified = 0;
        const Bytes data = otherMeasure(c.layout);
        CMeasure expected;
        // The data are decoded here with the same layout, giving the samples the paste should
        // install.
        ASSERT_FALSE(decodeMeasureClipboard(data, c.layout, expected));

        ASSERT_TRUE(commands.pasteMeasure(c.count, c.layout, data));
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            EXPECT_EQ(edited().samples[i], i < c.count ? expected.samples[i] : before.samples[i])
                << "sample " << i;
        }
        // Only the current layout keeps sample 3's three-note chord. The older one leaves a single
        // note.
        EXPECT_EQ(edited().samples[3].notes.size(), c.layout == MeasureLayout::current ? 3u : 1u);
        // The staging measure always receives the whole decoded measure, even when fewer samples
        // are pasted.
        EXPECT_EQ(setup().clipboardMeasure.samples, expected.samples);
        EXPECT_EQ(setup().undoMeasure.samples, before.samples);
        EXPECT_EQ(setup().undoMeasureIndex, 1);
        EXPECT_EQ(setup().modified, 1);
        expectShown();
    }
}

// Pasting samples identical to the current ones still sets `modified`. The flag does not depend on
// whether anything changed.
TEST_F(EditCommandsTest, CopyThenPasteInTheSameMeasureChangesNothingButModifies) {
    edited().samples[3].notes.assign({0, 4, 7});
    const CMeasure before = edited();
    const CopiedMeasure copied = commands.copyMeasure();
    ASSERT_TRUE(commands.pasteMeasure(16, MeasureLayout::current, copied.current));
    EXPECT_EQ(edited().samples, before.samples);
    EXPECT_EQ(setup().modified, 1);
}

// Each case is empty, shorter than a full measure, or has a damaged count. For each,
// `pasteMeasure` must return false and change no measure, snapshot, staging measure or `modified`.
TEST_F(EditCommandsTest, DamagedClipboardDataChangeNothing) {
    Bytes badCount = otherMeasure(MeasureLayout::current);
    badCount[2] = 0xff;  // sample 0's note count becomes negative
    badCount[5] = 0xff;
    const Bytes whole = otherMeasure(MeasureLayout::current);
    struct Case {
        const char* what;
        MeasureLayout layout;
        Bytes data;
    };
    const Case cases[] = {
        {"nothing", MeasureLayout::current, {}},
        {"15 records", MeasureLayout::current, Bytes(whole.begin(), whole.begin() + 15 * 22)},
        {"a damaged note count", MeasureLayout::current, badCount},
        {"older layout, 15 records", MeasureLayout::older, Bytes(15 * 12, 1)},
    };
    // One snapshot before the loop gives `undoMeasure` real contents, so a failed paste that took
    // a new snapshot would show up.
    commands.takeUndoSnapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup().modified = 0;
        // `s` is a reference, so the checks after the paste read the live setup and compare it
        // with the copies taken before.
        const CSetupDoc& s = setup();
        const auto measures = s.measures;
        const CMeasure snapshot = s.undoMeasure;
        const CMeasure staging = s.clipboardMeasure;
        const double undoTempo = s.undoTempoBpm;
        // Changing the tempo first means a snapshot taken by the failed paste would show up as a
        // changed `undoTempoBpm`.
        editor.setTempo(130);

        EXPECT_FALSE(commands.pasteMeasure(16, c.layout, c.data));
        for (int m = 0; m < measureCount; ++m) {
            EXPECT_EQ(s.measures[m].samples, measures[m].samples) << "measure " << m;
        }
        EXPECT_EQ(s.undoMeasure.samples, snapshot.samples);
        EXPECT_EQ(s.undoTempoBpm, undoTempo);
        EXPECT_EQ(s.clipboardMeasure.samples, staging.samples);
        EXPECT_EQ(s.modified, 0);
    }
}

// Each command runs once from unmodified and once from modified. From 1 the flag must stay 1,
// because no command clears it. From 0 it must become the case's `modifies`.
TEST_F(EditCommandsTest, EveryCommandSetsOrKeepsModifiedAndNoneClearsIt) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> act;
        int modifies;  // from a setup that was not modified
    };
    // `id` is captured by value because the lambda runs after `run` has returned.
    auto run = [&](int id) { return [&, id] { commands.execute(id); }; };
    auto nothing = [] {};
    const Bytes good = otherMeasure(MeasureLayout::current);
    const Case cases[] = {
        {"Undo before any snapshot", [&] { setup().undoMeasureIndex = -1; }, run(CMD_UNDO), 0},
        {"Undo with nothing to exchange", [&] { commands.takeUndoSnapshot(); }, run(CMD_UNDO), 0},
        {"Undo that exchanges",
         [&] {
             commands.takeUndoSnapshot();
             editor.setVolume(setup().volume + 1);
         },
         run(CMD_UNDO), 1},
        {"Copy Measure", nothing, [&] { commands.copyMeasure(); }, 0},
        {"Paste", nothing, [&] { commands.pasteMeasure(16, MeasureLayout::current, good); }, 1},
        {"Paste of damaged data", nothing,
         [&] { commands.pasteMeasure(16, MeasureLayout::current, Bytes(10, 0)); }, 0},
        {"Shift Right", nothing, run(CMD_SHIFT_RIGHT), 1},
        {"Shift Left", nothing, run(CMD_SHIFT_LEFT), 1},
        {"Polyphonic", nothing, run(CMD_POLYPHONIC), 1},
        {"Use High-Res Timer", nothing, run(CMD_USE_HIRES_TIMER), 0},
        {"Samples Per Measure", [&] { setup().tempoUnit = 0; }, run(CMD_SAMPLES_PER_MEASURE), 1},
        {"Samples Per Measure again", [&] { setup().tempoUnit = 1; }, run(CMD_SAMPLES_PER_MEASURE),
         0},
        {"Beats Per Minute", [&] { setup().tempoUnit = 1; }, run(CMD_BEATS_PER_MINUTE), 1},
        {"Beats Per Minute again", [&] { setup().tempoUnit = 0; }, run(CMD_BEATS_PER_MINUTE), 0},
        {"Randomize", nothing, run(CMD_RANDOMIZE), 1},
        {"Expand Visible", [&] { setup().measureLength = 8; }, run(CMD_EXPAND_VISIBLE), 1},
        {"Expand Visible above 8", [&] { setup().measureLength = 9; }, run(CMD_EXPAND_VISIBLE), 0},
        {"Mute", nothing, run(CMD_MUTE), 1},
        {"Kill All Sound", nothing, run(CMD_KILL_ALL_SOUND), 0},
        {"a snapshot", nothing, [&] { commands.takeUndoSnapshot(); }, 1},
    };
    // `prepare` runs before `modified` is set, so what it does itself, such as the snapshot in the
    // Undo cases, does not count.
    for (const Case& c : cases) {
        for (int from : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", modified " << from);
            c.prepare();
            setup().modified = static_cast<std::uint8_t>(from);
            c.act();
            EXPECT_EQ(setup().modified, from == 1 ? 1 : c.modifies);
        }
    }
}

// These ids, together with 0 and an unknown id, make `execute` return false and leave the state
// and `modified` untouched.
TEST_F(EditCommandsTest, TheCommandsThatNeedTheWindowAreLeftToTheMenuBar) {
    for (int id : {CMD_COPY_MEASURE, CMD_PASTE_MEASURE, CMD_PASTE_VISIBLE, CMD_CHANGE_COLOR,
                   CMD_ABOUT, 0, 12345}) {
        const UndoState before = state();
        EXPECT_FALSE(commands.execute(id)) << id;
        EXPECT_EQ(state(), before);
        EXPECT_EQ(setup().modified, 0);
    }
}

TEST_F(EditCommandsTest, SwitchesAndTheirPanelControls) {
    setup().polyphonic = 1;
    commands.execute(CMD_POLYPHONIC);
    EXPECT_EQ(setup().polyphonic, 0);
    commands.execute(CMD_POLYPHONIC);
    EXPECT_EQ(setup().polyphonic, 1);

    setup().mute = 0;
    commands.execute(CMD_MUTE);
    EXPECT_EQ(setup().mute, 1);
    EXPECT_EQ(panel.muted, 1);
    commands.execute(CMD_MUTE);
    EXPECT_EQ(setup().mute, 0);
    EXPECT_EQ(panel.muted, 0);

    setup().tempoUnit = 0;
    commands.execute(CMD_SAMPLES_PER_MEASURE);
    EXPECT_EQ(setup().tempoUnit, 1);
    EXPECT_EQ(panel.tempoUnit, 1);
    // -1 marks the dial, so the check shows that choosing the unit already in use leaves the panel
    // alone.
    panel.tempoUnit = -1;
    commands.execute(CMD_SAMPLES_PER_MEASURE);
    EXPECT_EQ(panel.tempoUnit, -1);  // already the unit: the dial is not touched
    commands.execute(CMD_BEATS_PER_MINUTE);
    EXPECT_EQ(setup().tempoUnit, 0);
    EXPECT_EQ(panel.tempoUnit, 0);
}

// Toggling the high-resolution timer stops playback. The callback receives each new setting in
// order: off, then on.
TEST_F(EditCommandsTest, TheTimerSettingStopsPlaybackAndIsKept) {
    std::vector<bool> saved;
    commands.onTimerSettingChanged([&](bool on) { saved.push_back(on); });
    setup().useHighResTimer = 1;
    e.engine.startPlayback();
    commands.execute(CMD_USE_HIRES_TIMER);
    EXPECT_FALSE(e.engine.isPlaying());
    EXPECT_EQ(setup().useHighResTimer, 0);
    commands.execute(CMD_USE_HIRES_TIMER);
    EXPECT_EQ(setup().useHighResTimer, 1);
    EXPECT_EQ(saved, (std::vector<bool>{false, true}));
}

TEST_F(EditCommandsTest, KillAllSoundIsTheEnginesAllNotesOffOnEveryChannel) {
    const UndoState before = state();
    commands.execute(CMD_KILL_ALL_SOUND);
    std::vector<std::vector<int>> expected;
    for (int c = 0; c < 16; ++c) {
        // Each of the 16 channels gets a Control Change (0xB0 plus the channel) with controller
        // 123, All Notes Off, and value 0. Nothing else is sent, and the setup stays unchanged.
        expected.push_back({0xB0 + c, 123, 0});
    }
    EXPECT_EQ(e.sent(), expected);
    EXPECT_EQ(state(), before);
}

// With more than 8 samples shown, Expand Visible does nothing, not even a snapshot, so
// `undoMeasureIndex` stays -1.
TEST_F(EditCommandsTest, ExpandAboveEightSamplesTakesNoSnapshotAndChangesNothing) {
    setup().measureLength = 12;
    const UndoState before = state();
    commands.execute(CMD_EXPAND_VISIBLE);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(setup().measureLength, 12);
    EXPECT_EQ(setup().undoMeasureIndex, -1);

    // At 8 it expands, and Undo gives the samples back (the length stays: it follows the
    // window, not the snapshot).
    setup().measureLength = 8;
    commands.execute(CMD_EXPAND_VISIBLE);
    EXPECT_EQ(setup().measureLength, 16);
    EXPECT_EQ(edited().samples[1].on, 0);
    // Undo restoring `before` shows that the expand took a snapshot first.
    commands.execute(CMD_UNDO);
    EXPECT_EQ(state(), before);
}

// At 25 ms a step, 100 ms allows about 4 steps, so 6 is the upper bound. At 2.5 ms the next 100 ms
// allows about 40. At least 30 means the new tempo took effect at the next step.
TEST_F(EditCommandsTest, ANewTempoWhilePlayingAppliesFromTheNextStep) {
    editor.setTempo(600);  // 25 ms a step
    e.engine.startPlayback();
    e.runMs(100);
    const auto slow = e.engine.stepsPlayed();
    editor.setTempo(6000);  // 2.5 ms a step
    e.runMs(100);
    const auto fast = e.engine.stepsPlayed() - slow;
    EXPECT_LE(slow, 6u);
    EXPECT_GE(fast, 30u);
    e.engine.stopPlayback();
}

}  // namespace
