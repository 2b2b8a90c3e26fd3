#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One message between running copies of the program: the window message's number and its two
// parameters, and what a number alone cannot carry from one process to another.
struct BusMessage {
    int message = 0;
    std::int64_t first = 0;
    std::int64_t second = 0;
    // A CLOCK_MONOTONIC instant the message belongs to (the sender's start for a start message,
    // so that copies started together sound together); 0 for none. The clock is the same in
    // every process of the machine.
    std::int64_t instantNs = 0;
    // The full name of the device the message is about ("MIDI Mapper" for the built-in synth):
    // a device index means nothing in another process whose device list differs.
    std::string device;
    // What lets another process send through a device this copy holds (the name of its relay),
    // where a window message would carry an output handle; empty for none.
    std::string token;

    // Limits a message keeps so that it fits one datagram; longer text is refused, not cut.
    static constexpr std::size_t kMaxDevice = 160;
    static constexpr std::size_t kMaxToken = 96;

    bool operator==(const BusMessage&) const = default;
};

// A message with its number and parameters alone.
inline BusMessage busMessage(int message, std::int64_t first, std::int64_t second) {
    BusMessage m;
    m.message = message;
    m.first = first;
    m.second = second;
    return m;
}

}  // namespace platform
