#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The desktop clipboard with private formats registered by name. A format's data travel under
// the MIME type "application/x-" followed by the name, so every copy of the program that
// registers the same name offers and finds the data under the same type, across processes.
//
// On X11 the data stay in the program that put them on the clipboard and are handed over when
// another program asks; when that program ends, they go with it unless a clipboard manager has
// taken a copy.

struct ClipboardFormat {
    std::string name;
    std::string mimeType;
};

ClipboardFormat registerClipboardFormat(std::string_view name);

// One block of data under a format.
struct ClipboardBlock {
    const ClipboardFormat& format;
    std::span<const std::uint8_t> bytes;
};

// Empties the clipboard and puts every block on it in one offer, so that a reader finds all of
// them together. Returns false when the clipboard cannot be taken (no window system, or the
// window system did not give this program the clipboard); nothing of ours is on it then.
bool putOnClipboard(std::span<const ClipboardBlock> blocks);

// Whether the clipboard offers data under the format now.
bool clipboardOffers(const ClipboardFormat& format);

// The data the clipboard offers under the format; nothing when it offers none, or when the
// program holding the clipboard does not hand them over. The clipboard keeps its data.
std::optional<std::vector<std::uint8_t>> takeFromClipboard(const ClipboardFormat& format);

}  // namespace platform
