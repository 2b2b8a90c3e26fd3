#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jack_server.h"

// A private X server for the end-to-end tests, and the user's mouse and keyboard on it.
namespace e2e {

// Xvfb on a display number it picks itself. While it lives, DISPLAY names it and Qt programs
// started by the test show their windows there (QT_QPA_PLATFORM=xcb, no Wayland); the variables
// are put back and the server stopped when it goes. No window manager runs: windows stand where
// they ask to be, and the keyboard focus goes where the test puts it.
class XvfbDisplay {
public:
    static std::unique_ptr<XvfbDisplay> start(std::string* error = nullptr);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& name() const { return name_; }
    // For failure messages: the display, whether its server still runs, and what it wrote.
    std::string describe();

private:
    XvfbDisplay() = default;
    struct Saved {
        const char* variable;
        std::optional<std::string> value;
    };
    std::unique_ptr<testsupport::ChildProcess> process_;
    std::string name_;
    std::string logPath_;
    std::vector<Saved> saved_;
};

// The user, through xdotool, on the display DISPLAY names. Positions are in the window's own
// pixels. Each action fails with what xdotool said when it failed or hung.
using WindowId = std::uint64_t;

// The windows of that process that are mapped on screen (none yet: empty).
std::vector<WindowId> visibleWindowsOf(pid_t pid);
// Its title; empty if it has none or is gone.
std::string windowName(WindowId window);
// Moves the pointer there and clicks the left button.
testing::AssertionResult click(WindowId window, int x, int y);
// Presses the left button at (x, ys.front()), moves down the column through every y, and lets
// go at ys.back().
testing::AssertionResult dragVertically(WindowId window, int x, const std::vector<int>& ys);
// Gives the window the keyboard focus and types the keys ("space", "ctrl+s", "alt+d").
testing::AssertionResult pressKeys(WindowId window, const std::string& keys);

}  // namespace e2e
