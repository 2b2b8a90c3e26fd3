// Any bytes another process sends through a relay are either dropped or read as one record that
// encodes back to the same bytes; a message the lender would play is a whole channel message,
// and a stamp always ends up within the window around the lender's present.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/relay_record.h"
#include "platform/midi/midi_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto record = platform::decodeRelayRecord(bytes);
    if (!record) {
        if (size == platform::kRelayRecordSize) {
            std::abort();
        }
        return 0;
    }
    const auto again = platform::encodeRelayRecord(*record);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    if (const auto packed = platform::relayedMessage(*record)) {
        const auto message = platform::shortMessageBytes(*packed);
        std::uint32_t repacked = 0;
        for (int i = 0; i < message.length; ++i) {
            repacked |= std::uint32_t{message.bytes[static_cast<std::size_t>(i)]} << (8 * i);
        }
        if (message.length < 2 || message.bytes[0] < 0x80 || message.bytes[0] > 0xEF ||
            repacked != *packed) {
            std::abort();
        }
    }
    if (const auto latency = platform::helloLatency(*record)) {
        if (*latency < 0 || *latency > platform::kLongestRelayLatencyNs) {
            std::abort();
        }
    }
    for (const std::int64_t now : {std::int64_t{1}, std::int64_t{86'400'000'000'000}}) {
        const std::int64_t at = platform::limitRelayedStamp(record->valueNs, now);
        if (at < now - platform::kRelayStampWindowNs || at > now + platform::kRelayStampWindowNs) {
            std::abort();
        }
    }
    return 0;
}
