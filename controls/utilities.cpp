/*
 * Thin wrappers over Qt, the platform layer and the C library that give the rest of the program
 * fixed, checked rules. The window helpers do nothing, or return false, for a null window. The
 * number conversions never overflow: a value out of range is pinned to the nearer end, and NaN
 * gives 0.
 */
#include "controls/utilities.h"

#include <QApplication>
#include <QWidget>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/random.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/host_window.h"
#include "platform/gui/input_state.h"
#include "platform/gui/window_style.h"

bool IsWindowsNT() {
    return true;
}

bool InRange(std::uint32_t lo, std::uint32_t v, std::uint32_t hi) {
    return lo <= v && v <= hi;
}

int ShowNote(const std::string& text) {
    return platform::dialogs().messageBox(nullptr, text, "NOTE!");
}

std::uint32_t ToggleStyle(QWidget* window, std::uint32_t bits) {
    // XOR flips only the given bits: style 0x5 with bits 0x4 gives 0x1, and a second call with the
    // same bits restores 0x5.
    const std::uint32_t style = platform::windowStyle(window) ^ bits;
    platform::setWindowStyle(window, style);
    return style;
}

// Qt sizes a top-level window by its client area and the window manager adds the frame; a
// strip the window draws itself above its client area is added here.
void ResizeToClient(QWidget* window, const platform::Rect& client) {
    if (window == nullptr) {
        return;
    }
    // Host windows go through their own resize so their drawn strip is counted; any other widget
    // is resized directly.
    if (auto* host = dynamic_cast<platform::HostWindow*>(window)) {
        host->ResizeClient(client.Width(), client.Height());
    } else {
        window->resize(client.Width(), client.Height());
    }
    window->raise();
}

bool MoveWindowTo(QWidget* window, int x, int y) {
    if (window == nullptr) {
        return false;
    }
    window->move(x, y);
    return true;
}

void MoveWindowBy(QWidget* window, int dx, int dy) {
    if (window == nullptr) {
        return;
    }
    const QPoint corner = window->pos();
    // Each offset is cut to 16 bits before it is added, so dx 70000 moves the window by 4464,
    // which is 70000 - 65536.
    window->move(corner.x() + static_cast<std::int16_t>(dx),
                 corner.y() + static_cast<std::int16_t>(dy));
}

void RemoveKeyboardFocus() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

bool IsLeftButtonDown() {
    return platform::isLeftButtonDown();
}
bool IsAltDown() {
    return platform::isModifierDown(platform::ModifierKey::Alt);
}
bool IsCtrlDown() {
    return platform::isModifierDown(platform::ModifierKey::Control);
}
bool IsShiftDown() {
    return platform::isModifierDown(platform::ModifierKey::Shift);
}

std::string IntToString(int v) {
    return std::to_string(v);
}

int StringToInt(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Accumulated as a negative number, which reaches INT_MIN without overflowing.
    long long n = 0;
    // Example: "2147483648" builds n = -2147483648 and returns INT_MAX; with a leading '-' the
    // same digits return INT_MIN exactly. Longer digit strings leave the loop early with the
    // nearer end.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        n = n * 10 - (s[i] - '0');
        if (n < INT_MIN) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (negative) {
        return static_cast<int>(n);
    }
    return n < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-n);
}

std::string FloatToString(float v) {
    char buffer[64];
    // 2.5 prints as "2.500" and 3.0 as "3".
    const char* format = v != std::trunc(v) ? "%.3f" : "%.0f";
    // Wide values are printed into a buffer of the length they need.
    const int length = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(v));
    if (length < 0) {
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(length));
    }
    std::string wide(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), format, static_cast<double>(v));
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

float StringToFloat(const std::string& s) {
    const double d = std::atof(s.c_str());
    // atof gives 0 when no number leads the text; infinities fall into the FLT_MAX checks below.
    if (std::isnan(d)) {
        return 0.0f;
    }
    if (d > FLT_MAX) {
        return FLT_MAX;
    }
    if (d < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(d);
}

int RandomBelow(int n) {
    return randomBelow(n);
}

int RoundHalfUp(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    const double t = std::trunc(v);
    // Example: -2.5 has t = -2 and v - t = -0.5, so it gives -2; 2.5 gives 3.
    const double r = v - t >= 0.5 ? t + 1.0 : t;
    if (r <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    if (r >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(r);
}
