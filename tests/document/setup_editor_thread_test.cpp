// Editing the columns while the steps play on another thread: every write the window thread
// makes to a live sample must be one the playing thread may read meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "document/setup_editor.h"
#include "engine_fixture.h"
#include "fake_panel.h"

TEST(SetupEditorThreads, GroupEditsWhilePlaying) {
    CSetupDoc setup;
    setup.tempoBpm = 3000;  // a step every 5 ms
    setup.measureLength = 16;
    RecordingBus bus;
    class CountingHost : public SilentEngineHost {
    public:
        void post(int, std::intptr_t, std::intptr_t) override {}
    } host;
    EngineKit::Options options;
    options.output = std::make_unique<platform::RecordingMidiOutput>();
    options.bus = &bus;
    auto kit = EngineKit::make(setup, host, std::move(options));
    CPlayEngine& engine = kit->engine();
    FakePanel panel;
    CSetupEditor editor;
    editor.attach(&panel, &setup, nullptr);

    engine.startPlayback();
    // 300 ms, and on until 20 steps were played: a loaded machine may wake the timer late.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() < start + std::chrono::milliseconds(300) ||
                    (engine.stepsPlayed() < 20 &&
                     std::chrono::steady_clock::now() < start + std::chrono::seconds(20));
         ++i) {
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
        engine.deliverPosts();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    engine.stopPlayback();
    EXPECT_GE(engine.stepsPlayed(), 20u);
    EXPECT_TRUE(engine.heldNotes.empty());
}
