#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "platform/core/bus_message.h"

namespace platform {

// One message between running copies travels as one datagram of fixed size and layout, all
// numbers little-endian:
//   offset   0  u32  magic "TWXB"
//            4  u32  version (1)
//            8  i32  message number
//           12  i64  first parameter
//           20  i64  second parameter
//           28  i64  instant (ns)
//           36  device text, UTF-8, kMaxDevice + 1 bytes, NUL-terminated, zero-padded
//          197  token text, UTF-8, kMaxToken + 1 bytes, NUL-terminated, zero-padded
// The text fields hold one byte more than the longest text so that every text a message may
// carry still ends in its NUL.
inline constexpr std::size_t kBusDatagramSize =
    36 + (BusMessage::kMaxDevice + 1) + (BusMessage::kMaxToken + 1);

using BusDatagram = std::array<std::byte, kBusDatagramSize>;

// The numbers that travel between copies: the null message (to count copies), a wanted port,
// start, stop, a port's handle, a share count and reopen. The rest stay inside one copy.
bool isBusMessageNumber(int message);

// nullopt when the message cannot travel: an unknown number, a text that is too long, holds a
// NUL or is not UTF-8. Such a message is refused rather than cut, since a shortened device name
// or token would name something else.
std::optional<BusDatagram> encodeBusDatagram(const BusMessage& message);

// The message, or nullopt for anything that is not exactly what encodeBusDatagram makes: the
// wrong size, magic or version, an unknown number, a text without its NUL, with stray bytes
// after it, or not UTF-8. The bytes come from other processes; nothing about them is trusted.
std::optional<BusMessage> decodeBusDatagram(std::span<const std::byte> bytes);

}  // namespace platform
