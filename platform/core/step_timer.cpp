/*
 * Runs one worker thread that calls the callback each time the instant it last returned has come,
 * and sleeps in between on an eventfd, so wake() from any thread cuts the sleep short. start and
 * stop serialize on control_. Each sets stopRequested_, writes the eventfd and joins the old
 * thread before anything else changes. start stores the new callback before creating the thread,
 * so the thread only ever sees a finished callback.
 */
#include "platform/core/step_timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/core/clock.h"

namespace platform {

StepTimer::StepTimer() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StepTimer::~StepTimer() {
    stop();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

bool StepTimer::start(Callback callback, int priority) {
    std::lock_guard lock(control_);
    if (thread_.joinable()) {
        stopRequested_.store(true);
        wake();
        thread_.join();
    }
    if (wakeFd_ < 0) {
        return false;
    }
    callback_ = std::move(callback);
    stopRequested_.store(false);
    try {
        thread_ = std::thread([this, priority] { run(priority); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void StepTimer::wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void StepTimer::stop() {
    std::lock_guard lock(control_);
    if (thread_.joinable()) {
        stopRequested_.store(true);
        wake();
        thread_.join();
    }
}

void StepTimer::run(int priority) {
    const SavedThreadPriority saved =
        priority >= 1 ? raiseThreadPriority(priority) : SavedThreadPriority{};
    // next starts at now, so the first pass calls the callback at once.
    std::int64_t next = monotonicNs();
    while (!stopRequested_.load()) {
        const std::int64_t now = monotonicNs();
        if (next != 0 && now >= next) {
            next = callback_(now);
            continue;
        }
        // Sleep until the next moment or a wake-up. poll's timeout is in whole milliseconds, so
        // the last part is slept exactly on the clock.
        int timeoutMs = -1;
        if (next != 0) {
            const std::int64_t left = next - now;
            // Example: with 2.7 ms left, poll waits 2 ms; the next pass finds 0.7 ms left, rounds
            // that down to 0 and sleeps to the exact instant below.
            timeoutMs = static_cast<int>(left / 1'000'000);
        }
        if (timeoutMs == 0) {
            timespec until{static_cast<time_t>(next / 1'000'000'000),
                           static_cast<long>(next % 1'000'000'000)};
            // Because the wake-up time is absolute, a retry after EINTR still aims at the same
            // instant.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
            continue;
        }
        pollfd fd{wakeFd_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) > 0) {
            std::uint64_t count = 0;
            // Reading drains the eventfd, so several wake() calls count as one and poll does not
            // return at once on the next pass.
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
            next = monotonicNs();  // woken: ask the callback again
        }
    }
    restoreThreadPriority(saved);
}

}  // namespace platform
