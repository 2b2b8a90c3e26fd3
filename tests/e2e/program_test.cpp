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
using namespace e2e;

namespace {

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
int columnLeft(int step) {
    return 94 + 38 * step;
}
int toggleX(int step) {
    return columnLeft(step) + 12 + 8;
}
constexpr int kToggleY = 2 + 30 + 8;
int faderX(int step) {
    return columnLeft(step) + 30 + 3;
}
constexpr int kFaderTop = 2 + 19;
constexpr int kFaderHeight = 115;
// The velocity the fader takes when let go at y; a pixel is more than one step of the range, so
// what the program makes of the pixel may be one off.
int faderVelocityAt(int y) {
    return (kFaderTop + kFaderHeight - y) * 127 / kFaderHeight;
}

// A note sounds at its sample's velocity as a percentage of the setup's volume, truncated, the
// percentage taken as the single-precision 0.01 (volume 100 and velocity 100 give 99).
int heardVelocity(int velocity, int volume) {
    const double v = std::trunc(volume * static_cast<double>(0.01f) * velocity);
    return static_cast<int>(std::clamp(v, 0.0, 127.0));
}

std::string describe(const std::vector<HeardNote>& heard) {
    std::string text = std::to_string(heard.size()) + " note-ons, the last ones (step/velocity):";
    const std::size_t from = heard.size() > 48 ? heard.size() - 48 : 0;
    for (std::size_t i = from; i < heard.size(); ++i) {
        text += " " + std::to_string(heard[i].step) + "/" + std::to_string(heard[i].velocity);
    }
    return text;
}

std::string describe(const LoopWalk& walk) {
    if (!walk.ok) {
        return walk.failure;
    }
    return "stage " + std::to_string(walk.stage) + " with " + std::to_string(walk.passesInStage) +
           " passes heard";
}

std::string difference(const json& expected, const json& actual) {
    return json::diff(expected, actual).dump();
}

}  // namespace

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

TEST_F(ProgramAsAUser, HearsClicksAndDragsSavesThemAndClosesWithoutTheChangeAfter) {
    constexpr int kToggled = 5;  // turned off by a click
    constexpr int kDragged = 9;  // its velocity fader dragged down
    constexpr int kLater = 12;   // turned off after the save, and not saved
    const json setup = loopSetup(recorder->portName());
    const fs::path file = dir / "loop.ozk";
    ASSERT_TRUE(buildSettingsFile(setup, file));
    const std::optional<json> original = dumpSettingsFile(file);
    ASSERT_TRUE(original);
    Copy& copy = startCopy(file);
    ASSERT_TRUE(waitForWindow(copy));

    const std::vector<Stage> stages = {stepsWithout(0, 15, {}), stepsWithout(0, 15, {kToggled}),
                                       stepsWithout(0, 15, {kToggled, kLater})};

    // Space plays the edited measure from its first step, every step in order.
    ASSERT_TRUE(pressKeys(copy.window, "space"));
    LoopWalk walk = waitForWalk(stages, [](const LoopWalk& w) { return w.passesInStage >= 2; });
    SKIP_IF_SERVER_LOST_IT(!walk.ok, describe(walk));
    ASSERT_TRUE(walk.ok && walk.stage == 0 && walk.passesInStage >= 2)
        << describe(walk) << "; " << describe(heard());

    // A click on a step's toggle: from a pass on the step is left out, and stays out.
    ASSERT_TRUE(click(copy.window, toggleX(kToggled), kToggleY));
    walk =
        waitForWalk(stages, [](const LoopWalk& w) { return w.stage >= 1 && w.passesInStage >= 2; });
    SKIP_IF_SERVER_LOST_IT(!walk.ok, describe(walk));
    ASSERT_TRUE(walk.ok && walk.stage == 1 && walk.passesInStage >= 2)
        << describe(walk) << "; " << describe(heard());

    // A drag down a step's velocity fader: from a pass on the step sounds at the velocity where
    // the fader was let go, and only the values passed on the way down may be heard before.
    const int before = heardVelocity(100, kVolume);
    const int dropY = kFaderTop + 90;
    const int dropVelocity = faderVelocityAt(dropY);
    ASSERT_TRUE(dragVertically(copy.window, faderX(kDragged),
                               {kFaderTop + 40, kFaderTop + 60, kFaderTop + 80, dropY}));
    std::vector<int> dragged;
    recorder->waitUntil(
        [&](const auto& events) {
            dragged = velocitiesOf(heardSteps(events, kChannel, kFirstKey), kDragged);
            const std::size_t n = dragged.size();
            return n >= 3 && dragged[n - 1] == dragged[n - 2] && dragged[n - 2] == dragged[n - 3] &&
                   dragged.back() <= heardVelocity(dropVelocity + 1, kVolume);
        },
        kPatience);
    const std::vector<HeardNote> afterDrag = heard();
    ASSERT_TRUE(!dragged.empty() && dragged.back() <= heardVelocity(dropVelocity + 1, kVolume) &&
                dragged.back() >= heardVelocity(dropVelocity - 1, kVolume))
        << describe(afterDrag);
    EXPECT_TRUE(std::is_sorted(dragged.rbegin(), dragged.rend())) << describe(afterDrag);
    EXPECT_EQ(dragged.front(), before) << describe(afterDrag);
    for (int step = 0; step < 16; ++step) {
        if (step != kDragged) {
            for (const int v : velocitiesOf(afterDrag, step)) {
                ASSERT_EQ(v, before) << "step " << step << " changed; " << describe(afterDrag);
            }
        }
    }
    walk = walkLoop(afterDrag, stages);
    SKIP_IF_SERVER_LOST_IT(!walk.ok, describe(walk));
    ASSERT_TRUE(walk.ok && walk.stage == 1) << describe(walk) << "; " << describe(afterDrag);

    // Ctrl+S: the file holds the step turned off and the velocity the fader was left at, the very
    // one heard, and nothing else changed.
    ASSERT_TRUE(pressKeys(copy.window, "ctrl+s"));
    const auto edited = [&](const json& saved) -> std::optional<json> {
        const json::json_pointer at("/measures/0/samples/" + std::to_string(kDragged) +
                                    "/velocity");
        if (!saved.contains(at) || !saved.at(at).is_number_integer()) {
            return std::nullopt;
        }
        const json& velocity = saved.at(at);
        json expected = *original;
        expected["measures"][0]["samples"][kToggled]["on"] = 0;
        expected["measures"][0]["samples"][kDragged]["velocity"] = velocity;
        return expected;
    };
    const std::optional<json> saved = waitForFile(file, edited);
    ASSERT_TRUE(saved) << "the saved file cannot be read";
    ASSERT_TRUE(edited(*saved)) << saved->dump();
    ASSERT_EQ(*saved, *edited(*saved)) << difference(*edited(*saved), *saved);
    const int savedVelocity = (*saved)["measures"][0]["samples"][kDragged]["velocity"];
    EXPECT_NEAR(savedVelocity, dropVelocity, 1);
    EXPECT_EQ(dragged.back(), heardVelocity(savedVelocity, kVolume));
    const std::string savedBytes = readWholeFile(file);

    // Another click, heard, then Ctrl+Q: the program asks about the unsaved change; Don't Save
    // closes it, and the file keeps what Ctrl+S wrote.
    ASSERT_TRUE(click(copy.window, toggleX(kLater), kToggleY));
    walk =
        waitForWalk(stages, [](const LoopWalk& w) { return w.stage >= 2 && w.passesInStage >= 1; });
    SKIP_IF_SERVER_LOST_IT(!walk.ok, describe(walk));
    ASSERT_TRUE(walk.ok && walk.stage == 2) << describe(walk) << "; " << describe(heard());
    ASSERT_TRUE(pressKeys(copy.window, "ctrl+q"));
    WindowId question = 0;
    ASSERT_TRUE(waitForQuestion(copy, question));
    ASSERT_TRUE(pressKeys(question, "alt+d"));
    ASSERT_TRUE(waitForExit(copy));
    EXPECT_EQ(readWholeFile(file), savedBytes);

    // Closing while playing leaves no note sounding, and what was heard up to the end followed
    // the edits.
    const bool ended = recorder->waitUntil(
        [](const auto& events) { return allNotesOffAfterLastNote(events, kChannel); }, kPatience);
    SKIP_IF_SERVER_LOST_IT(!ended, "no All notes off after the last note");
    EXPECT_TRUE(ended) << "no All notes off after the last note; " << describe(heard());
    walk = walkLoop(heard(), stages);
    SKIP_IF_SERVER_LOST_IT(!walk.ok, describe(walk));
    EXPECT_TRUE(walk.ok && walk.stage == 2) << describe(walk) << "; " << describe(heard());
}

TEST_F(ProgramAsAUser, AMeasureCopiedInOneCopyIsPastedIntoTheEditedMeasureOfAnother) {
    // The first copy edits a measure unlike any other: chords, programs, velocities, pans and
    // durations of their own, and some steps off.
    json first = loopSetup(recorder->portName());
    for (int s = 0; s < 16; ++s) {
        first["measures"][0]["samples"][s] = sampleJson({.on = s % 5 == 3 ? 0 : 1,
                                                         .notes = {s - 12, s - 5, s},
                                                         .program = (7 * s) % 128,
                                                         .velocity = 20 + 6 * s,
                                                         .pan = 127 - 8 * s,
                                                         .duration = s % 17});
    }
    // The second edits measure 4 (index 3), below the first on the screen.
    json second = loopSetup(recorder->portName());
    second["editMeasure"] = 3;
    second["windowTop"] = 300;
    for (auto& measure : second["measures"]) {
        for (int s = 0; s < 16; ++s) {
            measure["samples"][s]["notes"] = {24 - s};
        }
    }
    const fs::path firstFile = dir / "first.ozk";
    const fs::path secondFile = dir / "second.ozk";
    ASSERT_TRUE(buildSettingsFile(first, firstFile));
    ASSERT_TRUE(buildSettingsFile(second, secondFile));
    const std::optional<json> firstRead = dumpSettingsFile(firstFile);
    const std::optional<json> secondRead = dumpSettingsFile(secondFile);
    ASSERT_TRUE(firstRead && secondRead);
    const std::string firstBytes = readWholeFile(firstFile);

    Copy& copier = startCopy(firstFile);
    Copy& paster = startCopy(secondFile);
    ASSERT_TRUE(waitForWindow(copier));
    ASSERT_TRUE(waitForWindow(paster));

    // The paste must not come before the copy has reached the clipboard: another program reads
    // the clipboard until it holds a measure.
    ASSERT_TRUE(pressKeys(copier.window, "ctrl+c"));
    bool onClipboard = false;
    std::string peerSaid;
    for (const auto giveUp = Clock::now() + kPatience; !onClipboard && Clock::now() < giveUp;) {
        const auto result = runCommand({THRUMBLEWORX_CLIPBOARD_PEER, "paste"}, kPatience);
        peerSaid = result ? result->output : "nothing";
        // Its first line of digits is the format found, 0 for none.
        std::istringstream lines(peerSaid);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                onClipboard = line != "0";
                break;
            }
        }
    }
    ASSERT_TRUE(onClipboard) << "no measure on the clipboard: " << peerSaid;

    ASSERT_TRUE(pressKeys(paster.window, "ctrl+v"));
    ASSERT_TRUE(pressKeys(paster.window, "ctrl+s"));
    const auto pasted = [&](const json&) -> std::optional<json> {
        json expected = *secondRead;
        expected["measures"][3]["samples"] = (*firstRead)["measures"][0]["samples"];
        return expected;
    };
    const std::optional<json> saved = waitForFile(secondFile, pasted);
    ASSERT_TRUE(saved) << "the saved file cannot be read";
    EXPECT_EQ(*saved, *pasted(*saved)) << difference(*pasted(*saved), *saved);
    EXPECT_EQ(readWholeFile(firstFile), firstBytes);

    // A copy changes nothing, and the save left nothing unsaved: both close without a question.
    ASSERT_TRUE(pressKeys(copier.window, "ctrl+q"));
    EXPECT_TRUE(waitForExit(copier));
    ASSERT_TRUE(pressKeys(paster.window, "ctrl+q"));
    EXPECT_TRUE(waitForExit(paster));
}
