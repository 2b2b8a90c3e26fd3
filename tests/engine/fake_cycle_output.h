#pragma once

// An output whose devices may have a cycle of their own, run by hand (or by a thread of the
// test) instead of by an audio server: what the engine writes in each cycle is kept in fixed
// room, so that a cycle allocates nothing and takes no lock of the output's.

#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/midi/midi_output.h"

class FakeCycleOutput final : public platform::MidiOutput {
public:
    struct Written {
        std::uint32_t packed = 0;
        std::int64_t stampNs = 0;
        std::uint64_t cycle = 0;  // the cycle that wrote it
    };
    static constexpr std::size_t kRoom = 1 << 16;

    // Devices named here have a cycle; the others (and the built-in synth, id -1, unless
    // `synthHasCycle`) do not.
    FakeCycleOutput(std::vector<std::string> devices, std::set<int> withCycle, bool synthHasCycle)
        : devices_(std::move(devices)), withCycle_(std::move(withCycle)) {
        if (synthHasCycle) {
            withCycle_.insert(platform::kBuiltinSynthId);
        }
    }

    std::vector<std::string> deviceNames() override { return devices_; }
    platform::MidiOutHandle open(int deviceId) override {
        const platform::MidiOutHandle handle = nextHandle_++;
        deviceOf_[handle % kHandles] = deviceId;
        return handle;
    }
    platform::MidiOutHandle reopen(platform::MidiOutHandle handle, int) override { return handle; }
    void close(platform::MidiOutHandle handle) override {
        if (attachedHandle_ == handle) {
            detachCycleClient(handle);
        }
    }
    void send(platform::MidiOutHandle, std::uint32_t packed, std::int64_t stampNs) override {
        const std::size_t at = sentCount_.fetch_add(1);
        if (at < kRoom) {
            sent_[at] = {packed, stampNs, 0};
        }
    }
    bool attachCycleClient(platform::MidiOutHandle handle,
                           platform::DeviceCycleClient* client) override {
        if (withCycle_.count(deviceOf_[handle % kHandles]) == 0) {
            return false;
        }
        attachedHandle_ = handle;
        client_.store(client);
        ++attaches_;
        return true;
    }
    void detachCycleClient(platform::MidiOutHandle) override {
        client_.store(nullptr);
        while (inCycle_.load() != 0) {
        }
        attachedHandle_ = platform::kNoMidiOutHandle;
    }

    // One cycle of the device: the client writes what is due before `untilNs`. Returns
    // whether a client was attached.
    bool runCycle(std::int64_t untilNs) {
        inCycle_.fetch_add(1);
        platform::DeviceCycleClient* client = client_.load();
        if (client != nullptr && client->needsCycle(untilNs)) {
            client->renderCycle(untilNs, writer_);
        }
        cycles_.fetch_add(1);
        inCycle_.fetch_sub(1);
        return client != nullptr;
    }

    bool attached() const { return client_.load() != nullptr; }
    std::uint64_t cycles() const { return cycles_.load(); }
    int attaches() const { return attaches_; }
    // What the cycles wrote and what was sent outside them, in order. Read while no cycle runs.
    std::vector<Written> written() const {
        return {written_.begin(), written_.begin() + static_cast<long>(writtenCount())};
    }
    std::vector<Written> sent() const {
        const std::size_t n = std::min(sentCount_.load(), kRoom);
        return {sent_.begin(), sent_.begin() + static_cast<long>(n)};
    }
    void clear() {
        writer_.count = 0;
        sentCount_ = 0;
    }

private:
    static constexpr std::size_t kHandles = 256;
    std::size_t writtenCount() const { return std::min(writer_.count, kRoom); }

    struct Writer final : platform::CycleWriter {
        FakeCycleOutput* owner;
        std::size_t count = 0;
        explicit Writer(FakeCycleOutput* o) : owner(o) {}
        void write(std::uint32_t packed, std::int64_t stampNs) override {
            if (count < kRoom) {
                owner->written_[count] = {packed, stampNs, owner->cycles_.load()};
            }
            ++count;
        }
    };

    std::vector<std::string> devices_;
    std::set<int> withCycle_;
    std::array<int, kHandles> deviceOf_{};
    platform::MidiOutHandle nextHandle_ = 1;
    std::atomic<platform::DeviceCycleClient*> client_{nullptr};
    std::atomic<int> inCycle_{0};
    std::atomic<std::uint64_t> cycles_{0};
    platform::MidiOutHandle attachedHandle_ = platform::kNoMidiOutHandle;
    int attaches_ = 0;
    Writer writer_{this};
    std::array<Written, kRoom> written_{};
    std::array<Written, kRoom> sent_{};
    std::atomic<std::size_t> sentCount_{0};
};
