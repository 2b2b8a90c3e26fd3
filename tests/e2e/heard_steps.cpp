/*
 * Reads a recording of MIDI events as loop steps and checks them. heardSteps turns the note-ons on
 * one channel into step numbers and velocities, and velocitiesOf picks out one step's velocities.
 * walkLoop checks the order of those steps against stages built with stepsWithout, using
 * following() to find the step expected next. allNotesOffAfterLastNote checks that a channel ended
 * silent.
 */
#include "heard_steps.h"

#include <algorithm>
#include <optional>

namespace e2e {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kAllNotesOff = 123;

bool onChannel(const testsupport::RecordedEvent& e, std::uint8_t kind, int channel) {
    // The status byte carries the channel: kind + channel - 1, so a note-on on channel 3 is 0x92;
    // only three-byte messages count.
    return e.bytes.size() == 3 && e.bytes[0] == kind + channel - 1;
}

bool isNoteOn(const testsupport::RecordedEvent& e, int channel) {
    // A note-on with velocity 0 means a note-off in MIDI, so it is not counted as heard.
    return onChannel(e, kNoteOn, channel) && e.bytes[2] != 0;
}

// The step that follows `step` in the stage, or none if the stage does not play it.
std::optional<int> following(const Stage& stage, int step) {
    const auto at = std::find(stage.begin(), stage.end(), step);
    if (at == stage.end()) {
        return std::nullopt;
    }
    // After its last step a stage wraps to its first: in {0, 1, 2}, step 2 is followed by 0.
    return std::next(at) == stage.end() ? stage.front() : *std::next(at);
}

}  // namespace

std::vector<HeardNote> heardSteps(const std::vector<testsupport::RecordedEvent>& events,
                                  int channel, int firstKey) {
    std::vector<HeardNote> heard;
    for (const auto& e : events) {
        if (isNoteOn(e, channel)) {
            // The step is the key less firstKey: key 65 with firstKey 60 gives step 5.
            heard.push_back({e.bytes[1] - firstKey, e.bytes[2]});
        }
    }
    return heard;
}

std::vector<int> velocitiesOf(const std::vector<HeardNote>& heard, int step) {
    std::vector<int> velocities;
    for (const HeardNote& h : heard) {
        if (h.step == step) {
            velocities.push_back(h.velocity);
        }
    }
    return velocities;
}

LoopWalk walkLoop(const std::vector<HeardNote>& heard, const std::vector<Stage>& stages) {
    LoopWalk walk;
    // With nothing heard or no stages the walk is ok, at stage 0 with 0 passes.
    if (heard.empty() || stages.empty()) {
        return walk;
    }
    if (heard.front().step != stages.front().front()) {
        walk.ok = false;
        walk.failure = "the loop began with step " + std::to_string(heard.front().step);
        return walk;
    }
    walk.passesInStage = 1;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const int before = heard[i - 1].step;
        const int step = heard[i].step;
        if (following(stages[walk.stage], before) == step) {
            // A pass is counted each time the stage's first step comes round: in stage 0..15,
            // hearing 0..15 then 0 gives 2.
            walk.passesInStage += step == stages[walk.stage].front() ? 1 : 0;
            continue;
        }
        // Only later stages are searched, in order, and the first that fits wins; earlier ones are
        // never tried, so a stage once left cannot return.
        std::size_t later = walk.stage + 1;
        while (later < stages.size() && following(stages[later], before) != step) {
            ++later;
        }
        if (later == stages.size()) {
            walk.ok = false;
            walk.failure = "step " + std::to_string(step) + " followed step " +
                           std::to_string(before) + " (note-on " + std::to_string(i) + ", stage " +
                           std::to_string(walk.stage) + ")";
            return walk;
        }
        walk.stage = later;
        // A walk that enters a stage mid-pass counts 0 passes until that stage's first step is
        // heard.
        walk.passesInStage = step == stages[later].front() ? 1 : 0;
    }
    return walk;
}

Stage stepsWithout(int first, int last, const std::vector<int>& off) {
    Stage stage;
    // For example, 0, 15 and {5} give the 15 steps 0..4 and 6..15; first above last gives an empty
    // stage.
    for (int s = first; s <= last; ++s) {
        if (std::find(off.begin(), off.end(), s) == off.end()) {
            stage.push_back(s);
        }
    }
    return stage;
}

bool allNotesOffAfterLastNote(const std::vector<testsupport::RecordedEvent>& events, int channel) {
    bool ended = false;
    for (const auto& e : events) {
        if (isNoteOn(e, channel)) {
            // A later note-on undoes an earlier All notes off; with no events the answer is false.
            ended = false;
        } else if (onChannel(e, kControlChange, channel) && e.bytes[1] == kAllNotesOff) {
            ended = true;
        }
    }
    return ended;
}

}  // namespace e2e
