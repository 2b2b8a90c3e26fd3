#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_relay.h"

namespace platform {

// A device another running copy lends: each message travels as one record to that copy's
// relay, which plays it there at its stamp. Closing it hangs up.
class BorrowedPort final : public MidiDevicePort {
public:
    BorrowedPort(std::shared_ptr<MidiRelay::Link> link, MidiRelay& relay);
    ~BorrowedPort() override;
    BorrowedPort(const BorrowedPort&) = delete;
    BorrowedPort& operator=(const BorrowedPort&) = delete;

    // One send() that never waits: a full socket or a lender that has gone drops the message.
    void send(std::uint32_t packed, std::int64_t stampNs, std::int64_t nowNs) override;
    // The lender's device's delay, as its last hello told.
    std::int64_t latencyNs() const override;
    // `written`: records handed to the socket; `dropped`: those it refused.
    std::optional<MidiDeviceCounts> deviceCounts() const override;

private:
    std::shared_ptr<MidiRelay::Link> link_;
    MidiRelay& relay_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace platform
