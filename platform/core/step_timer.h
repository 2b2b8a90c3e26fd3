#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A thread that sleeps until the moment its callback asks for, and can be woken early from any
// thread. It keeps time for outputs that have no cycle of their own: it wakes only when there
// is something to do, never on a fixed tick. While stopped there is no thread.
class StepTimer {
public:
    // Called on the timer's thread with the current CLOCK_MONOTONIC time; returns the instant
    // to be called next, or 0 to sleep until wake().
    using Callback = std::function<std::int64_t(std::int64_t nowNs)>;

    StepTimer();
    ~StepTimer();
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    // Stops a running timer, then calls `callback` at once on a new thread running at
    // SCHED_FIFO `priority` where the system allows it (below 1: a normal thread). False if the
    // thread could not start.
    bool start(Callback callback, int priority);
    // Any thread, never waits: the callback runs again as soon as the thread can.
    void wake();
    // Returns once the callback has returned for the last time. Not from the callback.
    void stop();

    bool running() const { return thread_.joinable(); }

private:
    void run(int priority);

    std::mutex control_;  // start and stop
    std::thread thread_;
    Callback callback_;
    const int wakeFd_;  // an eventfd, open while the object lives: wake() and stop() write to it
    std::atomic<bool> stopRequested_{false};
};

}  // namespace platform
