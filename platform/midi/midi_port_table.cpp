/*
 * Keeps a fixed array of slots, each holding one open device port, and maps handles onto them so
 * that sends from any thread reach a port without taking the control lock. open, reopen, close,
 * the cycle-client calls and the sharing calls take control_, while send, latencyNs and
 * deliveryStats only pin a slot through Use, and closing waits until every pinned use has left
 * before a port is destroyed. A handle encodes its slot index plus a growing serial, so a reused
 * slot gets a handle no earlier caller holds. The built-in synth can be lent to other copies
 * through a MidiRelay, which calls back into this table as its Host; the lent slot then outlives
 * this copy's own handle until its last borrower leaves.
 */
#include "platform/midi/midi_port_table.h"

#include <thread>

#include "platform/core/relay_record.h"
#include "platform/core/relay_socket.h"
#include "platform/core/runtime_dir.h"
#include "platform/midi/borrowed_port.h"
#include "platform/midi/midi_message.h"

namespace platform {

// Pins the slot of a handle for the length of one call, so that closing cannot destroy the port
// under it; it converts to false when the handle is none, closed or belongs to a later user of the
// slot.
class MidiPortTable::Use {
public:
    Use(MidiPortTable& table, MidiOutHandle handle) {
        if (handle == kNoMidiOutHandle) {
            return;
        }
        // Inverts newHandleLocked: serial s in slot i gives s * kSlots + i + 1, so subtracting one
        // and taking the remainder yields i again.
        slot_ = &table.slots_[(handle - 1) % kSlots];
        // Announce first, check second (both sequentially consistent): either close() sees us
        // inside and waits, or we see the slot emptied and leave. The relay comes in by a
        // handle of its own.
        slot_->inside.fetch_add(1);
        // relayHandle matches too, so messages from borrowers still reach a lent synth after this
        // copy closed its own handle.
        if (slot_->handle.load() != handle && slot_->relayHandle.load() != handle) {
            leave();
        }
    }
    ~Use() { leave(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return slot_ != nullptr; }
    Slot* operator->() const { return slot_; }

private:
    void leave() {
        if (slot_ != nullptr) {
            // Release ordering, so the port work done inside this use happens before a closer that
            // reads zero destroys the port.
            slot_->inside.fetch_sub(1, std::memory_order_release);
            slot_ = nullptr;
        }
    }
    Slot* slot_ = nullptr;
};

MidiPortTable::MidiPortTable(std::vector<std::unique_ptr<MidiBackend>> backends,
                             SynthOpener openSynth, ClockSource& clock, std::string shareFolder)
    : backends_(std::move(backends)),
      openSynth_(std::move(openSynth)),
      clock_(clock),
      shareFolder_(std::move(shareFolder)) {}

MidiPortTable::~MidiPortTable() {
    // The relay first, and without the lock, which its thread may be waiting for: once it has
    // stopped, every borrower has been hung up and nothing is played for them any more.
    if (relay_) {
        relay_->stop();
    }
    // Ports go before their backends (a JACK port needs its client) and before the relay,
    // which a borrowed port tells when it hangs up.
    std::lock_guard lock(control_);
    // Forgetting the lent slot first lets every slot, the lent one included, be released the same
    // way below.
    lent_ = nullptr;
    lentRelayHandle_.store(kNoMidiOutHandle);
    for (Slot& slot : slots_) {
        if (slot.port) {
            releaseLocked(slot);
        }
    }
}

MidiOutHandle MidiPortTable::newHandleLocked(const Slot& slot) {
    const auto index = static_cast<MidiOutHandle>(&slot - slots_.data());
    // nextSerial_ is only incremented, under control_; were kSlots 8, serial 3 in slot 2 would
    // give 3 * 8 + 2 + 1 = 27.
    return nextSerial_++ * kSlots + index + 1;
}

std::vector<std::string> MidiPortTable::deviceNames() {
    std::lock_guard lock(control_);
    // Rebuilt on every call; open() indexes this list, so its ids refer to the list returned last.
    // Once kMaxMidiDevices are listed, every remaining name is skipped.
    devices_.clear();
    for (const auto& backend : backends_) {
        for (std::string& name : backend->deviceNames()) {
            if (devices_.size() == kMaxMidiDevices) {
                break;
            }
            devices_.push_back({backend.get(), std::move(name)});
        }
    }
    std::vector<std::string> names;
    names.reserve(devices_.size());
    for (const Device& device : devices_) {
        names.push_back(device.name);
    }
    return names;
}

MidiOutHandle MidiPortTable::open(int deviceId) {
    std::lock_guard lock(control_);
    // The synth this copy still lends after closing it: taken back as it is.
    if (deviceId == kBuiltinSynthId && lent_ != nullptr &&
        lent_->handle.load() == kNoMidiOutHandle) {
        // A new handle for the same slot, so handles given out before closing stay dead; the
        // histogram restarts and the listener is told again under the new handle.
        const MidiOutHandle handle = newHandleLocked(*lent_);
        lent_->handOver.reset();
        lent_->handle.store(handle);
        lentReportHandle_ = handle;
        relay_->reportBorrowersSoon();
        return handle;
    }
    Slot* free = nullptr;
    std::size_t index = 0;
    for (; index < kSlots; ++index) {
        // A slot is free only when it holds no port; the lent slot keeps its port and so is never
        // taken here.
        if (!slots_[index].port) {
            free = &slots_[index];
            break;
        }
    }
    if (free == nullptr) {
        return kNoMidiOutHandle;
    }
    std::unique_ptr<MidiDevicePort> port;
    if (deviceId == kBuiltinSynthId) {
        if (openSynth_) {
            port = openSynth_();
        }
    } else if (deviceId >= 0 && static_cast<std::size_t>(deviceId) < devices_.size()) {
        const Device& device = devices_[static_cast<std::size_t>(deviceId)];
        port = device.backend->open(device.name);
    }
    // Unknown ids, a missing synth opener and a device that fails to open all end here without
    // touching the slot.
    if (!port) {
        return kNoMidiOutHandle;
    }
    const MidiOutHandle handle = newHandleLocked(*free);
    free->port = std::move(port);
    free->deviceId = deviceId;
    free->handOver.reset();
    // Stored last, once port, device and histogram are set, so a concurrent Use that matches this
    // handle finds the slot filled.
    free->handle.store(handle);
    return handle;
}

MidiOutHandle MidiPortTable::reopen(MidiOutHandle handle, int deviceId) {
    {
        std::lock_guard lock(control_);
        if (handle != kNoMidiOutHandle) {
            Slot& slot = slotOf(handle);
            // Same live handle and same device: only the connection is renewed. Otherwise the old
            // handle is closed and the lock dropped before open(), which takes control_ itself.
            if (slot.handle.load() == handle && slot.deviceId == deviceId) {
                slot.port->renew();
                return handle;
            }
            closeLocked(handle);
        }
    }
    return open(deviceId);
}

void MidiPortTable::close(MidiOutHandle handle) {
    std::lock_guard lock(control_);
    closeLocked(handle);
}

void MidiPortTable::closeLocked(MidiOutHandle handle) {
    if (handle == kNoMidiOutHandle) {
        return;
    }
    Slot& slot = slotOf(handle);
    MidiOutHandle expected = handle;
    // Only the caller that swaps the handle out goes on, so a second close or a stale handle does
    // nothing, and from here new uses fail their check.
    if (!slot.handle.compare_exchange_strong(expected, kNoMidiOutHandle)) {
        return;
    }
    // Waits out sends already pinned to the slot; send takes no lock, so they always leave.
    while (slot.inside.load() != 0) {
        std::this_thread::yield();
    }
    if (&slot == lent_) {
        if (borrowers_ > 0) {
            // It stays open for them; only this copy's part in it ends.
            slot.port->detachCycleClient();
            return;
        }
        // No copy borrows it any more: the slot stops being lent and is released like any other.
        lent_ = nullptr;
        lentRelayHandle_.store(kNoMidiOutHandle);
    }
    releaseLocked(slot);
}

void MidiPortTable::releaseLocked(Slot& slot) {
    // Clears the relay's handle as well, then waits again because relayed sends may still be
    // pinned through it; only then is the port destroyed.
    slot.handle.store(kNoMidiOutHandle);
    slot.relayHandle.store(kNoMidiOutHandle);
    while (slot.inside.load() != 0) {
        std::this_thread::yield();
    }
    slot.port.reset();
    slot.borrowedToken.clear();
}

void MidiPortTable::send(MidiOutHandle handle, std::uint32_t packed, std::int64_t stampNs) {
    const ShortMessageBytes message = shortMessageBytes(packed);
    if (message.length == 0) {
        return;
    }
    // Only the bytes that belong to the message travel on.
    std::uint32_t clean = message.bytes[0];
    for (int i = 1; i < message.length; ++i) {
        clean |= static_cast<std::uint32_t>(message.bytes[static_cast<std::size_t>(i)]) << (8 * i);
    }
    const bool stamped = stampNs != 0;
    // Read once before pinning and passed to the port, so the port need not read the clock again.
    const std::int64_t now = clock_.monotonicNs();
    if (!stamped) {
        stampNs = now;
    }
    Use use(*this, handle);
    if (!use) {
        return;
    }
    if (stamped) {
        // Only real stamps feed the histogram: a message stamped 1 ms before now records 1'000'000
        // ns, which falls in bin 20.
        use->handOver.record(now - stampNs);
    }
    use->port->send(clean, stampNs, now);
}

std::int64_t MidiPortTable::latencyNs(MidiOutHandle handle) {
    Use use(*this, handle);
    return use ? use->port->latencyNs() : 0;
}

MidiDeliveryStats MidiPortTable::deliveryStats(MidiOutHandle handle) {
    MidiDeliveryStats stats;
    Use use(*this, handle);
    if (!use) {
        return stats;
    }
    const HandOverHistogram& handOver = use->handOver;
    stats.stamped = handOver.count();
    stats.handOverP50Ns = handOver.percentileNs(50);
    stats.handOverP99Ns = handOver.percentileNs(99);
    stats.handOverP999Ns = handOver.percentileNs(99.9);
    stats.handOverMaxNs = handOver.maxNs();
    stats.device = use->port->deviceCounts();
    return stats;
}

bool MidiPortTable::attachCycleClient(MidiOutHandle handle, DeviceCycleClient* client) {
    std::lock_guard lock(control_);
    // Under control_ as well, so attaching and detaching never interleave with open, close, reopen
    // or each other.
    Use use(*this, handle);
    return use && use->port->attachCycleClient(client);
}

void MidiPortTable::detachCycleClient(MidiOutHandle handle) {
    std::lock_guard lock(control_);
    Use use(*this, handle);
    if (use) {
        use->port->detachCycleClient();
    }
}

int MidiPortTable::audioThreadPriority() {
    std::lock_guard lock(control_);
    int lowest = -1;
    for (const auto& backend : backends_) {
        const int priority = backend->realtimePriority();
        // Backends that report -1 are skipped; with 70 and 80 the result is 70.
        if (priority >= 0 && (lowest < 0 || priority < lowest)) {
            lowest = priority;
        }
    }
    return lowest;
}

std::string MidiPortTable::shareToken(MidiOutHandle handle) {
    std::lock_guard lock(control_);
    if (handle == kNoMidiOutHandle) {
        return {};
    }
    Slot& slot = slotOf(handle);
    if (slot.handle.load() != handle) {
        return {};
    }
    // A borrowed handle passes on the relay it came from, so yet another copy can borrow through
    // it.
    if (!slot.borrowedToken.empty()) {
        return slot.borrowedToken;
    }
    // Only the synth is held by one copy at a time; every copy opens the other devices itself.
    if (slot.deviceId != kBuiltinSynthId || (lent_ != nullptr && lent_ != &slot)) {
        return {};
    }
    MidiRelay* relay = relayLocked();
    const std::string token = relay != nullptr ? relay->listen() : std::string{};
    if (token.empty()) {
        return {};
    }
    // The first token makes this slot the lent one: the relay sends through a fresh handle of the
    // same slot, while borrowersChanged reports the caller's handle.
    if (lent_ == nullptr) {
        const MidiOutHandle relayHandle = newHandleLocked(slot);
        slot.relayHandle.store(relayHandle);
        lentRelayHandle_.store(relayHandle);
        lent_ = &slot;
        lentReportHandle_ = handle;
        borrowers_ = 0;
    }
    return token;
}

MidiOutHandle MidiPortTable::borrow(const std::string& token) {
    std::string folder;
    {
        std::lock_guard lock(control_);
        // Fails early on a malformed token or when this copy cannot run a relay, which the
        // borrowed port and its watching need.
        if (!isRelayToken(token) || relayLocked() == nullptr) {
            return kNoMidiOutHandle;
        }
        folder = shareFolder_;
    }
    // Without the lock: the relay named may be this copy's own, whose thread needs it to
    // answer.
    std::int64_t latency = 0;
    const int fd = connectRelay(folder, token, latency, kHelloTimeoutMs);
    if (fd < 0) {
        return kNoMidiOutHandle;
    }
    auto link = std::make_shared<MidiRelay::Link>(fd, latency);

    std::lock_guard lock(control_);
    for (Slot& slot : slots_) {
        if (slot.port) {
            continue;
        }
        const MidiOutHandle handle = newHandleLocked(slot);
        // The link learns its handle before the relay watches it, so a lost lender is reported
        // under the handle the caller receives.
        link->handle = handle;
        slot.port = std::make_unique<BorrowedPort>(link, *relay_);
        slot.deviceId = kBuiltinSynthId;
        slot.borrowedToken = token;
        slot.handOver.reset();
        slot.handle.store(handle);
        relay_->watch(std::move(link));
        return handle;
    }
    return kNoMidiOutHandle;
}

void MidiPortTable::setShareListener(ShareListener* listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = listener;
}

MidiRelay* MidiPortTable::relayLocked() {
    if (!relay_) {
        std::string folder = shareFolder_;
        if (folder.empty()) {
            folder = userRuntimeDir().value_or("");
        }
        if (folder.empty() || !ensurePrivateDir(folder)) {
            return nullptr;
        }
        shareFolder_ = folder;
        // Created once and kept; the resolved folder is written back so borrow() connects in the
        // same folder. start() runs on every call and decides whether the relay can be used.
        relay_ = std::make_unique<MidiRelay>(static_cast<MidiRelay::Host&>(*this), folder);
    }
    return relay_->start() ? relay_.get() : nullptr;
}

// Called by the relay when a borrower connects; gives it the lent device's latency, or nothing
// when no slot is lent. The listener is told only after control_ is released.
std::optional<std::int64_t> MidiPortTable::borrowerJoined() {
    MidiOutHandle handle = kNoMidiOutHandle;
    int borrowers = 0;
    std::int64_t latency = 0;
    {
        std::lock_guard lock(control_);
        if (lent_ == nullptr) {
            return std::nullopt;
        }
        borrowers = ++borrowers_;
        handle = lentReportHandle_;
        latency = lent_->port->latencyNs();
    }
    tellBorrowers(handle, borrowers);
    return latency;
}

void MidiPortTable::borrowerLeft() {
    MidiOutHandle handle = kNoMidiOutHandle;
    int borrowers = 0;
    {
        std::lock_guard lock(control_);
        if (lent_ == nullptr) {
            return;
        }
        borrowers = --borrowers_;
        handle = lentReportHandle_;
        if (borrowers == 0 && lent_->handle.load() == kNoMidiOutHandle) {
            // This copy closed it long ago; the last borrower has gone, and with the device
            // goes its lock, so that another copy can take it.
            Slot& slot = *lent_;
            lent_ = nullptr;
            lentRelayHandle_.store(kNoMidiOutHandle);
            releaseLocked(slot);
        }
    }
    tellBorrowers(handle, borrowers);
}

// Plays a borrower's message through the relay's handle, so it reaches the synth even after this
// copy closed it; with nothing lent that handle is kNoMidiOutHandle and send() ignores it.
void MidiPortTable::playRelayed(std::uint32_t packed, std::int64_t stampNs) {
    // "Now" stays "now", so that it is not counted as a stamp of its own.
    send(lentRelayHandle_.load(), packed,
         stampNs == 0 ? 0 : limitRelayedStamp(stampNs, clock_.monotonicNs()));
}

std::int64_t MidiPortTable::lentLatencyNs() {
    return latencyNs(lentRelayHandle_.load());
}

// Holds listenerMutex_ only, so setShareListener cannot swap the listener during the call.
void MidiPortTable::lenderLost(MidiOutHandle handle) {
    std::lock_guard lock(listenerMutex_);
    if (listener_ != nullptr) {
        listener_->borrowedPortLost(handle);
    }
}

void MidiPortTable::reportBorrowers() {
    MidiOutHandle handle = kNoMidiOutHandle;
    int borrowers = 0;
    {
        std::lock_guard lock(control_);
        if (lent_ == nullptr) {
            return;
        }
        handle = lentReportHandle_;
        borrowers = borrowers_;
    }
    tellBorrowers(handle, borrowers);
}

// Every caller shown calls this after releasing control_, so the listener never runs while the
// table's control lock is held.
void MidiPortTable::tellBorrowers(MidiOutHandle handle, int borrowers) {
    std::lock_guard lock(listenerMutex_);
    if (listener_ != nullptr) {
        listener_->borrowersChanged(handle, borrowers);
    }
}

}  // namespace platform
