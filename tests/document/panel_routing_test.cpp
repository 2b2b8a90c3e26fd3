// What the panel's controls do to the setup, by the id their events come back with.
#include <gtest/gtest.h>

#include "distinct_samples.h"
#include "document/control_ids.h"
#include "document/edit_commands.h"
#include "document/setup_editor.h"
#include "engine_fixture.h"
#include "fake_panel.h"

namespace {

// Returns the id of a control inside strip i's block of ids: the strip's base id plus the given
// offset.
constexpr int Column(int i, int offset) {
    return StripId(i) + offset;
}

class PanelRouting : public ::testing::Test {
protected:
    // `commands` is declared after `e` and `editor`, so both are already built when this
    // initializer passes them in.
    PanelRouting() : commands(e.setup, editor, e.engine, *e.timer) {}

    // Each measure is filled with distinct samples offset by 7 per measure, so measures can be
    // told apart. The commands object is registered to take undo snapshots, and measure 2 becomes
    // the edited one. The globals are pushed to the panel, and `modified` is then cleared so each
    // test starts from an unmodified setup.
    void SetUp() override {
        for (int m = 0; m < measureCount; ++m) {
            fillDistinct(setup().measures[m], 7 * m);
        }
        editor.attach(&panel, &e.setup, nullptr, &e.engine);
        editor.setUndoSnapshot(&commands);
        editor.setEditMeasure(2);
        editor.setTempo(setup().tempoBpm);
        editor.setVolume(setup().volume);
        editor.setTranspose(setup().transpose);
        editor.setMute(0);
        setup().modified = 0;
    }
    CSetupDoc& setup() { return e.setup; }
    // Reads through `editMeasure` on each call, so it follows a measure switch made during a test.
    CSample& sample(int i) { return setup().measures[setup().editMeasure].samples[i]; }

    SimulatedEngine e;
    FakePanel panel;
    CSetupEditor editor;
    EditCommands commands;
};

// A press on an editing control marks the setup modified and snapshots measure 2, the edited one.
// Menu buttons, the measure selector, measure buttons and id 0 do neither.
TEST_F(PanelRouting, APressTakesTheSnapshotExceptOnTheMenuAndMeasureButtons) {
    struct Case {
        int id;
        bool snapshot;
    };
    const Case cases[] = {
        {PLAY_BUTTON_ID, true},       {SOUND_BUTTON_ID, true},        {TEMPO_DIAL_ID + 1, true},
        {VOLUME_FADER_ID + 4, true},  {TRANSPOSE_FADER_ID + 2, true}, {Column(0, ATTR_ON), true},
        {Column(15, 64), true},       {FILE_MENU_BUTTON_ID, false},   {MIDI_MENU_BUTTON_ID, false},
        {MEASURE_SELECTOR_ID, false}, {MeasureButtonId(7), false},    {0, false},
    };
    for (const Case& c : cases) {
        // Both fields are reset before each press, so each case is judged on its own press.
        setup().modified = 0;
        setup().undoMeasureIndex = -1;
        editor.handlePress(c.id);
        EXPECT_EQ(setup().modified, c.snapshot ? 1 : 0) << c.id;
        EXPECT_EQ(setup().undoMeasureIndex, c.snapshot ? 2 : -1) << c.id;
    }
}

// The editor reads the new value from the panel's column. Each change is first reported to the
// panel as a part event carrying the strip and control id, and the value is then stored in the
// matching sample.
TEST_F(PanelRouting, AChangeOfAColumnPartReachesThePartThenTheSample) {
    panel.columns[1].pan = 90;
    editor.handleChange(Column(1, 54));
    panel.columns[3].notes = {5, 9};
    editor.handleChange(Column(3, 22));
    panel.columns[4].program = 12;
    editor.handleChange(Column(4, 31));
    EXPECT_EQ(panel.partEvents, (std::vector<std::pair<int, int>>{
                                    {1, Column(1, 54)}, {3, Column(3, 22)}, {4, Column(4, 31)}}));
    EXPECT_EQ(sample(1).pan, 90);
    EXPECT_EQ(sample(3).notes.values(), (std::vector<std::int32_t>{5, 9}));
    EXPECT_EQ(sample(4).program, 12);
    EXPECT_EQ(setup().modified, 1);
}

TEST_F(PanelRouting, TheMeasureButtonsSelectTheEditedMeasure) {
    // The edited measure's own button changes nothing.
    editor.handleChange(MeasureButtonId(2));
    EXPECT_EQ(setup().modified, 0);
    EXPECT_EQ(setup().editMeasure, 2);

    editor.handleChange(MeasureButtonId(5));
    EXPECT_EQ(setup().editMeasure, 5);
    EXPECT_EQ(panel.selectedMeasure, 5);
    // After the switch, the columns show measure 5's samples.
    EXPECT_TRUE(panel.Shows(0, setup().measures[5].samples[0]));
    EXPECT_EQ(setup().modified, 1);
}

TEST_F(PanelRouting, TheDialsAndButtonsSetTheGlobalValues) {
    struct Case {
        const char* what;
        std::function<void()> show;  // what the control shows after its event
        int id;
        std::function<bool()> check;
        int modified;
    };
    // Cases run in order and build on each other. "tempo unchanged" leaves the panel at the 140
    // set by the case before it, so the value does not change and `modified` stays 0.
    const Case cases[] = {
        {"tempo stepped", [&] { panel.tempo = 140; }, TEMPO_DIAL_ID + 1,
         [&] { return setup().tempoBpm == 140; }, 1},
        {"tempo unchanged", [] {}, TEMPO_DIAL_ID + 3, [&] { return setup().tempoBpm == 140; }, 0},
        {"volume", [&] { panel.volume = 33; }, VOLUME_FADER_ID + 4,
         [&] { return setup().volume == 33; }, 1},
        {"transpose", [&] { panel.transpose = -7; }, TRANSPOSE_FADER_ID + 1,
         [&] { return setup().transpose == -7; }, 1},
        {"muted", [&] { panel.muted = 1; }, SOUND_BUTTON_ID, [&] { return setup().mute == 1; }, 1},
        {"sound on", [&] { panel.muted = 0; }, SOUND_BUTTON_ID, [&] { return setup().mute == 0; },
         1},
    };
    for (const Case& c : cases) {
        setup().modified = 0;
        // This sets what the control shows before its event, because the editor takes the value
        // from the panel.
        c.show();
        editor.handleChange(c.id);
        EXPECT_TRUE(c.check()) << c.what;
        EXPECT_EQ(setup().modified, c.modified) << c.what;
    }
    // Only dial and fader events are recorded, including the one that changed nothing. The sound
    // button's events do not appear.
    EXPECT_EQ(panel.dialEvents, (std::vector<int>{TEMPO_DIAL_ID + 1, TEMPO_DIAL_ID + 3,
                                                  VOLUME_FADER_ID + 4, TRANSPOSE_FADER_ID + 1}));
}

TEST_F(PanelRouting, ThePlayButtonTogglesAndItsPressMarksTheSetup) {
    // The press marks the setup modified, and each change event then toggles playback.
    editor.handlePress(PLAY_BUTTON_ID);
    editor.handleChange(PLAY_BUTTON_ID);
    EXPECT_TRUE(e.engine.isPlaying());
    EXPECT_EQ(setup().modified, 1);
    editor.handleChange(PLAY_BUTTON_ID);
    EXPECT_FALSE(e.engine.isPlaying());
}

TEST_F(PanelRouting, TheMenuButtonsOpenTheirMenus) {
    for (int id : {FILE_MENU_BUTTON_ID, EDIT_MENU_BUTTON_ID, MIDI_MENU_BUTTON_ID}) {
        // A press followed by a change on a menu button opens that button's menu and leaves the
        // setup unmodified.
        editor.handlePress(id);
        editor.handleChange(id);
    }
    EXPECT_EQ(panel.menus,
              (std::vector<int>{FILE_MENU_BUTTON_ID, EDIT_MENU_BUTTON_ID, MIDI_MENU_BUTTON_ID}));
    EXPECT_EQ(setup().modified, 0);
}

// The press takes the undo snapshot before the first pan change, and the drag steps take no new
// snapshots. A single undo therefore restores the value from before the press.
TEST_F(PanelRouting, AWholeDragIsOneUndo) {
    const int before = sample(1).pan;
    editor.handlePress(Column(1, 54));
    for (int pan : {70, 80, 90, 95}) {
        panel.columns[1].pan = pan;
        editor.handleChange(Column(1, 54));  // each drag step, then the release
    }
    EXPECT_EQ(sample(1).pan, 95);
    commands.undo();
    EXPECT_EQ(sample(1).pan, before);
}

TEST_F(PanelRouting, TheRightButton) {
    struct Case {
        const char* what;
        int id;
        std::function<bool()> check;
        bool modified;
    };
    // Cases run in order against shared panel state. "the selector itself" passes only because the
    // selector adds no popup to the one left by the measure button.
    const Case cases[] = {
        {"measure popup", MeasureButtonId(3),
         [&] { return panel.popups == std::vector<int>{3} && setup().editMeasure == 2; }, false},
        {"the selector itself", MEASURE_SELECTOR_ID, [&] { return panel.popups.size() == 1; },
         false},
        {"volume back to 80", VOLUME_FADER_ID + 2,
         [&] { return setup().volume == 80 && panel.volume == 80; }, true},
        {"transpose back to 0", TRANSPOSE_FADER_ID,
         [&] { return setup().transpose == 0 && panel.transpose == 0; }, true},
        {"program menu", Column(6, 33), [&] { return panel.programMenus == std::vector<int>{6}; },
         false},
        {"pan back to the middle", Column(2, 54),
         [&] { return sample(2).pan == 64 && panel.columns[2].pan == 64; }, true},
        {"note field: nothing", Column(2, 21), [] { return true; }, false},
        {"velocity: nothing", Column(2, 41), [] { return true; }, false},
        {"play button: nothing", PLAY_BUTTON_ID, [&] { return !e.engine.isPlaying(); }, false},
    };
    // Values are moved away from their defaults and shown on the strips, so each reset is visible
    // both in the setup and on the panel.
    setup().volume = 20;
    setup().transpose = 9;
    sample(2).pan = 10;
    editor.refreshStrips(2);
    for (const Case& c : cases) {
        setup().modified = 0;
        editor.handleAltClick(c.id);
        EXPECT_TRUE(c.check()) << c.what;
        EXPECT_EQ(setup().modified, c.modified ? 1 : 0) << c.what;
    }
}

TEST_F(PanelRouting, PanBackToTheMiddleWithShiftMovesTheOthersOnlyWithAlt) {
    struct Case {
        bool alt;
        int otherPan;
    };
    // Without Alt, a Shift right-click centres only the clicked pan and the others stay at 30.
    // With Alt as well, every shown pan goes to 64.
    for (const Case c : {Case{false, 30}, Case{true, 64}}) {
        for (int i = 0; i < samplesPerMeasureMax; ++i) {
            sample(i).pan = 30;
        }
        sample(0).pan = 100;
        editor.refreshStrips(2);
        panel.shift = true;
        panel.alt = c.alt;
        editor.handleAltClick(Column(0, 54));
        EXPECT_EQ(sample(0).pan, 64);
        EXPECT_EQ(sample(5).pan, c.otherPan) << "alt " << c.alt;
        EXPECT_EQ(panel.columns[5].pan, c.otherPan) << "alt " << c.alt;
    }
}

}  // namespace
