/*
 * Moves encoded measure bytes between the program and the desktop clipboard under two registered
 * formats, current and older. registerClipboardFormats must run first: until both formats are
 * held, put returns false, and availableClipboardFormat reports none, so take finds nothing.
 */
#include "document/system_clipboard.h"

#include <array>

void SystemClipboard::registerClipboardFormats() {
    older_ = platform::registerClipboardFormat(clipboardFormatOlder);
    current_ = platform::registerClipboardFormat(clipboardFormatCurrent);
}

int SystemClipboard::availableClipboardFormat() const {
    // The current format is checked first, so a clipboard offering both layouts yields the current
    // one.
    if (current_ && platform::clipboardOffers(*current_)) {
        return CLIPBOARD_FORMAT_CURRENT;
    }
    if (older_ && platform::clipboardOffers(*older_)) {
        return CLIPBOARD_FORMAT_OLDER;
    }
    return CLIPBOARD_FORMAT_NONE;
}

bool SystemClipboard::put(std::span<const std::uint8_t> current,
                          std::span<const std::uint8_t> older) {
    if (!current_ || !older_) {
        return false;
    }
    // Both layouts go in one call, so the clipboard holds the same measure in each.
    const std::array<platform::ClipboardBlock, 2> blocks{{{*current_, current}, {*older_, older}}};
    return platform::putOnClipboard(blocks);
}

std::optional<ClipboardMeasure> SystemClipboard::take() const {
    switch (availableClipboardFormat()) {
        case CLIPBOARD_FORMAT_CURRENT:
            if (auto bytes = platform::takeFromClipboard(*current_)) {
                return ClipboardMeasure{MeasureLayout::current, std::move(*bytes)};
            }
            // A format that is offered but cannot be read gives nothing; take does not then try
            // the older layout.
            return std::nullopt;
        case CLIPBOARD_FORMAT_OLDER:
            if (auto bytes = platform::takeFromClipboard(*older_)) {
                return ClipboardMeasure{MeasureLayout::older, std::move(*bytes)};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}
