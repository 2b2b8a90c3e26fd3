// Several copies of the program side by side, as a musician runs them: one Space starts and
// stops them all, Ctrl+Space only its own; copies that find the built-in synth busy play
// through the copy that holds it, and take it over when that copy closes.
#include <fstream>
#include <sstream>

#include "program_as_a_user.h"

namespace {

// Each copy's loop plays on a channel of its own: copy i on channel i + 1.
json loopOnChannel(const std::string& port, int channel, int top) {
    json setup = loopSetup(port);
    setup["channel"] = channel;
    setup["windowTop"] = top;
    return setup;
}

// The note-ons heard on `channel` after the first `from` events.
std::size_t noteOnsAfter(const std::vector<testsupport::RecordedEvent>& events, std::size_t from,
                         int channel) {
    std::size_t n = 0;
    for (std::size_t i = from; i < events.size(); ++i) {
        const auto& b = events[i].bytes;
        n += b.size() == 3 && b[0] == 0x90 + channel - 1 && b[2] > 0;
    }
    return n;
}

}  // namespace

class CopiesAsAUser : public ProgramAsAUser {
protected:
    // Starts `count` copies on their own channels and waits for their windows.
    void startCopies(int count, const std::string& port) {
        for (int i = 0; i < count; ++i) {
            const fs::path file = dir / ("copy" + std::to_string(i + 1) + ".ozk");
            ASSERT_TRUE(buildSettingsFile(loopOnChannel(port, i + 1, 10 + 200 * i), file));
            // One after the other: the first holds the built-in synth, the others borrow it.
            ASSERT_TRUE(waitForWindow(startCopy(file)));
        }
    }

    void closeAll() {
        for (Copy& copy : copies) {
            if (copy.process && !copy.process->exited()) {
                EXPECT_TRUE(pressKeys(copy.window, "ctrl+q"));
                EXPECT_TRUE(waitForExit(copy));
            }
        }
    }

    // Whether the built-in synth, which plays to this JACK server, sounds within a few seconds
    // of recording. Silence is listened to for as long as the patience allows. With `sounding`
    // false: whether a whole recording of two seconds is silent within the patience.
    bool synthHeard(bool sounding = true) {
        const auto giveUp = Clock::now() + kPatience;
        while (Clock::now() < giveUp) {
            // The synth's client may carry a number when it opened while the last holder's
            // client was still on its way out.
            std::string port;
            if (const auto ports = runCommand({"jack_lsp"}, kPatience)) {
                std::istringstream lines(ports->output);
                for (std::string line; std::getline(lines, line);) {
                    if (line.starts_with("thrumbleworx-synth") && line.ends_with(":left")) {
                        port = line;
                    }
                }
            }
            if (port.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            }
            const std::string samples = temporaryFile("synth-samples");
            const std::string cycles = temporaryFile("synth-cycles");
            const auto result =
                runCommand({JACK_AUDIO_CAPTURE, "--port", port, "--seconds", "2", "--samples",
                            samples, "--cycles", cycles, "--name", "listener"},
                           kPatience);
            float peak = 0;
            std::ifstream raw(samples, std::ios::binary);
            for (float s = 0; raw.read(reinterpret_cast<char*>(&s), sizeof s);) {
                peak = std::max(peak, std::abs(s));
            }
            std::remove(samples.c_str());
            std::remove(cycles.c_str());
            if (result && result->exitCode == 0 && (peak > 0.01f) == sounding) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
};

TEST_F(CopiesAsAUser, OneSpaceStartsAndStopsEveryCopyAndCtrlSpaceOnlyItsOwn) {
    ASSERT_NO_FATAL_FAILURE(startCopies(3, recorder->portName()));

    ASSERT_TRUE(pressKeys(copies[0].window, "space"));
    const bool allPlay = recorder->waitUntil(
        [](const auto& events) {
            return noteOnsAfter(events, 0, 1) > 2 && noteOnsAfter(events, 0, 2) > 2 &&
                   noteOnsAfter(events, 0, 3) > 2;
        },
        kPatience);
    SKIP_IF_SERVER_LOST_IT(!allPlay, "not every copy was heard");
    ASSERT_TRUE(allPlay) << "not every copy started: " << describe(heard());

    // Space in another copy stops them all, and nothing is left sounding.
    ASSERT_TRUE(pressKeys(copies[1].window, "space"));
    const bool allStopped = recorder->waitUntil(
        [](const auto& events) {
            return allNotesOffAfterLastNote(events, 1) && allNotesOffAfterLastNote(events, 2) &&
                   allNotesOffAfterLastNote(events, 3);
        },
        kPatience);
    SKIP_IF_SERVER_LOST_IT(!allStopped, "no All notes off on every channel");
    ASSERT_TRUE(allStopped) << "not every copy stopped";

    // Ctrl+Space: the third copy alone. Once it has been heard a few times, the others must not
    // have been heard since the stop.
    const std::size_t stoppedAt = recorder->recorded().size();
    ASSERT_TRUE(pressKeys(copies[2].window, "ctrl+space"));
    const bool thirdPlays = recorder->waitUntil(
        [&](const auto& events) { return noteOnsAfter(events, stoppedAt, 3) > 8; }, kPatience);
    SKIP_IF_SERVER_LOST_IT(!thirdPlays, "the third copy was not heard");
    ASSERT_TRUE(thirdPlays);
    const auto events = recorder->recorded();
    EXPECT_EQ(noteOnsAfter(events, stoppedAt, 1), 0u);
    EXPECT_EQ(noteOnsAfter(events, stoppedAt, 2), 0u);
    ASSERT_TRUE(pressKeys(copies[2].window, "ctrl+space"));
    closeAll();
}

TEST_F(CopiesAsAUser, CopiesBorrowTheBuiltInSynthAndTakeItOverWhenItsHolderCloses) {
    ASSERT_NO_FATAL_FAILURE(startCopies(3, "MIDI Mapper"));

    // Only the second copy plays, through the first, which holds the synth.
    ASSERT_TRUE(pressKeys(copies[1].window, "ctrl+space"));
    EXPECT_TRUE(synthHeard()) << "a copy that borrows the synth is not heard";
    ASSERT_TRUE(pressKeys(copies[1].window, "ctrl+space"));

    // While they all play, the holder is the master: it refuses to close, and says why.
    // A copy acts on its own Space when it reads its own broadcast, which may come after a key
    // pressed next: the Ctrl+Q waits until the copies have been heard, and the close after the
    // stop until the synth is silent (the holder plays on it too).
    ASSERT_TRUE(synthHeard(false)) << "the second copy did not stop";
    ASSERT_TRUE(pressKeys(copies[0].window, "space"));
    ASSERT_TRUE(synthHeard()) << "the copies did not start";
    ASSERT_TRUE(pressKeys(copies[0].window, "ctrl+q"));
    WindowId note = 0;
    ASSERT_TRUE(waitForQuestion(copies[0], note));
    EXPECT_NE(windowName(note).find("NOTE"), std::string::npos) << windowName(note);
    ASSERT_TRUE(pressKeys(note, "Return"));
    ASSERT_TRUE(pressKeys(copies[0].window, "space"));
    ASSERT_TRUE(synthHeard(false)) << "the copies did not stop";
    EXPECT_FALSE(copies[0].process->exited());

    // The holder closes (it does not play, so it may); the others open the synth afresh, one
    // holding it and the other borrowing from it, and the third copy is heard through whichever
    // holds it now.
    ASSERT_TRUE(pressKeys(copies[0].window, "ctrl+q"));
    ASSERT_TRUE(waitForExit(copies[0]));
    ASSERT_TRUE(pressKeys(copies[2].window, "ctrl+space"));
    EXPECT_TRUE(synthHeard()) << "no copy took the synth over";
    ASSERT_TRUE(pressKeys(copies[2].window, "ctrl+space"));
    closeAll();
}
