#pragma once

// What the relay tests share: a synth that keeps what it is sent, a listener that keeps what it
// hears, and a private folder of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_output.h"
#include "platform/midi/midi_port_table.h"

namespace relay_test {

using platform::MidiOutHandle;

// Everything a test waits for is told through one of these; a wait gives up after a long
// while only so that a broken relay fails the test instead of hanging it.
class Signal {
public:
    template <typename Change>
    void change(Change&& what) {
        {
            std::lock_guard lock(mutex_);
            what();
        }
        changed_.notify_all();
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), done);
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct Played {
    std::uint32_t packed = 0;
    std::int64_t stampNs = 0;
    bool operator==(const Played&) const = default;
};

inline constexpr std::int64_t kSynthLatencyNs = 7'000'000;

// What the synths of one table were sent and how many were made and destroyed.
struct SynthLog {
    Signal signal;
    std::vector<Played> played;
    int made = 0;
    int destroyed = 0;
    platform::DeviceCycleClient* cycleClient = nullptr;
    std::atomic<std::int64_t> latencyNs{kSynthLatencyNs};

    std::vector<Played> playedNow() {
        std::lock_guard lock(signal.mutex());
        return played;
    }
    // Waits until `count` messages have been played in all.
    bool waitForPlayed(std::size_t count) {
        return signal.waitFor([&] { return played.size() >= count; });
    }
    int madeNow() {
        std::lock_guard lock(signal.mutex());
        return made;
    }
    int destroyedNow() {
        std::lock_guard lock(signal.mutex());
        return destroyed;
    }
};

class LoggingSynth final : public platform::MidiDevicePort {
public:
    explicit LoggingSynth(SynthLog& log) : log_(log) {
        log_.signal.change([&] { ++log_.made; });
    }
    ~LoggingSynth() override {
        log_.signal.change([&] { ++log_.destroyed; });
    }
    void send(std::uint32_t packed, std::int64_t stampNs, std::int64_t) override {
        log_.signal.change([&] { log_.played.push_back({packed, stampNs}); });
    }
    std::int64_t latencyNs() const override { return log_.latencyNs.load(); }
    bool attachCycleClient(platform::DeviceCycleClient* client) override {
        log_.signal.change([&] { log_.cycleClient = client; });
        return true;
    }
    void detachCycleClient() override {
        log_.signal.change([&] { log_.cycleClient = nullptr; });
    }

private:
    SynthLog& log_;
};

struct Heard {
    enum Kind { Borrowers, Lost } kind = Borrowers;
    MidiOutHandle handle = platform::kNoMidiOutHandle;
    int borrowers = 0;
    bool operator==(const Heard&) const = default;
};

inline void PrintTo(const Heard& heard, std::ostream* out) {
    *out << (heard.kind == Heard::Borrowers ? "borrowers " : "lost ") << heard.handle;
    if (heard.kind == Heard::Borrowers) {
        *out << " n=" << heard.borrowers;
    }
}

class HeardLog final : public platform::ShareListener {
public:
    void borrowersChanged(MidiOutHandle handle, int borrowers) override {
        signal_.change([&] { heard_.push_back({Heard::Borrowers, handle, borrowers}); });
    }
    void borrowedPortLost(MidiOutHandle handle) override {
        signal_.change([&] { heard_.push_back({Heard::Lost, handle, 0}); });
    }
    std::vector<Heard> heard() {
        std::lock_guard lock(signal_.mutex());
        return heard_;
    }
    // Waits until the last thing heard is `what`.
    bool waitForLast(const Heard& what) {
        return signal_.waitFor([&] { return !heard_.empty() && heard_.back() == what; });
    }

private:
    Signal signal_;
    std::vector<Heard> heard_;
};

inline Heard borrowers(MidiOutHandle handle, int n) {
    return {Heard::Borrowers, handle, n};
}
inline Heard lost(MidiOutHandle handle) {
    return {Heard::Lost, handle, 0};
}

// A private folder of the test's own, removed afterwards.
class PrivateFolder {
public:
    PrivateFolder() {
        char pattern[] = "/tmp/thrumbleworx-relay-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
            chmod(pattern, 0700);
        }
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A table whose only devices are synths that keep what they are sent.
inline std::unique_ptr<platform::MidiPortTable> synthTable(SynthLog& log,
                                                           platform::ClockSource& clock,
                                                           const std::string& folder) {
    return std::make_unique<platform::MidiPortTable>(
        std::vector<std::unique_ptr<platform::MidiBackend>>{},
        [&log]() -> std::unique_ptr<platform::MidiDevicePort> {
            return std::make_unique<LoggingSynth>(log);
        },
        clock, folder);
}

}  // namespace relay_test
