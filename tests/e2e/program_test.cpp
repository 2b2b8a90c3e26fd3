// One copy of the program as a user runs it: clicks and drags heard, saved, and closed; and a
// measure copied between two copies through the clipboard.
#include "program_as_a_user.h"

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
