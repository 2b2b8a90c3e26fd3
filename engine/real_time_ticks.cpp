#include "engine/real_time_ticks.h"

#include <algorithm>

namespace {

// A timer that finds steps already overdue (a tempo faster than the thread can keep up with)
// still sleeps this long between calls, so that a real-time thread never spins.
constexpr std::int64_t kShortestSleepNs = 1'000'000;

}  // namespace

RealTimeTickSource::RealTimeTickSource(platform::MidiOutput& midi, std::int64_t leadNs,
                                       int timerPriority)
    : midi_(midi), leadNs_(leadNs), timerPriority_(timerPriority) {}

RealTimeTickSource::~RealTimeTickSource() {
    stop();
}

bool RealTimeTickSource::start(std::uint32_t, std::function<void()>, StepDriven* steps) {
    stop();
    steps_ = steps;
    if (steps_ == nullptr) {
        return false;
    }
    running_ = true;
    attach();
    return true;
}

void RealTimeTickSource::stop() {
    detach();
    running_ = false;
}

void RealTimeTickSource::reschedule() {
    if (timer_.running()) {
        timer_.wake();
    }
}

void RealTimeTickSource::portChanged() {
    if (!running_) {
        return;
    }
    detach();
    attach();
}

void RealTimeTickSource::attach() {
    const platform::MidiOutHandle handle = steps_->stepPort();
    if (handle != platform::kNoMidiOutHandle && midi_.attachCycleClient(handle, this)) {
        attached_ = handle;
        return;
    }
    const int audio = midi_.audioThreadPriority();
    const int priority = audio >= 0 ? std::min(timerPriority_, audio - 1) : timerPriority_;
    timer_.start(
        [this](std::int64_t nowNs) -> std::int64_t {
            const std::int64_t next = steps_->playStepsDueBefore(nowNs + leadNs_, nullptr);
            return next == 0 ? 0 : std::max(next - leadNs_, nowNs + kShortestSleepNs);
        },
        priority);
}

void RealTimeTickSource::detach() {
    if (attached_ != platform::kNoMidiOutHandle) {
        midi_.detachCycleClient(attached_);
        attached_ = platform::kNoMidiOutHandle;
    }
    timer_.stop();
}

void RealTimeTickSource::renderCycle(std::int64_t untilNs, platform::CycleWriter& out) {
    steps_->playStepsDueBefore(untilNs, &out);
}
