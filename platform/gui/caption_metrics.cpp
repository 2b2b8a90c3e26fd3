#include "platform/gui/caption_metrics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace platform {

namespace {

// The classic caption: 18 pixels high, with buttons of the same height.
constexpr int classicCaptionHeight = 18;
constexpr int sizingEdgeWidth = 4;

}  // namespace

QFont captionFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return font;
}

CaptionMetrics captionMetrics() {
    // Room for the text and a pixel or two above and below it.
    const int height = std::max(classicCaptionHeight, QFontMetrics(captionFont()).height() + 4);
    return {height, height, height, sizingEdgeWidth};
}

}  // namespace platform
