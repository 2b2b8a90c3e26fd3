// Playback in real time: the steps worked out in the output device's cycle, or on a step timer
// for an output that has no cycle.
#include "engine/real_time_ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine_fixture.h"
#include "fake_cycle_output.h"
#include "platform/core/clock.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWithCycle = 0;     // device 0 has a cycle of its own
constexpr int kWithoutCycle = 1;  // device 1 has none (an ALSA port, say)
constexpr std::int64_t kCycleNs = 1'333'333;

bool isNoteOn(std::uint32_t packed) {
    return (packed & 0xF0) == 0x90 && (packed >> 16) != 0;
}

class RealTime : public testing::Test {
protected:
    void SetUp() override {
        auto output = std::make_unique<FakeCycleOutput>(
            std::vector<std::string>{"with cycle", "without cycle"}, std::set<int>{kWithCycle},
            true);
        out_ = output.get();
        EngineKit::Options options;
        options.output = std::move(output);
        options.bus = &bus_;
        kit_ = EngineKit::make(setup_, host_, std::move(options));
        for (CMeasure& m : setup_.measures) {
            for (CSample& s : m.samples) {
                s = CSample{};
                s.notes.assign({0});
                s.duration = 1;
                s.program = -1;
            }
        }
        setup_.tempoBpm = 120;
    }
    void TearDown() override {
        if (engine().isPlaying()) {
            engine().stopPlayback();
        }
    }
    CPlayEngine& engine() { return kit_->engine(); }
    double nsPerMs() { return kit_->timer().nsPerClockMs(); }
    // Due instant of step n at `bpm` from `start`, as the time base works it out.
    std::int64_t due(std::int64_t start, int n, double bpm) {
        return start + std::llround(n * CPlayEngine::stepPeriod(bpm) * nsPerMs());
    }
    // Runs the device's cycles, each a window of kCycleNs, from `from` until `until`; returns
    // the end of the last window.
    std::int64_t runCycles(std::int64_t from, std::int64_t until) {
        std::int64_t t = from;
        while (t < until) {
            t += kCycleNs;
            out_->runCycle(t);
        }
        return t;
    }
    std::vector<FakeCycleOutput::Written> noteOns(
        const std::vector<FakeCycleOutput::Written>& all) {
        std::vector<FakeCycleOutput::Written> ons;
        for (const auto& w : all) {
            if (isNoteOn(w.packed)) {
                ons.push_back(w);
            }
        }
        return ons;
    }

    CSetupDoc setup_;
    RecordingHost host_;
    RecordingBus bus_;
    FakeCycleOutput* out_ = nullptr;
    std::unique_ptr<EngineKit> kit_;
};

TEST_F(RealTime, InTheDeviceCycleEveryStepIsPlayedOnceAtItsDueInstant) {
    engine().startPlayback();
    ASSERT_TRUE(kit_->realTimeTicks()->inDeviceCycle());
    const std::int64_t start = engine().lastStepStampNs();
    // The first step went out at once, through the port, before the cycle took over.
    ASSERT_EQ(noteOns(out_->sent()).size(), 1u);
    EXPECT_EQ(out_->sent().back().stampNs, start);

    std::vector<std::int64_t> windowEnds;
    for (std::int64_t t = start; t < start + 1'000'000'000;) {
        t += kCycleNs;
        out_->runCycle(t);
        windowEnds.push_back(t);
    }
    const auto ons = noteOns(out_->written());
    int dueInTime = 0;
    while (due(start, dueInTime + 1, 120) < windowEnds.back()) {
        ++dueInTime;
    }
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(dueInTime));
    for (std::size_t i = 0; i < ons.size(); ++i) {
        const std::int64_t wanted = due(start, static_cast<int>(i) + 1, 120);
        EXPECT_EQ(ons[i].stampNs, wanted) << i;
        // Played in the first cycle whose window reaches past its due instant.
        const std::uint64_t cycle = ons[i].cycle;
        EXPECT_LT(wanted, windowEnds[cycle]) << i;
        if (cycle > 0) {
            EXPECT_GE(wanted, windowEnds[cycle - 1]) << i;
        }
    }
    // Nothing more went through the port, and every step told the window its due instant.
    EXPECT_EQ(noteOns(out_->sent()).size(), 1u);
    engine().deliverPosts();
    std::vector<std::int64_t> shown;
    for (const Posted& p : host_.posted) {
        if (p.message == MSG_STEP_DONE) {
            shown.push_back(p.second);
        }
    }
    ASSERT_EQ(shown.size(), ons.size() + 1);
    EXPECT_EQ(shown.front(), start);
    EXPECT_EQ(shown.back(), ons.back().stampNs);
}

// Slower and faster: a cycle that found the next step beyond its window lets the cycles before
// that instant pass without asking, and a new tempo must end that at once.
TEST_F(RealTime, ANewTempoTakesOverFromTheNextStepInTheCycle) {
    for (const double bpm : {60.0, 240.0}) {
        SCOPED_TRACE(bpm);
        out_->clear();
        setup_.tempoBpm = 120;
        engine().startPlayback();
        const std::int64_t start = engine().lastStepStampNs();
        const int firstCycle = static_cast<int>(out_->cycles());
        const std::int64_t t = runCycles(start, due(start, 3, 120) + 1);  // steps 1 to 3
        setup_.tempoBpm = bpm;
        engine().tempoChanged();
        runCycles(t, start + 2'000'000'000);
        engine().stopPlayback();
        const auto ons = noteOns(out_->written());
        ASSERT_GE(ons.size(), 5u);
        const std::int64_t third = due(start, 3, 120);
        EXPECT_EQ(ons[2].stampNs, third);
        // One new period after step 3 was due, then whole new periods from there. (The time
        // base adds the periods in another order than this test, so the last nanosecond may
        // differ.)
        EXPECT_NEAR(ons[3].stampNs, due(third, 1, bpm), 1);
        EXPECT_NEAR(ons[4].stampNs, due(ons[3].stampNs, 1, bpm), 1);
        // Each played in the first cycle whose window reaches past it.
        for (std::size_t i = 2; i < 5; ++i) {
            EXPECT_EQ(static_cast<int>(ons[i].cycle) - firstCycle,
                      (ons[i].stampNs - start) / kCycleNs)
                << i;
        }
    }
}

// The port decides who keeps time: a device with a cycle of its own, or the step timer; a
// change of port while playing moves the steps along, and stop takes them back.
TEST_F(RealTime, TheStepsFollowThePort) {
    struct Case {
        int device;
        bool inCycle;
    };
    const Case cases[] = {{kWithoutCycle, false},
                          {kWithCycle, true},
                          {platform::kBuiltinSynthId, true},
                          {PORT_NOT_FOUND_ID, false}};
    engine().startPlayback();
    for (const Case& c : cases) {
        engine().releasePort();
        setup_.midiOut.deviceId = c.device;
        engine().openPort();
        EXPECT_EQ(kit_->realTimeTicks()->inDeviceCycle(), c.inCycle) << c.device;
        EXPECT_EQ(out_->attached(), c.inCycle) << c.device;
    }
    engine().releasePort();
    setup_.midiOut.deviceId = kWithCycle;
    engine().openPort();
    engine().stopPlayback();
    EXPECT_FALSE(out_->attached());
    EXPECT_FALSE(kit_->realTimeTicks()->inDeviceCycle());
    // While stopped a new port takes nothing over.
    const int attaches = out_->attaches();
    engine().releasePort();
    engine().openPort();
    EXPECT_EQ(out_->attaches(), attaches);
}

// On an output without a cycle the timer sleeps until the next step; a tempo change that
// brings the next step forward wakes it at once. At half a beat a minute the next step would
// be 30 s away.
TEST_F(RealTime, ATempoChangeWakesTheStepTimer) {
    engine().releasePort();
    setup_.midiOut.deviceId = kWithoutCycle;
    engine().openPort();
    setup_.tempoBpm = 0.5;
    engine().startPlayback();
    ASSERT_FALSE(kit_->realTimeTicks()->inDeviceCycle());
    const std::int64_t start = engine().lastStepStampNs();
    std::this_thread::sleep_for(20ms);
    setup_.tempoBpm = 3000;
    engine().tempoChanged();
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (engine().stepsPlayed() < 4 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(1ms);
    }
    engine().stopPlayback();
    // Each step stamped with its due instant: one new period after the start, then whole ones.
    // (The stamps come with the steps' posts: on a machine that woke the timer very late the
    // steps start no notes, but they are played all the same.)
    engine().deliverPosts();
    std::vector<std::int64_t> stamps;
    for (const Posted& p : host_.posted) {
        if (p.message == MSG_STEP_DONE) {
            stamps.push_back(p.second);
        }
    }
    ASSERT_GE(stamps.size(), 4u);
    // (The time base adds the periods in another order than this test, so the last nanosecond
    // may differ.)
    EXPECT_NEAR(stamps[1], due(start, 1, 3000), 1);
    EXPECT_NEAR(stamps[2], due(stamps[1], 1, 3000), 1);
    EXPECT_NEAR(stamps[3], due(stamps[1], 2, 3000), 1);
}

// After a gap in the cycles (the port being changed, a stalled server), the steps that fell due
// long ago move the position on and end notes, but start none: they would sound all at once.
TEST_F(RealTime, StepsFoundLongAfterTheirMomentStartNoNotes) {
    engine().startPlayback();
    const std::int64_t start = engine().lastStepStampNs();
    std::int64_t t = runCycles(start, due(start, 2, 120) + 1);
    const std::uint64_t before = engine().stepsPlayed();
    out_->clear();
    t += 1'000'000'000;
    out_->runCycle(t);
    int dueInGap = 0;
    int fresh = 0;
    for (int n = 3; due(start, n, 120) < t; ++n) {
        ++dueInGap;
        fresh += t - due(start, n, 120) <= CPlayEngine::kStaleStepNs ? 1 : 0;
    }
    EXPECT_EQ(engine().stepsPlayed() - before, static_cast<std::uint64_t>(dueInGap));
    const auto ons = noteOns(out_->written());
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(fresh));
    for (const auto& on : ons) {
        EXPECT_LE(t - on.stampNs, CPlayEngine::kStaleStepNs);
    }
    // Every note started before the gap has ended (each step holds its note for one step).
    std::size_t offs = 0;
    for (const auto& w : out_->written()) {
        offs += (w.packed & 0xF0) == 0x90 && (w.packed >> 16) == 0 ? 1 : 0;
    }
    EXPECT_GE(offs, 1u);
    // Then the steps go on as before.
    out_->clear();
    const std::int64_t end = runCycles(t, t + 300'000'000);
    std::size_t after = 0;
    for (int n = 3; due(start, n, 120) < end; ++n) {
        after += due(start, n, 120) >= t ? 1 : 0;
    }
    EXPECT_EQ(noteOns(out_->written()).size(), after);
}

// A device thread runs cycles while the window thread edits, retimes, jumps and changes the
// port between a device with a cycle and one without.
TEST_F(RealTime, CyclesWhileTheWindowEdits) {
    setup_.tempoBpm = 3000;
    engine().startPlayback();
    std::atomic<bool> done{false};
    std::thread device([&] {
        while (!done.load()) {
            out_->runCycle(platform::monotonicNs());
            std::this_thread::sleep_for(1ms);
        }
    });
    // 300 ms, and on until 20 steps were played: a loaded machine may run the device late.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() < start + 300ms ||
                    (engine().stepsPlayed() < 20 && std::chrono::steady_clock::now() < start + 20s);
         ++i) {
        CSample& s = setup_.measures[i % 8].samples[i % 16];
        s.notes.assign(std::vector<std::int32_t>(i % 5, i % 24));
        s.setAttribute(ATTR_DURATION, i % 18);
        if (i % 40 == 0) {
            setup_.tempoBpm = 2000 + i % 2000;
            engine().tempoChanged();
        }
        if (i % 60 == 0) {
            engine().jumpPlayback(i % 8);
        }
        if (i % 90 == 0) {
            engine().releasePort();
            setup_.midiOut.deviceId = (i / 90) % 2 == 0 ? kWithoutCycle : kWithCycle;
            engine().openPort();
        }
        engine().deliverPosts();
        std::this_thread::sleep_for(200us);
    }
    engine().stopPlayback();
    done = true;
    device.join();
    EXPECT_GE(engine().stepsPlayed(), 20u);
    EXPECT_TRUE(engine().heldNotes.empty());
}

}  // namespace
