#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/midi/hand_over_histogram.h"
#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_output.h"

namespace platform {

// The MIDI output service over a list of backends: the devices of the first backend come
// first, then those of the next, cut at kMaxMidiDevices. Device kBuiltinSynthId is whatever
// `openSynth` opens.
//
// Open ports live in a fixed table of slots. A handle names its slot and is never reused, so a
// stale handle never reaches another port. A send takes no lock: it announces itself in the
// slot, checks that the slot still holds its handle, and sends. close() empties the slot first
// and then waits for the senders already inside (a send is a few hundred nanoseconds) before it
// tears the port down, so no port is ever destroyed under a sender and a sender never waits for
// the window thread. Opening and closing (a server round trip, loading a soundfont) take a lock
// of their own that no sender touches.
class MidiPortTable final : public MidiOutput {
public:
    using SynthOpener = std::function<std::unique_ptr<MidiDevicePort>()>;
    // Ports open at once; an open beyond them fails.
    static constexpr std::size_t kSlots = 64;

    MidiPortTable(std::vector<std::unique_ptr<MidiBackend>> backends, SynthOpener openSynth,
                  ClockSource& clock = systemClock());
    ~MidiPortTable() override;

    std::vector<std::string> deviceNames() override;
    MidiOutHandle open(int deviceId) override;
    MidiOutHandle reopen(MidiOutHandle handle, int deviceId) override;
    void close(MidiOutHandle handle) override;
    void send(MidiOutHandle handle, std::uint32_t packed, std::int64_t stampNs) override;
    std::int64_t latencyNs(MidiOutHandle handle) override;
    MidiDeliveryStats deliveryStats(MidiOutHandle handle) override;
    bool attachCycleClient(MidiOutHandle handle, DeviceCycleClient* client) override;
    void detachCycleClient(MidiOutHandle handle) override;
    int audioThreadPriority() override;

private:
    struct Device {
        MidiBackend* backend;
        std::string name;
    };
    struct Slot {
        std::atomic<MidiOutHandle> handle{kNoMidiOutHandle};
        std::atomic<int> inside{0};  // senders and readers between their check and their use
        // Written only while the slot holds no handle and nobody is inside.
        std::unique_ptr<MidiDevicePort> port;
        int deviceId = 0;
        HandOverHistogram handOver;
    };
    // A port in use by the calling thread, or none: holds the slot's `inside` while it lives.
    class Use;

    void closeLocked(MidiOutHandle handle);  // control_ held

    std::vector<std::unique_ptr<MidiBackend>> backends_;
    SynthOpener openSynth_;
    ClockSource& clock_;

    std::mutex control_;  // the window thread's operations, one at a time
    std::vector<Device> devices_;
    MidiOutHandle nextSerial_ = 1;
    std::array<Slot, kSlots> slots_;
};

}  // namespace platform
