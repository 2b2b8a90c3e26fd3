/*
 * Builds one engine with its parts in dependency order: output, then tick source and timer, then
 * bus, and the engine last, which is then wired up. Simulated time gets a manual clock and tick
 * source that runMs drives; real time ticks from the output. The kit owns every part it makes; a
 * bus passed in stays the caller's.
 */
#include "engine/engine_kit.h"

std::unique_ptr<EngineKit> EngineKit::make(CSetupDoc& setup, EngineHost& host, Options options) {
    std::unique_ptr<EngineKit> kit(new EngineKit);
    kit->output_ =
        options.output ? std::move(options.output) : platform::makeSystemMidiOutput(options.system);
    if (options.time == Time::simulated) {
        kit->clock_ = std::make_unique<platform::ManualClock>();
        auto ticks = std::make_unique<ManualTickSource>();
        kit->manualTicks_ = ticks.get();
        kit->ticks_ = std::move(ticks);
        // The simulated timer calibrates against the manual clock, so the clock must exist first.
        kit->timer_ = makeSimulatedTimer(*kit->clock_, *kit->ticks_);
    } else {
        auto ticks = std::make_unique<RealTimeTickSource>(*kit->output_);
        kit->realTime_ = ticks.get();
        kit->ticks_ = std::move(ticks);
        kit->timer_ = std::make_unique<CHiResTimer>(platform::systemClock(), *kit->ticks_);
    }
    InstanceBus* bus = options.bus;
    if (bus == nullptr) {
        kit->ownBus_ = std::make_unique<LoneInstanceBus>(host);
        bus = kit->ownBus_.get();
    }
    kit->engine_ = std::make_unique<CPlayEngine>(setup, host, *bus, *kit->output_, *kit->timer_);
    kit->engine_->wireUp();
    return kit;
}

EngineKit::~EngineKit() {
    // The steps stop before anything they use goes; the port is the caller's to release.
    if (engine_) {
        engine_->stopTimeBase();
    }
}

void EngineKit::runMs(int ms) {
    // A real-time kit has no manual clock, so runMs does nothing there.
    if (clock_ == nullptr) {
        return;
    }
    // Each millisecond moves the clock on and then fires one tick, so runMs(3) gives three ticks,
    // each 1 ms later than the last.
    for (int i = 0; i < ms; ++i) {
        clock_->advanceMs(1);
        manualTicks_->fire();
    }
}
