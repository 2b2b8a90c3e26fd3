// The path from a device's cycle, or from the step timer, to the output: while a setup plays
// and the window thread edits it, the playing thread allocates no memory and takes no lock.
// This program counts every allocation and every lock taken (or waited for) on the playing
// thread, by replacing the allocation functions and wrapping the thread library's locks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "engine/engine_kit.h"
#include "engine_fixture.h"
#include "fake_cycle_output.h"
#include "platform/core/clock.h"
#include "platform/midi/midi_port_table.h"

// The replaced operator delete frees what the replaced operator new took from malloc; the
// compiler, seeing only the standard's pairing, would call that a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define THRUMBLEWORX_COUNTING 0  // the sanitizers have allocation and lock functions of their own
#else
#define THRUMBLEWORX_COUNTING 1
#endif

namespace {

std::atomic<long> allocations{0};
std::atomic<long> lockCalls{0};
// Set on the threads whose work is counted, while they do it.
thread_local bool counted = false;

}  // namespace

#if THRUMBLEWORX_COUNTING

void* operator new(std::size_t size) {
    if (counted) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    if (counted) {
        lockCalls.fetch_add(1, std::memory_order_relaxed);
    }
    return real(mutex);
}

int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    static const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    if (counted) {
        lockCalls.fetch_add(1, std::memory_order_relaxed);
    }
    return real(cond, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* until) {
    static const auto real =
        next<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)>("pthread_cond_timedwait");
    if (counted) {
        lockCalls.fetch_add(1, std::memory_order_relaxed);
    }
    return real(cond, mutex, until);
}

}  // extern "C"

#endif

namespace {

using namespace std::chrono_literals;

// A device port of the real port table that only counts its messages. Every thread but the
// window thread that sends through it is the step timer's, which is counted from its first
// message on.
class CountingPort final : public platform::MidiDevicePort {
public:
    explicit CountingPort(std::thread::id window) : window_(window) {}
    void send(std::uint32_t, std::int64_t, std::int64_t) override {
        counted = std::this_thread::get_id() != window_;
        sent.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long> sent{0};

private:
    const std::thread::id window_;
};

class OneDeviceBackend final : public platform::MidiBackend {
public:
    std::vector<std::string> deviceNames() override { return {"counting"}; }
    std::unique_ptr<platform::MidiDevicePort> open(const std::string&) override {
        return std::make_unique<CountingPort>(std::this_thread::get_id());
    }
};

class RealTimePath : public testing::Test {
protected:
    void SetUp() override {
        if (!THRUMBLEWORX_COUNTING) {
            GTEST_SKIP() << "the sanitizers replace the functions this test counts";
        }
        allocations = 0;
        lockCalls = 0;
    }

    void makeEngine(std::unique_ptr<platform::MidiOutput> output) {
        EngineKit::Options options;
        options.output = std::move(output);
        options.bus = &bus_;
        kit_ = EngineKit::make(setup_, host_, std::move(options));
        setup_.tempoBpm = 3000;  // a step every 5 ms
        setup_.polyphonic = 1;
        for (CMeasure& m : setup_.measures) {
            for (CSample& s : m.samples) {
                s.notes.assign({0, 4, 7});
                s.duration = 3;
            }
        }
    }

    // Plays for `duration`, and on until at least `steps` steps were played (a loaded machine
    // may run the playing thread late), while the window thread does what a user does.
    void playWhileEditing(std::chrono::milliseconds duration, std::uint64_t steps) {
        CPlayEngine& engine = kit_->engine();
        engine.startPlayback();
        const auto start = std::chrono::steady_clock::now();
        auto goOn = [&] {
            const auto now = std::chrono::steady_clock::now();
            return now < start + duration ||
                   (engine.stepsPlayed() < steps && now < start + std::chrono::seconds(20));
        };
        for (int i = 0; goOn(); ++i) {
            CSample& s = setup_.measures[i % 8].samples[i % 16];
            s.notes.assign(std::vector<std::int32_t>(1 + i % 6, i % 30));
            s.setAttribute(ATTR_VELOCITY, i % 128);
            if (i % 25 == 0) {
                setup_.tempoBpm = 2000 + (i * 37) % 2000;
                engine.tempoChanged();
            }
            if (i % 35 == 0) {
                engine.jumpPlayback(i % 8);
            }
            engine.deliverPosts();
            std::this_thread::sleep_for(300us);
        }
        engine.stopPlayback();
        engine.deliverPosts();
    }

    CSetupDoc setup_;
    RecordingHost host_;
    RecordingBus bus_;
    std::unique_ptr<EngineKit> kit_;
};

TEST_F(RealTimePath, TheDeviceCycleAllocatesNothingAndTakesNoLock) {
    auto output =
        std::make_unique<FakeCycleOutput>(std::vector<std::string>{}, std::set<int>{}, true);
    FakeCycleOutput& device = *output;
    makeEngine(std::move(output));
    std::atomic<bool> done{false};
    std::atomic<long> cycles{0};
    std::thread deviceThread([&] {
        while (!done.load()) {
            counted = true;
            if (device.runCycle(platform::monotonicNs())) {
                ++cycles;
            }
            counted = false;
            std::this_thread::sleep_for(1ms);
        }
    });
    playWhileEditing(400ms, 20);
    done = true;
    deviceThread.join();
    ASSERT_GT(cycles.load(), 0);
    EXPECT_GE(kit_->engine().stepsPlayed(), 20u);
    EXPECT_GT(host_.statusTexts.size(), 0u);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(lockCalls.load(), 0);
}

TEST_F(RealTimePath, TheStepTimerAllocatesNothingAndTakesNoLock) {
    std::vector<std::unique_ptr<platform::MidiBackend>> backends;
    backends.push_back(std::make_unique<OneDeviceBackend>());
    makeEngine(std::make_unique<platform::MidiPortTable>(std::move(backends), nullptr));
    kit_->engine().releasePort();
    setup_.midiOut.deviceId = 0;
    kit_->engine().openPort();
    ASSERT_NE(setup_.midiOut.handle, noMidiOutHandle);
    ASSERT_FALSE(kit_->realTimeTicks()->inDeviceCycle());
    playWhileEditing(400ms, 20);
    EXPECT_GE(kit_->engine().stepsPlayed(), 20u);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(lockCalls.load(), 0);
}

}  // namespace
