// Any bytes another process sends to a running copy either are dropped or decode to a message
// that fits the limits and encodes back to exactly the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/bus_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto message = platform::decodeBusDatagram(bytes);
    if (!message) {
        return 0;
    }
    if (!platform::isBusMessageNumber(message->message) ||
        message->device.size() > platform::BusMessage::kMaxDevice ||
        message->token.size() > platform::BusMessage::kMaxToken) {
        std::abort();
    }
    const auto again = platform::encodeBusDatagram(*message);
    if (!again || !std::equal(again->begin(), again->end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    return 0;
}
