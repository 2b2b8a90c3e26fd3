/*
 * Hands each message to the lender's relay as one record on the link's socket, counting each
 * record sendRelayRecord accepts as written and each it refuses as dropped; the reported latency
 * comes from the link, and destruction hangs the link up at the relay.
 */
#include "platform/midi/borrowed_port.h"

#include "platform/core/relay_socket.h"

namespace platform {

BorrowedPort::BorrowedPort(std::shared_ptr<MidiRelay::Link> link, MidiRelay& relay)
    : link_(std::move(link)), relay_(relay) {}

BorrowedPort::~BorrowedPort() {
    relay_.hangUp(*link_);
}

// Only the message and its stamp go into the record; nowNs is not sent.
void BorrowedPort::send(std::uint32_t packed, std::int64_t stampNs, std::int64_t /*nowNs*/) {
    if (sendRelayRecord(link_->fd, {packed, stampNs})) {
        written_.fetch_add(1, std::memory_order_relaxed);
    } else {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

std::int64_t BorrowedPort::latencyNs() const {
    return link_->latencyNs.load(std::memory_order_relaxed);
}

std::optional<MidiDeviceCounts> BorrowedPort::deviceCounts() const {
    // Fields other than written and dropped keep their defaults.
    MidiDeviceCounts counts;
    counts.written = written_.load(std::memory_order_relaxed);
    counts.dropped = dropped_.load(std::memory_order_relaxed);
    return counts;
}

}  // namespace platform
