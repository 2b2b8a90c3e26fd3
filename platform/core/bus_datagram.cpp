/*
 * Converts a BusMessage to and from one fixed-size byte block with little-endian numbers and two
 * NUL-padded UTF-8 text fields at fixed offsets. encodeBusDatagram refuses any message that decode
 * could not read back. decodeBusDatagram accepts only blocks laid out exactly as encode writes
 * them, so an encoded message decodes to one equal to it.
 */
#include "platform/core/bus_datagram.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr std::uint32_t kMagic = 0x42585754;  // "TWXB" in little-endian order
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMessageAt = 8;
constexpr std::size_t kFirstAt = 12;
constexpr std::size_t kSecondAt = 20;
constexpr std::size_t kInstantAt = 28;
constexpr std::size_t kDeviceAt = 36;
// One byte more than the longest device text, so a full-length text still keeps its NUL; the token
// then starts at 36 + 161 = 197.
constexpr std::size_t kDeviceField = BusMessage::kMaxDevice + 1;
constexpr std::size_t kTokenAt = kDeviceAt + kDeviceField;
constexpr std::size_t kTokenField = BusMessage::kMaxToken + 1;
// Ties these offsets to the size the header declares, so changing a limit in one place and not the
// other fails to compile.
static_assert(kTokenAt + kTokenField == kBusDatagramSize);

// Writes the low `width` bytes of value, least significant first; e.g. width 4 and 0x01020304 give
// the bytes 04 03 02 01.
void putLe(BusDatagram& out, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out[at + i] = static_cast<std::byte>(value >> (8 * i));
    }
}

// Reads back what putLe wrote; offsets stay inside the span because decode checks its size before
// any read.
std::uint64_t getLe(std::span<const std::byte> in, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::to_integer<std::uint64_t>(in[at + i]) << (8 * i);
    }
    return value;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t min = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte fixes the sequence length and the smallest code it may encode, and
            // anything below min is an overlong form: C0 80 decodes to 0, below 0x80, and is
            // refused.
            length = 2, min = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Example: ED A0 80 decodes to 0xD800, a surrogate, and is refused.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool fits(const std::string& text, std::size_t maxBytes) {
    // An embedded NUL would end the text early on decode, so it is refused here rather than sent.
    return text.size() <= maxBytes && text.find('\0') == std::string::npos && isUtf8(text);
}

void putText(BusDatagram& out, std::size_t at, const std::string& text) {
    // Copies without a terminator; encode's zeroed block supplies the NUL and the padding.
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char c) { return static_cast<std::byte>(c); });
}

// The text before the field's first NUL, if everything after it is NUL too and it is UTF-8.
std::optional<std::string> getText(std::span<const std::byte> in, std::size_t at,
                                   std::size_t field) {
    const auto bytes = in.subspan(at, field);
    const auto end = std::find(bytes.begin(), bytes.end(), std::byte{0});
    // A field with no NUL at all, or with a nonzero byte after its first NUL, is refused, so the
    // padding must be all zeros as encode writes it.
    if (end == bytes.end() ||
        std::any_of(end, bytes.end(), [](std::byte b) { return b != std::byte{0}; })) {
        return std::nullopt;
    }
    std::string text;
    std::transform(bytes.begin(), end, std::back_inserter(text),
                   [](std::byte b) { return static_cast<char>(b); });
    if (!isUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

// Shared by both directions: encode will not send any other number and decode will not accept one.
bool isBusMessageNumber(int message) {
    switch (message) {
        case 0:
        case 1036:
        case 1124:
        case 1224:
        case 1324:
        case 1424:
        case 1624:
            return true;
        default:
            return false;
    }
}

std::optional<BusDatagram> encodeBusDatagram(const BusMessage& message) {
    if (!isBusMessageNumber(message.message) || !fits(message.device, BusMessage::kMaxDevice) ||
        !fits(message.token, BusMessage::kMaxToken)) {
        return std::nullopt;
    }
    // Value-initialised, so every byte not written below, the text padding included, is zero.
    BusDatagram out{};
    putLe(out, 0, kMagic, 4);
    putLe(out, 4, kVersion, 4);
    putLe(out, kMessageAt, static_cast<std::uint32_t>(message.message), 4);
    // Signed values travel as their two's-complement bits, and decode's cast back restores
    // negative numbers.
    putLe(out, kFirstAt, static_cast<std::uint64_t>(message.first), 8);
    putLe(out, kSecondAt, static_cast<std::uint64_t>(message.second), 8);
    putLe(out, kInstantAt, static_cast<std::uint64_t>(message.instantNs), 8);
    putText(out, kDeviceAt, message.device);
    putText(out, kTokenAt, message.token);
    return out;
}

std::optional<BusMessage> decodeBusDatagram(std::span<const std::byte> bytes) {
    // The size is checked first so that every fixed-offset read below stays inside the span.
    if (bytes.size() != kBusDatagramSize || getLe(bytes, 0, 4) != kMagic ||
        getLe(bytes, 4, 4) != kVersion) {
        return std::nullopt;
    }
    BusMessage message;
    message.message = static_cast<std::int32_t>(getLe(bytes, kMessageAt, 4));
    if (!isBusMessageNumber(message.message)) {
        return std::nullopt;
    }
    message.first = static_cast<std::int64_t>(getLe(bytes, kFirstAt, 8));
    message.second = static_cast<std::int64_t>(getLe(bytes, kSecondAt, 8));
    message.instantNs = static_cast<std::int64_t>(getLe(bytes, kInstantAt, 8));
    auto device = getText(bytes, kDeviceAt, kDeviceField);
    auto token = getText(bytes, kTokenAt, kTokenField);
    if (!device || !token) {
        return std::nullopt;
    }
    message.device = std::move(*device);
    message.token = std::move(*token);
    return message;
}

}  // namespace platform
