#include "platform/core/step_timer.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace {

using namespace std::chrono_literals;

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

// Waits up to 10 s: a loaded machine may run the timer's thread late.
bool waitFor(const std::atomic<int>& value, int atLeast) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (value.load() < atLeast && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(1ms);
    }
    return value.load() >= atLeast;
}

// The callback runs at once, then at the moments it asks for and never before them; while it
// runs there is one thread, while stopped none.
TEST(StepTimer, CallsBackAtTheMomentsAskedForAndNeverBefore) {
    platform::StepTimer timer;
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;  // (asked for, called at)
    std::atomic<int> count{0};
    std::int64_t asked = 0;
    std::thread([] {}).join();  // a sanitizer's helper thread comes with the first thread
    const int threadsBefore = threadCount();
    ASSERT_TRUE(timer.start(
        [&](std::int64_t nowNs) -> std::int64_t {
            std::lock_guard lock(mutex);
            calls.emplace_back(asked, nowNs);
            ++count;
            // Uneven gaps, some shorter than a millisecond.
            asked = nowNs + (count % 3 == 0 ? 300'000 : 2'700'000);
            return asked;
        },
        0));
    EXPECT_TRUE(waitFor(count, 10));
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    timer.stop();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(threadCount(), threadsBefore);
    const int atStop = count.load();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(count.load(), atStop);
    std::lock_guard lock(mutex);
    for (const auto& [wanted, at] : calls) {
        EXPECT_GE(at, wanted);
    }
}

// A callback that asks for nothing sleeps until woken; a wake-up also cuts a long sleep short.
TEST(StepTimer, WakeRunsTheCallbackAgainAtOnce) {
    platform::StepTimer timer;
    std::atomic<int> count{0};
    std::atomic<bool> sleepLong{false};
    ASSERT_TRUE(timer.start(
        [&](std::int64_t nowNs) -> std::int64_t {
            ++count;
            return sleepLong.load() ? nowNs + 3'600'000'000'000 : 0;
        },
        0));
    ASSERT_TRUE(waitFor(count, 1));
    for (int woken = 2; woken <= 4; ++woken) {
        sleepLong = woken % 2 == 0;
        timer.wake();
        EXPECT_TRUE(waitFor(count, woken)) << woken;
    }
    timer.stop();
}

TEST(StepTimer, StopAndRestart) {
    platform::StepTimer timer;
    timer.stop();  // never started
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    ASSERT_TRUE(timer.start([&](std::int64_t) -> std::int64_t { return ++first, 0; }, 0));
    ASSERT_TRUE(waitFor(first, 1));
    // A restart replaces the callback: the first one is never called again.
    ASSERT_TRUE(timer.start(
        [&](std::int64_t nowNs) -> std::int64_t { return ++second, nowNs + 1'000'000; }, 0));
    const int firstAtRestart = first.load();
    EXPECT_TRUE(waitFor(second, 3));
    timer.stop();
    timer.stop();
    EXPECT_EQ(first.load(), firstAtRestart);
    EXPECT_FALSE(timer.running());
}

}  // namespace
