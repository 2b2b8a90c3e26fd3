/*
 * Checks that the platform's performance counter and tick count agree with one monotonic
 * nanosecond clock, and that the time-stamp counter either runs or reads zero. It checks that
 * raising and then restoring a thread's priority puts its scheduling back. It also checks that
 * ManualClock reports missing counters as missing and lets simulated time advance with each read.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

#include "platform/core/manual_clock.h"

namespace {

TEST(Clock, PerformanceCounterIsTheMonotonicClockInNanoseconds) {
    // A frequency of 1e9 counts per second makes the counter nanoseconds, so a reading must fall
    // between two monotonicNs readings.
    ASSERT_EQ(platform::performanceFrequency(), 1'000'000'000);
    std::int64_t count = 0;
    const std::int64_t before = platform::monotonicNs();
    ASSERT_TRUE(platform::performanceCounter(count));
    const std::int64_t after = platform::monotonicNs();
    EXPECT_LE(before, count);
    EXPECT_LE(count, after);
}

TEST(Clock, TickCountIsTheMonotonicClockInMilliseconds) {
    const auto before = static_cast<std::uint32_t>(platform::monotonicNs() / 1'000'000);
    const std::uint32_t tick = platform::tickCountMs();
    const auto after = static_cast<std::uint32_t>(platform::monotonicNs() / 1'000'000);
    // Unsigned 32-bit differences keep the check true across the millisecond counter's wrap: with
    // before = 4294967295 and tick = 0, tick - before is 1.
    EXPECT_LE(static_cast<std::uint32_t>(tick - before),
              static_cast<std::uint32_t>(after - before));
}

TEST(Clock, TimeStampCounterRunsWhenPresentAndReadsZeroOtherwise) {
    const std::uint64_t first = platform::timeStampCounter();
    // The 2 ms sleep gives a present counter time to advance visibly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint64_t second = platform::timeStampCounter();
    if (platform::hasTimeStampCounter()) {
        EXPECT_GT(second, first);
    } else {
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(second, 0u);
    }
}

// Whether or not the system grants SCHED_FIFO, the thread must end up as it was.
TEST(Clock, RestoringPriorityPutsBackThePolicyAndPriority) {
    // Runs in its own thread so the test runner's thread keeps its scheduling whatever happens; an
    // ASSERT in here only leaves the lambda.
    std::thread worker([] {
        int policyBefore = -1;
        sched_param before{};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyBefore, &before), 0);

        const platform::SavedThreadPriority saved = platform::raiseThreadPriority();
        int policyRaised = -1;
        sched_param raised{};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyRaised, &raised), 0);
        if (saved.changed) {
            EXPECT_EQ(policyRaised, SCHED_FIFO);
            EXPECT_EQ(raised.sched_priority, platform::kTimingThreadPriority);
        } else {
            EXPECT_EQ(policyRaised, policyBefore);
        }

        platform::restoreThreadPriority(saved);
        int policyAfter = -1;
        sched_param after{};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyAfter, &after), 0);
        EXPECT_EQ(policyAfter, policyBefore);
        EXPECT_EQ(after.sched_priority, before.sched_priority);
    });
    worker.join();
}

TEST(ManualClock, MissingCountersReadAsMissing) {
    platform::ManualClock clock(5'000'000);
    clock.setHasPerformanceCounter(false);
    clock.setHasTimeStampCounter(false);
    std::int64_t count = 42;
    // With the performance counter off, the call fails and leaves count at 42, and the frequency
    // reads 0; monotonicNs still reports the construction time.
    EXPECT_FALSE(clock.performanceCounter(count));
    EXPECT_EQ(count, 42);
    EXPECT_EQ(clock.performanceFrequency(), 0);
    EXPECT_EQ(clock.timeStampCounter(), 0u);
    EXPECT_EQ(clock.monotonicNs(), 5'000'000);
}

// A busy wait written against the clock interface must end on simulated time.
TEST(ManualClock, AdvancePerReadLetsABusyWaitEnd) {
    platform::ManualClock clock(0, 2);
    clock.setAdvancePerReadNs(1'000);
    std::int64_t start = 0;
    ASSERT_TRUE(clock.performanceCounter(start));
    std::int64_t now = start;
    int reads = 0;
    // Each read moves simulated time by 1'000 ns, so covering 100 ms takes 100'000 reads; with no
    // advance per read this loop would never end.
    while (now - start < 100'000'000) {
        clock.performanceCounter(now);
        ++reads;
    }
    EXPECT_EQ(reads, 100'000);
    // The test expects the time-stamp counter to read twice the last counter value, matching the
    // constructor's second argument of 2.
    EXPECT_EQ(clock.timeStampCounter(), static_cast<std::uint64_t>(now) * 2);
}

}  // namespace
