// Playing on the timer thread while the window thread edits, retimes and jumps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_fixture.h"

TEST(EngineThreads, EditingWhilePlaying) {
    CSetupDoc setup;
    RecordingBus bus;
    class CountingHost : public SilentEngineHost {
    public:
        int posts = 0;
        void post(int, std::intptr_t, std::intptr_t) override { ++posts; }
        void setStatusText(const std::string&) override { ++posts; }
    } host;
    EngineKit::Options options;
    options.output = std::make_unique<platform::RecordingMidiOutput>();
    options.bus = &bus;
    auto kit = EngineKit::make(setup, host, std::move(options));
    CPlayEngine& engine = kit->engine();
    setup.tempoBpm = 3000;  // a step every 5 ms

    engine.startPlayback();
    // 400 ms, and on until 20 steps were played: a loaded machine may wake the timer late.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() < start + std::chrono::milliseconds(400) ||
                    (engine.stepsPlayed() < 20 &&
                     std::chrono::steady_clock::now() < start + std::chrono::seconds(20));
         ++i) {
        CSample& s = setup.measures[i % 8].samples[i % 16];
        s.notes.assign(std::vector<std::int32_t>(i % 5, i % 24));
        s.setAttribute(ATTR_VELOCITY, i % 128);
        s.setAttribute(ATTR_DURATION, i % 18);
        s.setAttribute(ATTR_ON, i % 3);
        if (i % 50 == 0) {
            setup.tempoBpm = 2000 + i % 2000;
            engine.tempoChanged();
        }
        if (i % 70 == 0) {
            engine.jumpPlayback(i % 8);
        }
        if (i % 90 == 0) {
            engine.releasePort();
            engine.selectPort("MIDI Mapper");
        }
        engine.deliverPosts();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    engine.stopPlayback();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_GE(engine.stepsPlayed(), 20u);
    EXPECT_TRUE(engine.heldNotes.empty());
}
