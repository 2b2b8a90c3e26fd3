#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/midi/hand_over_histogram.h"
#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_output.h"
#include "platform/midi/midi_relay.h"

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
//
// The built-in synth can be lent to other running copies through this table's relay
// (midi_relay.h), whose socket lives in `shareFolder` (empty: userRuntimeDir()). While lent, the
// synth's slot has a second handle, the relay's, through which the borrowers' messages take the
// same path as this copy's own; closing this copy's handle then leaves the synth open for them
// until the last one hangs up, and opening the synth again takes it back. A borrowed device is a
// port in a slot like any other (borrowed_port.h).
class MidiPortTable final : public MidiOutput, private MidiRelay::Host {
public:
    using SynthOpener = std::function<std::unique_ptr<MidiDevicePort>()>;
    // Ports open at once; an open beyond them fails.
    static constexpr std::size_t kSlots = 64;
    // How long borrow() waits for a lender's hello.
    static constexpr int kHelloTimeoutMs = 2000;

    MidiPortTable(std::vector<std::unique_ptr<MidiBackend>> backends, SynthOpener openSynth,
                  ClockSource& clock = systemClock(), std::string shareFolder = {});
    // Hangs up every borrower and every lender first.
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
    std::string shareToken(MidiOutHandle handle) override;
    MidiOutHandle borrow(const std::string& token) override;
    void setShareListener(ShareListener* listener) override;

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
        // While the device is lent: the handle the relay plays the borrowers' messages through.
        std::atomic<MidiOutHandle> relayHandle{kNoMidiOutHandle};
        // For a borrowed device: the token it was borrowed by. Written as `port` is.
        std::string borrowedToken;
    };
    // A port in use by the calling thread, or none: holds the slot's `inside` while it lives.
    class Use;

    void closeLocked(MidiOutHandle handle);  // control_ held
    // Empties the slot of every handle and destroys its port (control_ held).
    void releaseLocked(Slot& slot);
    Slot& slotOf(MidiOutHandle handle) { return slots_[(handle - 1) % kSlots]; }
    MidiOutHandle newHandleLocked(const Slot& slot);
    // The relay, started on first use; null when it cannot run (control_ held).
    MidiRelay* relayLocked();

    // MidiRelay::Host, on the relay's thread.
    std::optional<std::int64_t> borrowerJoined() override;
    void borrowerLeft() override;
    void playRelayed(std::uint32_t packed, std::int64_t stampNs) override;
    std::int64_t lentLatencyNs() override;
    void lenderLost(MidiOutHandle handle) override;
    void reportBorrowers() override;
    void tellBorrowers(MidiOutHandle handle, int borrowers);

    std::vector<std::unique_ptr<MidiBackend>> backends_;
    SynthOpener openSynth_;
    ClockSource& clock_;

    std::mutex control_;  // the window thread's operations, one at a time
    std::vector<Device> devices_;
    MidiOutHandle nextSerial_ = 1;
    std::array<Slot, kSlots> slots_;

    std::string shareFolder_;  // as given; resolved when the relay starts
    std::unique_ptr<MidiRelay> relay_;
    // The lent device, under control_: its slot, the handle the listener hears it by (this
    // copy's, or its last one if closed meanwhile) and how many borrowers joined.
    Slot* lent_ = nullptr;
    MidiOutHandle lentReportHandle_ = kNoMidiOutHandle;
    int borrowers_ = 0;
    // The relay handle of the lent device, read by the relay without the lock.
    std::atomic<MidiOutHandle> lentRelayHandle_{kNoMidiOutHandle};

    std::mutex listenerMutex_;  // held while the listener is called or replaced
    ShareListener* listener_ = nullptr;
};

}  // namespace platform
