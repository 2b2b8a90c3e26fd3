/*
 * Round-trips, byte layout and refusals for the fixed-size bus datagram. encodeBusDatagram turns a
 * BusMessage into exactly kBusDatagramSize bytes or into nothing. decodeBusDatagram turns bytes
 * back into a message or into nothing. The tests pin the little-endian layout byte by byte. They
 * check that messages with excluded numbers, oversized texts or ill-formed UTF-8 are never
 * encoded, and that an encoded datagram spoiled in its length, header, zero fill or text is
 * rejected on decode.
 */
#include "platform/core/bus_datagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::BusDatagram;
using platform::BusMessage;
using platform::decodeBusDatagram;
using platform::encodeBusDatagram;
using platform::kBusDatagramSize;

// Concatenates piece the given number of times; zero times gives an empty string. Used to build
// texts of an exact byte length out of multi-byte characters.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(BusDatagram, EveryMessageThatMayTravelComesBackTheSame) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Covers the default message, both ends of the int64 range in the three number fields, and
    // texts holding two-, three- and four-byte UTF-8 characters.
    const std::vector<BusMessage> messages = {
        {},
        {1036, 0, -1, 0, "MIDI Mapper", ""},
        {1124, 0, 0, 123456789012345, "", ""},
        {1224, kMin, kMax, kMin, "", ""},
        {1324, 7, 3, 0, "FluidSynth (JACK) \u00f7 \u266b", "relay-4711-0123456789abcdef"},
        {1424, 65535, -1, -1, "Port 1", ""},
        {1624, 0, 0, 0, "", ""},
        // The longest texts, the device's in two-byte characters.
        {1324, 1, 2, 3, repeat("\u00e9", BusMessage::kMaxDevice / 2),
         std::string(BusMessage::kMaxToken, 't')},
        {1324, 1, 2, 3, std::string(BusMessage::kMaxDevice, 'd'), "\U0001F3B9"},
    };
    // Each message must encode and then decode to an equal message; SCOPED_TRACE names the failing
    // message's number, and ASSERT stops at the first failure.
    for (const auto& message : messages) {
        SCOPED_TRACE(message.message);
        const auto bytes = encodeBusDatagram(message);
        ASSERT_TRUE(bytes.has_value());
        const auto back = decodeBusDatagram(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, message);
    }
}

// Copies built by others read these bytes: the layout is fixed and little-endian.
TEST(BusDatagram, LayoutIsFixed) {
    const auto bytes = encodeBusDatagram({1036, 0x0102, -2, 0, "AB", "t"});
    ASSERT_TRUE(bytes.has_value());
    // 294 bytes: 4 of magic, 4 of version, 4 of message number, three 8-byte integers ending at
    // offset 35, the device field from 36 to 196 and the token field from 197 to the end.
    EXPECT_EQ(bytes->size(), 294u);
    const auto at = [&](std::size_t i) { return std::to_integer<int>((*bytes)[i]); };
    EXPECT_EQ(std::string({char(at(0)), char(at(1)), char(at(2)), char(at(3))}), "TWXB");
    EXPECT_EQ(at(4), 1);  // version
    // 1036 is 0x040C, so its low byte 0x0C comes first, at offset 8.
    EXPECT_EQ(at(8), 0x0C);
    EXPECT_EQ(at(9), 0x04);  // 1036
    // 0x0102 sits in the first 8-byte field, which starts at offset 12, low byte first.
    EXPECT_EQ(at(12), 0x02);
    EXPECT_EQ(at(13), 0x01);
    EXPECT_EQ(at(20), 0xFE);
    EXPECT_EQ(at(27), 0xFF);  // -2, sign-extended to 64 bits
    EXPECT_EQ(at(36), 'A');
    EXPECT_EQ(at(37), 'B');
    // The device text is NUL-terminated right after its last byte.
    EXPECT_EQ(at(38), 0);
    EXPECT_EQ(at(197), 't');
}

// Each case must be refused by encodeBusDatagram itself, so no datagram is produced. Numbers 1074
// and 1524 are excluded, and 1025 and negatives are unknown. Texts may not exceed their maximum or
// contain NUL, and must be shortest-form UTF-8 within U+10FFFF, with no surrogate and no cut-off
// sequence.
TEST(BusDatagram, MessagesThatCannotTravelAreRefused) {
    const std::vector<std::pair<const char*, BusMessage>> cases = {
        {"step done stays in its copy", {1074, 0, 0, 0, "", ""}},
        {"measure mark stays in its copy", {1524, 0, 0, 0, "", ""}},
        {"unknown number", {1025, 0, 0, 0, "", ""}},
        {"negative number", {-1, 0, 0, 0, "", ""}},
        {"device too long", {1036, 0, 0, 0, std::string(BusMessage::kMaxDevice + 1, 'd'), ""}},
        {"token too long", {1324, 0, 0, 0, "", std::string(BusMessage::kMaxToken + 1, 't')}},
        {"NUL inside", {1036, 0, 0, 0, std::string("MIDI\0Mapper", 11), ""}},
        {"Windows-1252 division sign", {1036, 0, 0, 0, "a \xF7 b", ""}},
        {"overlong", {1036, 0, 0, 0, "\xC0\xAF", ""}},
        {"surrogate", {1324, 0, 0, 0, "", "\xED\xA0\x80"}},
        {"above U+10FFFF", {1324, 0, 0, 0, "", "\xF4\x90\x80\x80"}},
        {"cut short", {1036, 0, 0, 0, "\xE2\x82", ""}},
    };
    for (const auto& [what, message] : cases) {
        EXPECT_FALSE(encodeBusDatagram(message).has_value()) << what;
    }
}

TEST(BusDatagram, AnythingButAWellFormedMessageIsDropped) {
    const auto good = encodeBusDatagram({1324, 5, 6, 7, "MIDI Mapper", "relay"});
    ASSERT_TRUE(good.has_value());
    using Bytes = std::vector<std::byte>;
    // Makes a spoiler that overwrites the single byte at the given offset.
    const auto set = [](std::size_t at, int value) {
        return [at, value](Bytes& b) { b[at] = std::byte(value); };
    };
    // Each case spoils a valid datagram in one way: its length, its header or message number, a
    // missing terminator, a non-zero byte in the fill after a text's NUL, or invalid UTF-8. The
    // step done case writes 0x32 then 0x04, which is 0x0432 = 1074, a number that encode refuses.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> cases = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"one byte long", [](Bytes& b) { b.push_back(std::byte{0}); }},
        {"magic", set(0, 'X')},
        {"version 2", set(4, 2)},
        {"version 0", set(4, 0)},
        {"version high byte", set(7, 1)},
        {"step done", [](Bytes& b) { b[8] = std::byte(0x32), b[9] = std::byte(0x04); }},
        {"number high byte", set(11, 1)},
        {"device without its NUL",
         [](Bytes& b) { std::fill(b.begin() + 36, b.begin() + 197, std::byte{'d'}); }},
        {"token without its NUL",
         [](Bytes& b) { std::fill(b.begin() + 197, b.end(), std::byte{'t'}); }},
        {"a byte after the device's NUL", set(196, 'x')},
        {"a byte after the token's NUL", set(kBusDatagramSize - 1, 'x')},
        {"device not UTF-8", set(36, 0xF7)},
        {"token overlong", [](Bytes& b) { b[197] = std::byte(0xC1), b[198] = std::byte(0x81); }},
    };
    for (const auto& [what, spoil] : cases) {
        // Each case spoils a fresh copy, so no case's change carries over into the next.
        Bytes bytes(good->begin(), good->end());
        spoil(bytes);
        EXPECT_FALSE(decodeBusDatagram(bytes).has_value()) << what;
    }
}

}  // namespace
