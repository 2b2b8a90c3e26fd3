#pragma once

#include <atomic>
#include <cstdint>

// A device that has a cycle of its own (a JACK client's process callback, the built-in synth's
// render callback) can let a client work out, once per cycle, what that cycle plays: the step
// clock then runs on the device's clock and every message lands at the exact frame of its
// stamp, with no thread of ours waking up to hand it over.
namespace platform {

// Takes the messages of one cycle, in the order they are to sound.
class CycleWriter {
public:
    // stampNs: the CLOCK_MONOTONIC instant the message belongs to, as for MidiOutput::send; the
    // device adds its latency as it does for every other message. One before the cycle's window
    // goes at its first free frame (counted as late).
    virtual void write(std::uint32_t packed, std::int64_t stampNs) = 0;

protected:
    ~CycleWriter() = default;
};

class DeviceCycleClient {
public:
    // On the device's real-time thread, once per cycle: write every message whose stamp lies
    // before `untilNs` (the end of the window this cycle's frames cover, less the device's
    // latency). Must not allocate, make system calls or wait for a lock.
    virtual void renderCycle(std::int64_t untilNs, CycleWriter& out) = 0;

    // Whether a cycle whose window ends at `untilNs` must call renderCycle. Most cycles play
    // nothing, and this one load keeps them from touching the client's code and data, which by
    // then have left the caches.
    bool needsCycle(std::int64_t untilNs) const {
        return untilNs > nothingBeforeNs_.load(std::memory_order_acquire);
    }

protected:
    ~DeviceCycleClient() = default;

    // Set by the client: it has nothing to write before this instant (0: ask every cycle).
    std::atomic<std::int64_t> nothingBeforeNs_{0};
};

}  // namespace platform
