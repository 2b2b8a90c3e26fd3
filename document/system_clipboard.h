#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/measure_clipboard.h"
#include "platform/gui/clipboard.h"

// What `availableClipboardFormat` reports: the best measure format on the clipboard. These are
// not `MeasureLayout` values: the older layout's record version is 0, which here means none.
inline constexpr int CLIPBOARD_FORMAT_NONE = 0;
inline constexpr int CLIPBOARD_FORMAT_OLDER = 2;
inline constexpr int CLIPBOARD_FORMAT_CURRENT = 3;

// A measure as the clipboard holds it: the encoded sample records of one layout, for
// decodeMeasureClipboard.
struct ClipboardMeasure {
    MeasureLayout layout;
    std::vector<std::uint8_t> bytes;
};

// The measure formats "ThrumbleworxLoopv3" and "ThrumbleworxLoopv2" on the desktop clipboard,
// as Copy Measure and Paste Measure use it. It moves encoded bytes only; encoding and decoding
// stay with the model's codec.
class SystemClipboard {
public:
    // Registers "ThrumbleworxLoopv2", then "ThrumbleworxLoopv3". Called once at start-up, before
    // the other operations; until then nothing is put and no measure is found.
    void registerClipboardFormats();

    // CLIPBOARD_FORMAT_CURRENT when the clipboard holds the current layout (whether or not the
    // older one is there too), else CLIPBOARD_FORMAT_OLDER when it holds the older one, else
    // CLIPBOARD_FORMAT_NONE.
    int availableClipboardFormat() const;

    // Empties the clipboard and puts the measure on it in both layouts at once. Returns false
    // when the clipboard cannot be taken (then "Could not copy to the clipboard..." is in
    // order); nothing is put on it then.
    bool put(std::span<const std::uint8_t> current, std::span<const std::uint8_t> older);

    // The measure in the best layout the clipboard holds (the current one before the older);
    // nothing when it holds neither or the data cannot be had. The clipboard keeps its data.
    std::optional<ClipboardMeasure> take() const;

private:
    std::optional<platform::ClipboardFormat> older_;
    std::optional<platform::ClipboardFormat> current_;
};
