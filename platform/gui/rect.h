#pragma once

#include <QRect>

namespace platform {

// A rectangle in a window's client coordinates; right and bottom lie just outside it.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // The smallest rectangle holding both; an empty one adds nothing.
    Rect United(const Rect& other) const {
        if (other.IsEmpty()) {
            return IsEmpty() ? Rect{} : *this;
        }
        if (IsEmpty()) {
            return other;
        }
        return Rect{left < other.left ? left : other.left, top < other.top ? top : other.top,
                    right > other.right ? right : other.right,
                    bottom > other.bottom ? bottom : other.bottom};
    }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const Rect&) const = default;
};

}  // namespace platform
