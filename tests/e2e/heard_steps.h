#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jack_server.h"

// What a recording client heard of a loop whose step s plays key `firstKey` + s, read as steps.
namespace e2e {

struct HeardNote {
    int step = 0;
    int velocity = 0;
};

// The note-ons (velocity above 0) on `channel` (1..16), in the order they were received.
std::vector<HeardNote> heardSteps(const std::vector<testsupport::RecordedEvent>& events,
                                  int channel, int firstKey);

// The velocities `step` was heard at, in order.
std::vector<int> velocitiesOf(const std::vector<HeardNote>& heard, int step);

// The loop as edited by the user goes through stages, each the steps that sound in one pass,
// in order (the toggles that are on). A walk follows the heard steps through the stages: each
// step must be the one that follows the step before it in the current stage, or in a later
// stage, which is then the current one. A stage once left never comes back; the first step
// heard is the first of the first stage. The walk does not say when an edit was made: on a
// loaded machine the program may take its time to see a click, and the steps played meanwhile
// still belong to the stage before.
using Stage = std::vector<int>;

struct LoopWalk {
    bool ok = true;
    std::string failure;    // what broke the walk
    std::size_t stage = 0;  // the stage of the last step heard
    int passesInStage = 0;  // how often its first step was heard since the walk came to it
};

LoopWalk walkLoop(const std::vector<HeardNote>& heard, const std::vector<Stage>& stages);

// Every step of `first`..`last` (inclusive) except those listed.
Stage stepsWithout(int first, int last, const std::vector<int>& off);

// Whether an All notes off on `channel` (1..16) was received after the last note-on there.
bool allNotesOffAfterLastNote(const std::vector<testsupport::RecordedEvent>& events, int channel);

}  // namespace e2e
