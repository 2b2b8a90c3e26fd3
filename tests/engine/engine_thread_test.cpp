// Playing on the timer thread while the window thread edits, retimes and jumps.
#include <gtest/gtest.h>

#include "engine_fixture.h"

TEST(EngineThreads, EditingWhilePlaying) {
    CSetupDoc setup;
    class CountingHost : public SilentEngineHost {
    public:
        int posts = 0;
        void post(int, std::intptr_t, std::intptr_t) override { ++posts; }
        void setStatusText(const std::string&) override { ++posts; }
    } host;
    RealTimePlayer player(setup, &host);
    CPlayEngine& engine = player.engine();
    setup.tempoBpm = 3000;  // a step every 5 ms

    player.playWhile(std::chrono::milliseconds(400), [&](int i) {
        CSample& s = setup.measures[i % 8].samples[i % 16];
        // Between zero and four equal notes: i = 7 gives two notes of pitch 7, and every fifth
        // call leaves the sample empty.
        s.notes.assign(std::vector<std::int32_t>(i % 5, i % 24));
        s.setAttribute(ATTR_VELOCITY, i % 128);
        s.setAttribute(ATTR_DURATION, i % 18);
        s.setAttribute(ATTR_ON, i % 3);
        // At i = 0 all three branches run in the same call; later, i = 50 sets 2050 bpm before the
        // engine is told of it.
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
    });
    EXPECT_FALSE(engine.isPlaying());
    // Well below the count of steps 400 ms could hold at these tempos, leaving room for a late
    // playing thread.
    EXPECT_GE(engine.stepsPlayed(), 20u);
    // After stopping, no note is left held.
    EXPECT_TRUE(engine.heldNotes.empty());
}
