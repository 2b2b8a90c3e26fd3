#pragma once

// The program as a user runs it: its window on a private X server, driven with the mouse and the
// keyboard through xdotool; its MIDI heard by a recording client of a private JACK server; its
// settings files read back with `ozk dump`.
//
// The machines these tests run on may be loaded: the program may see a click late, and steps go
// on playing meanwhile. So nothing here depends on how soon something happens, only on what and
// in which order: every wait is for a condition, with a deadline of many seconds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/xdg_sandbox.h"
#include "command.h"
#include "heard_steps.h"
#include "jack_server.h"
#include "settings_files.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace e2e {

using Clock = std::chrono::steady_clock;

// How long anything may take on a loaded machine: a start, a save, a few passes of the loop.
constexpr std::chrono::seconds kPatience{30};
constexpr std::chrono::seconds kStartPatience{60};

// The loop of loopSetup(): channel 3, step s plays key 60 + s, volume 100.
constexpr int kChannel = 3;
constexpr int kFirstKey = 60;
constexpr int kVolume = 100;

// Where the panel puts a sample's controls: the column of step s (0..15) starts at
// x = 94 + 38 s, y = 2. In it the on/off toggle (17 x 17) stands at (12, 30), and the velocity
// fader's bar (6 x 115) at (30, 19), its range 0..127 laid from the bottom up.
inline int columnLeft(int step) {
    return 94 + 38 * step;
}
inline int toggleX(int step) {
    return columnLeft(step) + 12 + 8;
}
constexpr int kToggleY = 2 + 30 + 8;
inline int faderX(int step) {
    return columnLeft(step) + 30 + 3;
}
constexpr int kFaderTop = 2 + 19;
constexpr int kFaderHeight = 115;
// The velocity the fader takes when let go at y; a pixel is more than one step of the range, so
// what the program makes of the pixel may be one off.
inline int faderVelocityAt(int y) {
    return (kFaderTop + kFaderHeight - y) * 127 / kFaderHeight;
}

// A note sounds at its sample's velocity as a percentage of the setup's volume, truncated, the
// percentage taken as the single-precision 0.01 (volume 100 and velocity 100 give 99).
inline int heardVelocity(int velocity, int volume) {
    const double v = std::trunc(volume * static_cast<double>(0.01f) * velocity);
    return static_cast<int>(std::clamp(v, 0.0, 127.0));
}

inline std::string describe(const std::vector<HeardNote>& heard) {
    std::string text = std::to_string(heard.size()) + " note-ons, the last ones (step/velocity):";
    const std::size_t from = heard.size() > 48 ? heard.size() - 48 : 0;
    for (std::size_t i = from; i < heard.size(); ++i) {
        text += " " + std::to_string(heard[i].step) + "/" + std::to_string(heard[i].velocity);
    }
    return text;
}

inline std::string describe(const LoopWalk& walk) {
    if (!walk.ok) {
        return walk.failure;
    }
    return "stage " + std::to_string(walk.stage) + " with " + std::to_string(walk.passesInStage) +
           " passes heard";
}

inline std::string difference(const json& expected, const json& actual) {
    return json::diff(expected, actual).dump();
}

}  // namespace e2e

using namespace e2e;  // NOLINT: the tests read as the user's actions

// Lost MIDI shows as a broken walk or a missing last message. When that happens while the server
// reported that it lost cycles, the server (not the program) may have dropped what is missing:
// the test is skipped with the reason. A walk that holds but never reaches the stage an edit
// should bring is the program's fault, whatever the server did.
#define SKIP_IF_SERVER_LOST_IT(missing, what)                                                \
    do {                                                                                     \
        if ((missing) && serverLostCycles()) {                                               \
            GTEST_SKIP() << "the JACK server lost cycles, and maybe the MIDI missing here: " \
                         << (what);                                                          \
        }                                                                                    \
    } while (false)

class ProgramAsAUser : public testing::Test {
protected:
    // One running copy of the program.
    struct Copy {
        std::unique_ptr<testsupport::ChildProcess> process;
        fs::path file;
        std::string logPath;
        WindowId window = 0;  // its main window, once shown
    };

    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "jackd"}) {
            if (!onPath(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        std::string error;
        display = XvfbDisplay::start(&error);
        ASSERT_TRUE(display) << error;
        server = testsupport::JackServer::start({48000, 64}, &error);
        ASSERT_TRUE(server) << error;
        recorder = testsupport::JackRecorder::start("rec", &error);
        ASSERT_TRUE(recorder) << error;
        xrunsAtStart = server->xrunReports();
        char pattern[] = "/tmp/thrumbleworx-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        for (Copy& copy : copies) {
            if (copy.process) {
                copy.process->stop();
            }
            std::remove(copy.logPath.c_str());
        }
        if (!dir.empty()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    bool serverLostCycles() const { return server->xrunReports() > xrunsAtStart; }

    // Starts the program on the settings file.
    Copy& startCopy(const fs::path& file) {
        Copy& copy = copies.emplace_back();
        copy.file = file;
        copy.logPath = temporaryFile("program-log");
        copy.process =
            testsupport::ChildProcess::spawn({THRUMBLEWORX_PROGRAM, file.string()}, copy.logPath);
        return copy;
    }

    // The main window, titled with the file's name: the copy has read it.
    testing::AssertionResult waitForWindow(Copy& copy) {
        if (!copy.process) {
            return testing::AssertionFailure() << "the program could not be started";
        }
        std::string shown;
        const auto giveUp = Clock::now() + kStartPatience;
        while (Clock::now() < giveUp) {
            if (copy.process->exited()) {
                return testing::AssertionFailure()
                       << "the program ended before it showed its window: "
                       << readWholeFile(copy.logPath) << "; " << display->describe();
            }
            shown.clear();
            for (const WindowId w : visibleWindowsOf(copy.process->pid())) {
                const std::string name = windowName(w);
                if (name.ends_with(copy.file.filename().string())) {
                    copy.window = w;
                    return testing::AssertionSuccess();
                }
                shown += " \"" + name + "\"";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return testing::AssertionFailure()
               << "no main window; windows shown:" << shown << "; " << readWholeFile(copy.logPath);
    }

    // The save-changes question: a second window of the copy.
    testing::AssertionResult waitForQuestion(Copy& copy, WindowId& question) {
        const auto giveUp = Clock::now() + kPatience;
        while (Clock::now() < giveUp) {
            if (copy.process->exited()) {
                return testing::AssertionFailure()
                       << "the program closed without asking: " << readWholeFile(copy.logPath);
            }
            for (const WindowId w : visibleWindowsOf(copy.process->pid())) {
                if (w != copy.window) {
                    question = w;
                    return testing::AssertionSuccess();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return testing::AssertionFailure() << "no question was shown";
    }

    testing::AssertionResult waitForExit(Copy& copy) {
        const std::optional<int> status = copy.process->wait(kPatience);
        if (!status) {
            return testing::AssertionFailure()
                   << "the program is still running, with "
                   << visibleWindowsOf(copy.process->pid()).size() << " windows shown";
        }
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            return testing::AssertionFailure() << "the program ended with status " << *status
                                               << ": " << readWholeFile(copy.logPath);
        }
        return testing::AssertionSuccess();
    }

    std::vector<HeardNote> heard() const {
        return heardSteps(recorder->recorded(), kChannel, kFirstKey);
    }

    // Waits until the walk through the stages fails or `done` holds for it.
    LoopWalk waitForWalk(const std::vector<Stage>& stages,
                         const std::function<bool(const LoopWalk&)>& done) const {
        LoopWalk walk;
        recorder->waitUntil(
            [&](const auto& events) {
                walk = walkLoop(heardSteps(events, kChannel, kFirstKey), stages);
                return !walk.ok || done(walk);
            },
            kPatience);
        return walk;
    }

    // Waits until the settings file reads as `expected(what it holds)`; returns what it holds
    // last (none if it could not be read).
    std::optional<json> waitForFile(
        const fs::path& file, const std::function<std::optional<json>(const json&)>& expected) {
        std::optional<json> read;
        const auto giveUp = Clock::now() + kPatience;
        while (Clock::now() < giveUp) {
            read = dumpSettingsFile(file);
            if (read) {
                const std::optional<json> wanted = expected(*read);
                if (wanted && *wanted == *read) {
                    return read;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return read;
    }

    XdgSandbox sandbox;  // the program's settings and desktop files go there
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<testsupport::JackServer> server;
    std::unique_ptr<testsupport::JackRecorder> recorder;
    int xrunsAtStart = 0;
    fs::path dir;
    std::deque<Copy> copies;
};
