#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The records that travel through a relay, the socket through which one running copy plays
// the messages of other copies on a device only it can hold. Every record has one fixed size
// and one little-endian layout of our own, whatever the compilers of the two copies do:
//   bytes 0-3   a 32-bit word
//   bytes 4-11  a signed 64-bit number of nanoseconds
// A borrower sends short messages: the word is the packed message (status | data1 << 8 |
// data2 << 16), the number the CLOCK_MONOTONIC instant at which it should sound, 0 for "now".
// The lender sends a hello, when a borrower joins and whenever its device's delay changes: the
// word is kRelayHello, the number the delay between a stamp and the moment the device sounds.
namespace platform {

inline constexpr std::size_t kRelayRecordSize = 12;
using RelayRecordBytes = std::array<std::byte, kRelayRecordSize>;

// "hlo" with a zero top byte: no status byte, so never a message.
inline constexpr std::uint32_t kRelayHello = 0x006F6C68;
// A device's delay beyond this is taken for a broken hello.
inline constexpr std::int64_t kLongestRelayLatencyNs = 1'000'000'000;
// How far from the lender's present a borrower's stamp may lie: a stamp further ahead would
// hold up every message sent after it, one long past is a broken clock. Either is moved to
// the edge of the window.
inline constexpr std::int64_t kRelayStampWindowNs = 1'000'000'000;

struct RelayRecord {
    std::uint32_t word = 0;
    std::int64_t valueNs = 0;
    bool operator==(const RelayRecord&) const = default;
};

constexpr RelayRecordBytes encodeRelayRecord(const RelayRecord& record) {
    RelayRecordBytes bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::byte>(record.word >> (8 * i));
    }
    const auto value = static_cast<std::uint64_t>(record.valueNs);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[4 + i] = static_cast<std::byte>(value >> (8 * i));
    }
    return bytes;
}

// Nothing for bytes of any other length.
constexpr std::optional<RelayRecord> decodeRelayRecord(std::span<const std::byte> bytes) {
    if (bytes.size() != kRelayRecordSize) {
        return std::nullopt;
    }
    RelayRecord record;
    for (std::size_t i = 0; i < 4; ++i) {
        record.word |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(bytes[4 + i]) << (8 * i);
    }
    record.valueNs = static_cast<std::int64_t>(value);
    return record;
}

// The message a borrower's record carries, if it is one the lender plays: a channel message
// (status 0x80-0xEF; a system message would reach every channel of the device, not only the
// borrower's) with data bytes 0-127 and nothing in the bytes the message does not use.
constexpr std::optional<std::uint32_t> relayedMessage(const RelayRecord& record) {
    const std::uint32_t word = record.word;
    const std::uint32_t status = word & 0xFF;
    if (status < 0x80 || status > 0xEF) {
        return std::nullopt;
    }
    const bool twoBytes = status >= 0xC0 && status < 0xE0;  // program change, channel pressure
    const std::uint32_t unused = twoBytes ? 0xFFFF0000u : 0xFF000000u;
    if ((word & unused) != 0 || (word & 0x8000) != 0 || (word & 0x800000) != 0) {
        return std::nullopt;
    }
    return word;
}

// The delay a lender's hello announces, if the record is a sound hello.
constexpr std::optional<std::int64_t> helloLatency(const RelayRecord& record) {
    if (record.word != kRelayHello || record.valueNs < 0 ||
        record.valueNs > kLongestRelayLatencyNs) {
        return std::nullopt;
    }
    return record.valueNs;
}

// The instant at which the lender plays a borrower's message stamped `stampNs`, its own
// clock reading `nowNs`: "now" for 0, otherwise the stamp kept within the window around now.
// A stamp in the past stays in the past, so that the device still knows how late it is.
constexpr std::int64_t limitRelayedStamp(std::int64_t stampNs, std::int64_t nowNs) {
    if (stampNs == 0) {
        return nowNs;
    }
    if (stampNs < nowNs - kRelayStampWindowNs) {
        return nowNs - kRelayStampWindowNs;
    }
    if (stampNs > nowNs + kRelayStampWindowNs) {
        return nowNs + kRelayStampWindowNs;
    }
    return stampNs;
}

}  // namespace platform
