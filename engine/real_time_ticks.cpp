#include "engine/real_time_ticks.h"

#include <algorithm>
#include <limits>

namespace {

// A timer that finds steps already overdue (a tempo faster than the thread can keep up with)
// still sleeps this long between calls, so that a real-time thread never spins.
constexpr std::int64_t kShortestSleepNs = 1'000'000;

// The mark while a cycle works out its steps: no cycle is skipped because of it, since only the
// cycle that set it reads it before replacing it.
constexpr std::int64_t kWorkingOut = std::numeric_limits<std::int64_t>::max();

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
    nothingBeforeNs_.store(0, std::memory_order_release);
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
    nothingBeforeNs_.store(0, std::memory_order_release);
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
    // The cycles before the next step need not call again. A reschedule (a new tempo) that comes
    // while the steps are worked out clears the mark; the compare-exchange then finds it cleared
    // and leaves it so, and the next cycle asks again with the new tempo.
    nothingBeforeNs_.exchange(kWorkingOut, std::memory_order_acq_rel);
    const std::int64_t next = steps_->playStepsDueBefore(untilNs, &out);
    std::int64_t expected = kWorkingOut;
    nothingBeforeNs_.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
}
