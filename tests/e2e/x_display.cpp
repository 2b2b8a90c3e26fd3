/*
 * Starts a private Xvfb server, learns the display number it picks, and points DISPLAY and Qt at
 * it until the `XvfbDisplay` object is destroyed. Destruction restores the saved environment and
 * stops the server. The free functions act as the user by running `xdotool`, each call bounded by
 * a 20-second patience, against whatever display DISPLAY names. For that reason they should run
 * only after `start` has succeeded.
 */
#include "x_display.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "command.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; an xdotool call normally takes milliseconds.
constexpr std::chrono::seconds kXdotoolPatience{20};

// The display number Xvfb wrote on its own line (warnings share the file).
std::optional<std::string> displayNumber(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // Only a non-empty line made entirely of digits counts, so "99" yields "99" and any
        // warning line is skipped.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            return line;
        }
    }
    return std::nullopt;
}

// The space-joined command string is used only in failure messages. `runCommand` gets the argument
// vector as it is.
testing::AssertionResult xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string command;
    for (const std::string& a : argv) {
        command += (command.empty() ? "" : " ") + a;
    }
    const std::optional<CommandResult> result = runCommand(argv, kXdotoolPatience);
    if (!result) {
        return testing::AssertionFailure() << command << " did not end";
    }
    if (result->exitCode != 0) {
        return testing::AssertionFailure()
               << command << " failed (" << result->exitCode << "): " << result->output;
    }
    return testing::AssertionSuccess();
}

}  // namespace

// The private constructor makes this the only way to create a display. `-displayfd 1` has Xvfb
// print its chosen number to standard output, which is sent to the log read below.
std::unique_ptr<XvfbDisplay> XvfbDisplay::start(std::string* error) {
    auto display = std::unique_ptr<XvfbDisplay>(new XvfbDisplay());
    display->logPath_ = temporaryFile("xvfb-log");
    // Room for two main windows at their widest, one above the other. -noreset: by default the
    // server starts afresh whenever its last client leaves (a window search, say), and a program
    // that connects meanwhile is turned away.
    display->process_ = testsupport::ChildProcess::spawn(
        {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"},
        display->logPath_);
    // Polls the log every 20 ms for up to 30 s. It stops early if spawning failed (null process)
    // or the server has already exited.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (display->process_ && !display->process_->exited() && Clock::now() < giveUp) {
        // Written once the server accepts clients.
        if (const auto number = displayNumber(readWholeFile(display->logPath_))) {
            display->name_ = ":" + *number;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // An empty name means no number appeared. Destroying the returned-away object still stops the
    // process and removes the log, and restores nothing because nothing was saved yet.
    if (display->name_.empty()) {
        if (error != nullptr) {
            *error = "Xvfb did not start: " + readWholeFile(display->logPath_);
        }
        return nullptr;
    }
    // The old values are saved before being overwritten. A variable that was absent is saved as
    // nullopt, so the destructor unsets it again instead of setting it to an empty string.
    for (const char* variable : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
        const char* old = std::getenv(variable);
        display->saved_.push_back(
            {variable, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    }
    ::setenv("DISPLAY", display->name_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return display;
}

XvfbDisplay::~XvfbDisplay() {
    for (const Saved& s : saved_) {
        if (s.value) {
            ::setenv(s.variable, s.value->c_str(), 1);
        } else {
            ::unsetenv(s.variable);
        }
    }
    if (process_) {
        process_->stop();
    }
    // Runs after the server has stopped, so no further output reaches the log.
    std::remove(logPath_.c_str());
}

std::string XvfbDisplay::describe() {
    return "display " + name_ + (process_->exited() ? " (its server has ended)" : "") +
           ", Xvfb said: " + readWholeFile(logPath_);
}

// `xdotool` exits with status 1 when no window matches, so the exit status is not checked. Only
// its output lines are parsed, and a run that does not end yields an empty list.
std::vector<WindowId> visibleWindowsOf(pid_t pid) {
    std::vector<WindowId> windows;
    // Exit status 1 when there is none.
    const auto result = runCommand(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, kXdotoolPatience);
    if (!result) {
        return windows;
    }
    std::istringstream lines(result->output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            windows.push_back(std::stoull(line));
        }
    }
    return windows;
}

std::string windowName(WindowId window) {
    const auto result =
        runCommand({"xdotool", "getwindowname", std::to_string(window)}, kXdotoolPatience);
    if (!result || result->exitCode != 0) {
        return {};
    }
    std::string name = result->output;
    // Strips the single newline that `xdotool` prints after the title.
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

testing::AssertionResult click(WindowId window, int x, int y) {
    // `--sync` waits until the pointer has arrived before the click is sent.
    return xdotool({"mousemove", "--window", std::to_string(window), "--sync", std::to_string(x),
                    std::to_string(y), "click", "1"});
}

// All actions go into one `xdotool` invocation so the button stays held across the moves. For
// example, ys {10, 50, 90} gives: move to 10, press, move to 50, move to 90, release. A single
// point presses and releases in place.
testing::AssertionResult dragVertically(WindowId window, int x, const std::vector<int>& ys) {
    if (ys.empty()) {
        return testing::AssertionFailure() << "a drag needs at least one point";
    }
    std::vector<std::string> arguments;
    const auto moveTo = [&](int y) {
        arguments.insert(arguments.end(), {"mousemove", "--window", std::to_string(window),
                                           "--sync", std::to_string(x), std::to_string(y)});
    };
    moveTo(ys.front());
    arguments.insert(arguments.end(), {"mousedown", "1"});
    for (std::size_t i = 1; i < ys.size(); ++i) {
        moveTo(ys[i]);
    }
    arguments.insert(arguments.end(), {"mouseup", "1"});
    return xdotool(arguments);
}

testing::AssertionResult pressKeys(WindowId window, const std::string& keys) {
    // With no window manager to assign focus, the window is focused explicitly. `--sync` waits for
    // the focus to arrive before the keys are typed.
    return xdotool({"windowfocus", "--sync", std::to_string(window), "key", keys});
}

}  // namespace e2e
