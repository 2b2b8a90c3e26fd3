#include "platform/midi/midi_port_table.h"

#include <thread>

#include "platform/midi/midi_message.h"

namespace platform {

class MidiPortTable::Use {
public:
    Use(MidiPortTable& table, MidiOutHandle handle) {
        if (handle == kNoMidiOutHandle) {
            return;
        }
        slot_ = &table.slots_[(handle - 1) % kSlots];
        // Announce first, check second (both sequentially consistent): either close() sees us
        // inside and waits, or we see the slot emptied and leave.
        slot_->inside.fetch_add(1);
        if (slot_->handle.load() != handle) {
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
            slot_->inside.fetch_sub(1, std::memory_order_release);
            slot_ = nullptr;
        }
    }
    Slot* slot_ = nullptr;
};

MidiPortTable::MidiPortTable(std::vector<std::unique_ptr<MidiBackend>> backends,
                             SynthOpener openSynth, ClockSource& clock)
    : backends_(std::move(backends)), openSynth_(std::move(openSynth)), clock_(clock) {}

MidiPortTable::~MidiPortTable() {
    // Ports go before their backends (a JACK port needs its client).
    std::lock_guard lock(control_);
    for (Slot& slot : slots_) {
        closeLocked(slot.handle.load());
    }
}

std::vector<std::string> MidiPortTable::deviceNames() {
    std::lock_guard lock(control_);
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
    Slot* free = nullptr;
    std::size_t index = 0;
    for (; index < kSlots; ++index) {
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
    if (!port) {
        return kNoMidiOutHandle;
    }
    const MidiOutHandle handle = nextSerial_++ * kSlots + index + 1;
    free->port = std::move(port);
    free->deviceId = deviceId;
    free->handOver.reset();
    free->handle.store(handle);
    return handle;
}

MidiOutHandle MidiPortTable::reopen(MidiOutHandle handle, int deviceId) {
    {
        std::lock_guard lock(control_);
        if (handle != kNoMidiOutHandle) {
            Slot& slot = slots_[(handle - 1) % kSlots];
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
    Slot& slot = slots_[(handle - 1) % kSlots];
    MidiOutHandle expected = handle;
    if (!slot.handle.compare_exchange_strong(expected, kNoMidiOutHandle)) {
        return;
    }
    while (slot.inside.load() != 0) {
        std::this_thread::yield();
    }
    slot.port.reset();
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
    const std::int64_t now = clock_.monotonicNs();
    if (!stamped) {
        stampNs = now;
    }
    Use use(*this, handle);
    if (!use) {
        return;
    }
    if (stamped) {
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
        if (priority >= 0 && (lowest < 0 || priority < lowest)) {
            lowest = priority;
        }
    }
    return lowest;
}

}  // namespace platform
