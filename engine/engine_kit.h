#pragma once

#include <memory>

#include "engine/engine_host.h"
#include "engine/hires_timer.h"
#include "engine/play_engine.h"
#include "engine/real_time_ticks.h"
#include "model/setup_doc.h"
#include "platform/core/manual_clock.h"
#include "platform/midi/midi_output.h"

// Everything one running copy plays with, built in the right order and wired up: the clock,
// the tick source, the MIDI output, the instance bus and the engine, for a given setup and
// window. The program, the command-line tool, the benchmarks and the tests all build their
// engine here.
class EngineKit {
public:
    enum class Time {
        real,       // the system's clocks; steps kept by the output's cycle or a step timer
        simulated,  // a clock that moves only when told, ticked by hand every millisecond
    };
    struct Options {
        Time time = Time::real;
        // The output to play to; none: the system's devices (JACK, ALSA, the built-in synth).
        std::unique_ptr<platform::MidiOutput> output;
        platform::SystemMidiOptions system;  // for the system's devices
        // The bus to the other copies; none: this copy alone.
        InstanceBus* bus = nullptr;
    };

    // Builds and wires up the engine (which lists the ports and opens the built-in synth).
    static std::unique_ptr<EngineKit> make(CSetupDoc& setup, EngineHost& host, Options options);
    ~EngineKit();

    CPlayEngine& engine() { return *engine_; }
    platform::MidiOutput& output() { return *output_; }
    CHiResTimer& timer() { return *timer_; }

    // Simulated time only (null otherwise): moves the clock on and ticks, one millisecond at a
    // time.
    platform::ManualClock* clock() { return clock_.get(); }
    void runMs(int ms);
    // Real time only (null otherwise).
    RealTimeTickSource* realTimeTicks() { return realTime_; }

private:
    EngineKit() = default;

    std::unique_ptr<platform::MidiOutput> output_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<TickSource> ticks_;
    ManualTickSource* manualTicks_ = nullptr;
    RealTimeTickSource* realTime_ = nullptr;
    std::unique_ptr<CHiResTimer> timer_;
    std::unique_ptr<InstanceBus> ownBus_;
    std::unique_ptr<CPlayEngine> engine_;
};
