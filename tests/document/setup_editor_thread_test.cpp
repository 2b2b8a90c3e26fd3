// Editing the columns while the steps play on another thread: every write the window thread
// makes to a live sample must be one the playing thread may read meanwhile.
#include <gtest/gtest.h>

#include "document/setup_editor.h"
#include "engine_fixture.h"
#include "fake_panel.h"

TEST(SetupEditorThreads, GroupEditsWhilePlaying) {
    CSetupDoc setup;
    setup.tempoBpm = 3000;  // a step every 5 ms
    setup.measureLength = 16;
    RealTimePlayer player(setup);
    CPlayEngine& engine = player.engine();
    FakePanel panel;
    CSetupEditor editor;
    editor.attach(&panel, &setup, nullptr);

    player.playWhile(std::chrono::milliseconds(300), [&](int i) {
        const int column = i % 16;
        panel.shift = i % 3 == 0;
        panel.alt = i % 5 == 0;
        panel.columns[column].notes = {i % 24, i % 24 + 4, i % 24 + 7};
        editor.applyNoteEdit(column);
        const int code = (1 + i % 6) * 10;
        if (code != ATTR_NOTE) {
            panel.SetAttributeValue(column, code, i % 128);
            editor.applyStripEdit(column, code);
        }
    });
    EXPECT_GE(engine.stepsPlayed(), 20u);
    EXPECT_TRUE(engine.heldNotes.empty());
}
