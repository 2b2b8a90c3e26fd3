#pragma once

#include <cstdint>

#include "engine/tick_source.h"
#include "platform/core/clock.h"
#include "platform/core/step_timer.h"
#include "platform/midi/midi_output.h"

// Keeps time for playback in real time. Where the port's device has a cycle of its own (a JACK
// port, the built-in synth), the steps are worked out inside that cycle, each at the exact frame
// of its due instant, and nothing of ours wakes up. Otherwise (the ALSA sequencer, an output that
// only records) a timer thread sleeps until `leadNs` before the next step is due and hands the
// step over then, stamped with its due instant, for the output to schedule; anything that moves
// the next step wakes it at once. All operations run on the window thread.
class RealTimeTickSource final : public TickSource, private platform::DeviceCycleClient {
public:
    static constexpr std::int64_t kDefaultLeadNs = 30'000'000;

    // The timer runs at `timerPriority`, or just below the output's audio threads if that is
    // lower.
    explicit RealTimeTickSource(platform::MidiOutput& midi, std::int64_t leadNs = kDefaultLeadNs,
                                int timerPriority = platform::kTimingThreadPriority);
    ~RealTimeTickSource() override;

    bool start(std::uint32_t periodMs, std::function<void()> tick, StepDriven* steps) override;
    void stop() override;
    void reschedule() override;
    void portChanged() override;

    // Whether the steps currently run in the device's cycle (false: on the timer, or stopped).
    bool inDeviceCycle() const { return attached_ != platform::kNoMidiOutHandle; }

private:
    void renderCycle(std::int64_t untilNs, platform::CycleWriter& out) override;
    void attach();
    void detach();

    platform::MidiOutput& midi_;
    const std::int64_t leadNs_;
    const int timerPriority_;
    StepDriven* steps_ = nullptr;
    bool running_ = false;
    platform::MidiOutHandle attached_ = platform::kNoMidiOutHandle;
    platform::StepTimer timer_;
};
