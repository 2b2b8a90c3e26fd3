/*
 * Gives drawing code a small device-context style interface over a QPainter that the caller owns
 * and must keep alive. It draws filled rectangles, aligned single-line text, monochrome bitmaps,
 * icons and classic caption buttons. The object keeps its own clip region, text and back colours,
 * and selected font. Clip and font changes go both to these copies and to the painter, so
 * RectVisible and text eliding see the state the painter draws with. Every call that takes a Rect
 * does nothing for an empty one.
 */
#include "platform/gui/device_context.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

namespace platform {

DeviceContext::DeviceContext(QPainter& painter, const QRegion& clip)
    : painter_(painter), clip_(clip), font_(painter.font()) {
    // The given clip replaces at once any clip the painter had, and the painter's current font
    // becomes the selected one.
    painter_.setClipRegion(clip_);
}

void DeviceContext::FillRect(const Rect& r, Color color) {
    if (r.IsEmpty()) {
        return;
    }
    painter_.fillRect(r.ToQRect(), ToQColor(color));
}

void DeviceContext::SelectFont(const QFont& font) {
    font_ = font;
    painter_.setFont(font_);
}

void DeviceContext::DrawText(std::string_view text, const Rect& r, unsigned format) {
    if (text.empty() || r.IsEmpty()) {
        return;
    }
    int flags = Qt::TextSingleLine;
    // The horizontal flags are tested in order, so DT_CENTER wins over DT_RIGHT and neither gives
    // left alignment; the vertical flags work the same way, with DT_VCENTER first.
    if (format & DT_CENTER) {
        flags |= Qt::AlignHCenter;
    } else if (format & DT_RIGHT) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (format & DT_VCENTER) {
        flags |= Qt::AlignVCenter;
    } else if (format & DT_BOTTOM) {
        flags |= Qt::AlignBottom;
    } else {
        flags |= Qt::AlignTop;
    }
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (format & DT_END_ELLIPSIS) {
        // Eliding measures with the last selected font against the rectangle's width, so the text
        // is cut to fit before Qt places it.
        s = QFontMetrics(font_).elidedText(s, Qt::ElideRight, r.Width());
    }
    painter_.setPen(ToQColor(textColor_));
    painter_.drawText(r.ToQRect(), flags, s);
}

void DeviceContext::DrawMonoBitmap(const QBitmap& bitmap, int x, int y) {
    // A QBitmap is drawn with its set bits in the pen colour and, in opaque mode, its unset
    // bits in the background brush; no smoothing, so it stays sharp at any device-pixel ratio.
    const Qt::BGMode mode = painter_.backgroundMode();
    const QBrush background = painter_.background();
    // The pen is left at the text colour afterwards; only the background mode and brush are put
    // back.
    painter_.setPen(ToQColor(textColor_));
    painter_.setBackground(ToQColor(backColor_));
    painter_.setBackgroundMode(Qt::OpaqueMode);
    painter_.drawPixmap(x, y, bitmap);
    painter_.setBackgroundMode(mode);
    painter_.setBackground(background);
}

void DeviceContext::DrawIcon(const QIcon& icon, const Rect& r) {
    if (r.IsEmpty()) {
        return;
    }
    icon.paint(&painter_, r.ToQRect());
}

namespace {

// The symbol of a caption button in a box of the given size, as filled rectangles.
void DrawCaptionGlyph(QPainter& p, const QRect& box, unsigned kind, const QColor& color) {
    // A square in the middle of the box, leaving room for the button's edges.
    const int side = std::max(2, std::min(box.width(), box.height()) - 6);
    const int left = box.left() + (box.width() - side) / 2;
    const int top = box.top() + (box.height() - side) / 2;
    const int thick = side >= 8 ? 2 : 1;
    switch (kind) {
        case DFCS_CAPTIONCLOSE:
            // Two diagonals, each drawn as a run of small squares.
            for (int i = 0; i < side; ++i) {
                p.fillRect(left + i, top + i, thick, 1, color);
                // The second diagonal mirrors the first: at i = 0 it starts at left + side -
                // thick, the square's top right corner.
                p.fillRect(left + side - thick - i, top + i, thick, 1, color);
            }
            break;
        case DFCS_CAPTIONMIN:
            // A bar along the bottom, two thirds as wide as the square: 8 pixels for side 12.
            p.fillRect(left, top + side - thick, std::max(2, side * 2 / 3), thick, color);
            break;
        case DFCS_CAPTIONMAX:
            p.fillRect(left, top, side, thick, color);
            p.fillRect(left, top + side - 1, side, 1, color);
            p.fillRect(left, top, 1, side, color);
            p.fillRect(left + side - 1, top, 1, side, color);
            break;
        case DFCS_CAPTIONRESTORE: {
            // Two overlapping windows, the back one up and to the right.
            const int small = std::max(2, side * 3 / 4);
            // For side 12: small = 9 and offset = 3, so the back window starts 3 pixels in from
            // the left and the front one starts 3 pixels down from the top.
            const int offset = side - small;
            p.fillRect(left + offset, top, small, thick, color);
            p.fillRect(left + side - 1, top, 1, small, color);
            p.fillRect(left, top + offset, small, thick, color);
            p.fillRect(left, top + side - 1, small, 1, color);
            p.fillRect(left, top + offset, 1, small, color);
            p.fillRect(left + small - 1, top + offset, 1, small, color);
            break;
        }
        case DFCS_CAPTIONHELP: {
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(std::max(6, side + 2));
            p.setFont(font);
            p.setPen(color);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        default:
            break;
    }
}

}  // namespace

void DeviceContext::DrawCaptionButton(const Rect& r, unsigned state, const FrameColors& colors) {
    if (r.IsEmpty()) {
        return;
    }
    const QRect box = r.ToQRect();
    const bool pushed = (state & DFCS_PUSHED) != 0;
    // A pushed button swaps light and shadow, so its edges read as sunk instead of raised.
    const QColor light = ToQColor(pushed ? colors.shadow : colors.light);
    const QColor shadow = ToQColor(pushed ? colors.light : colors.shadow);
    painter_.fillRect(box, ToQColor(colors.face));
    painter_.fillRect(box.left(), box.top(), box.width(), 1, light);
    painter_.fillRect(box.left(), box.top(), 1, box.height(), light);
    painter_.fillRect(box.left(), box.bottom(), box.width(), 1, shadow);
    painter_.fillRect(box.right(), box.top(), 1, box.height(), shadow);
    // The low byte of state picks the symbol; a kind that matches no case in DrawCaptionGlyph
    // draws only the face and edges.
    const unsigned kind = state & 0xFFu;
    // A pressed symbol moves a pixel down and to the right, as if pushed in.
    const QRect glyphBox = pushed ? box.translated(1, 1) : box;
    // An inactive symbol is drawn twice, first a light copy one pixel down and right and then the
    // shadow copy on top, which gives an etched look.
    if ((state & DFCS_INACTIVE) != 0) {
        DrawCaptionGlyph(painter_, glyphBox.translated(1, 1), kind, ToQColor(colors.light));
        DrawCaptionGlyph(painter_, glyphBox, kind, ToQColor(colors.shadow));
    } else {
        DrawCaptionGlyph(painter_, glyphBox, kind, ToQColor(colors.glyph));
    }
}

void DeviceContext::ExcludeClipRect(const Rect& r) {
    if (r.IsEmpty()) {
        return;
    }
    // Subtracting from the kept region and then reapplying it keeps RectVisible in step with what
    // the painter will still draw.
    clip_ -= QRegion(r.ToQRect());
    painter_.setClipRegion(clip_);
}

bool DeviceContext::RectVisible(const Rect& r) const {
    return !r.IsEmpty() && clip_.intersects(r.ToQRect());
}

void DeviceContext::Restore(const State& s) {
    textColor_ = s.textColor;
    backColor_ = s.backColor;
    // SelectFont is used instead of a plain assignment so that the painter receives the restored
    // font as well.
    SelectFont(s.font);
}

}  // namespace platform
