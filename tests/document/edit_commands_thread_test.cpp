// The menu commands while the steps play on another thread: every write they make to the
// playing measure and to the values a step reads must be one the playing thread may read
// meanwhile.
#include <gtest/gtest.h>

#include "document/edit_command_ids.h"
#include "document/edit_commands.h"
#include "document/setup_editor.h"
#include "engine_fixture.h"
#include "fake_panel.h"

// The callback's index picks one of twelve commands by i % 12, so every command runs again and
// again during the run, each time with arguments that vary with the round i / 12.
TEST(EditCommandsThreads, CommandsWhilePlaying) {
    CSetupDoc setup;
    setup.tempoBpm = 3000;  // a step every 5 ms
    RealTimePlayer player(setup);
    CPlayEngine& engine = player.engine();
    FakePanel panel;
    CSetupEditor editor;
    editor.attach(&panel, &setup, nullptr, &engine);
    EditCommands commands(setup, editor, engine, player.timer());

    CMeasure other;
    other.samples[3].notes.assign({0, 4, 7});
    const auto current = encodeMeasureClipboard(other, MeasureLayout::current);
    const auto older = encodeMeasureClipboard(other, MeasureLayout::older);

    // For example, i = 25 falls in case 1 and i / 12 % 2 is 2 % 2 = 0, so that round shifts left,
    // while i = 13 shifts right.
    player.playWhile(std::chrono::milliseconds(300), [&](int i) {
        switch (i % 12) {
            case 0:
                // Case 0 alternates its first argument between rounds: i = 24 passes 16 and i = 12
                // passes 5.
                commands.pasteMeasure(i % 24 == 0 ? 16 : 5, MeasureLayout::current, current);
                break;
            case 1:
                commands.execute(i / 12 % 2 == 0 ? CMD_SHIFT_LEFT : CMD_SHIFT_RIGHT);
                break;
            case 2:
                // The fitting width runs from 2 to 8 (i = 14 gives 2, i = 2 gives 4), so Expand
                // Visible works from a different set of visible columns each round.
                panel.fittingColumns = 2 + i % 7;
                editor.updateVisibleColumns();
                commands.execute(CMD_EXPAND_VISIBLE);
                break;
            case 3:
                commands.execute(CMD_UNDO);
                break;
            case 4:
                commands.execute(CMD_RANDOMIZE);
                break;
            case 5:
                // Tempo stays between 2000 and 3999; i = 5 sets 2005.
                editor.setTempo(2000 + i % 2000);
                break;
            case 6:
                // Volume stays in 0..100 and transpose in -12..11; i = 6 gives volume 6 and
                // transpose -6.
                editor.setVolume(i % 101);
                editor.setTranspose(i % 24 - 12);
                break;
            case 7:
                commands.execute(CMD_MUTE);
                commands.execute(CMD_POLYPHONIC);
                break;
            case 8:
                commands.pasteMeasure(16, MeasureLayout::older, older);
                break;
            case 9:
                commands.execute(CMD_UNDO);
                break;
            case 10:
                // Measure 1 becomes the edit measure one round in three (rounds 0, 3, 6, ...) and
                // measure 0 otherwise.
                editor.setEditMeasure(i / 12 % 3 == 0 ? 1 : 0);
                break;
            default:
                commands.copyMeasure();
                commands.execute(CMD_KILL_ALL_SOUND);
                break;
        }
    });
    // At 5 ms a step, 300 ms would allow about 60 steps, so 20 checks that the commands did not
    // stall playback.
    EXPECT_GE(engine.stepsPlayed(), 20u);
    EXPECT_TRUE(engine.heldNotes.empty());
}
