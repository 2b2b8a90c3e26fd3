#pragma once

#include <QFont>

namespace platform {

// The sizes of a caption a window draws itself, in logical pixels: the strip's height and the
// box of each caption button (the icon's box too). Taller when the caption font is.
struct CaptionMetrics {
    int captionHeight;
    int buttonWidth;
    int buttonHeight;
    // The band along the left and right sides from which a frameless window is resized.
    int sizingEdge;
};

CaptionMetrics captionMetrics();

// The desktop's title font, bold: a new copy at every call.
QFont captionFont();

}  // namespace platform
