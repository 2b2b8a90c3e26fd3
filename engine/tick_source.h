#pragma once

#include <cstdint>
#include <functional>

#include "platform/midi/device_cycle.h"
#include "platform/midi/midi_output.h"

// What a tick source drives in real time: the engine's step clock.
class StepDriven {
public:
    // Plays every step due before `untilNs` (CLOCK_MONOTONIC) and returns when the next one is
    // due, or 0 when not playing. The steps' messages go to `out` when given (a device's
    // cycle), else to the port. Called by one thread at a time.
    virtual std::int64_t playStepsDueBefore(std::int64_t untilNs, platform::CycleWriter* out) = 0;
    // The port the steps go to.
    virtual platform::MidiOutHandle stepPort() const = 0;

protected:
    ~StepDriven() = default;
};

// What drives the time base: calls made by hand when the clock runs in simulated time (tests,
// exporting a setup), or the output device's own cycle or a step timer in real time.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts driving the steps: on simulated time `tick` every `periodMs`; in real time the
    // source asks `steps` instead.
    virtual bool start(std::uint32_t periodMs, std::function<void()> tick, StepDriven* steps) = 0;
    // Returns once no step runs any more.
    virtual void stop() = 0;
    // The next step moved (a tempo change, a jump): a source that sleeps until the next step
    // looks again at once.
    virtual void reschedule() {}
    // The port changed while running: the steps follow it to its cycle, or to a timer.
    virtual void portChanged() {}
};

// Ticks only when fire() is called, on the caller's thread.
class ManualTickSource final : public TickSource {
public:
    bool start(std::uint32_t, std::function<void()> tick, StepDriven*) override {
        tick_ = std::move(tick);
        return true;
    }
    void stop() override { tick_ = nullptr; }
    bool running() const { return static_cast<bool>(tick_); }
    void fire() {
        if (tick_) {
            tick_();
        }
    }

private:
    std::function<void()> tick_;
};
