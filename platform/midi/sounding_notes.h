#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace platform {

// The notes one sender has left sounding on a device, followed message by message, so that
// they can be ended should the sender go away without ending them itself (a copy that
// borrowed the device and died). Never allocates.
class SoundingNotes {
public:
    // Follows one channel message (packed as in midi_message.h).
    void follow(std::uint32_t packed) {
        const std::uint32_t status = packed & 0xF0;
        const std::uint32_t channel = packed & 0x0F;
        const std::uint32_t key = (packed >> 8) & 0x7F;
        const std::uint32_t value = (packed >> 16) & 0x7F;
        if (status == 0x90 && value != 0) {
            on_.set(channel * kKeys + key);
        } else if (status == 0x80 || status == 0x90) {
            on_.reset(channel * kKeys + key);
        } else if (status == 0xB0 && (key == kAllSoundOff || key == kAllNotesOff)) {
            for (std::size_t k = 0; k < kKeys; ++k) {
                on_.reset(channel * kKeys + k);
            }
        }
    }

    // Calls `send` with a note off for every note still sounding, and forgets them.
    template <typename Send>
    void endAll(Send&& send) {
        for (std::size_t i = 0; i < on_.size(); ++i) {
            if (on_.test(i)) {
                send(static_cast<std::uint32_t>(0x80 | i / kKeys) |
                     static_cast<std::uint32_t>(i % kKeys) << 8);
            }
        }
        on_.reset();
    }

    bool any() const { return on_.any(); }

private:
    static constexpr std::size_t kKeys = 128;
    static constexpr std::uint32_t kAllSoundOff = 120;
    static constexpr std::uint32_t kAllNotesOff = 123;
    std::bitset<16 * kKeys> on_;
};

}  // namespace platform
