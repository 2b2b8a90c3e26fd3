#pragma once

// A playback engine on simulated time: a clock that moves only when told, ticks fired by hand,
// a MIDI output that records, and a window that records what the engine showed it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_kit.h"
#include "engine/messages.h"
#include "engine/play_engine.h"
#include "platform/core/manual_clock.h"
#include "platform/midi/recording_midi_output.h"

struct Posted {
    int message;
    std::intptr_t first;
    std::intptr_t second;
    bool operator==(const Posted&) const = default;
};

class RecordingHost : public EngineHost {
public:
    std::vector<Posted> posted;
    std::vector<std::string> statusTexts;
    std::vector<std::pair<int, bool>> lights;
    std::vector<int> playingMeasures;
    std::vector<int> playButtonStates;
    std::vector<std::string> notes;
    bool ctrlDown = false;

    void post(int message, std::intptr_t first, std::intptr_t second) override {
        posted.push_back({message, first, second});
    }
    void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void setPlayingLight(int strip, bool on) override { lights.emplace_back(strip, on); }
    void setPlayingMeasure(int measure) override { playingMeasures.push_back(measure); }
    void setPlayButtonState(int state) override { playButtonStates.push_back(state); }
    void showNote(const std::string& text) override { notes.push_back(text); }
    bool isCtrlDown() override { return ctrlDown; }

    int count(int message) const {
        int n = 0;
        for (const Posted& p : posted) {
            n += p.message == message ? 1 : 0;
        }
        return n;
    }
};

class RecordingBus : public InstanceBus {
public:
    std::vector<Posted> sent;                    // numbers and parameters
    std::vector<platform::BusMessage> messages;  // the whole messages
    using InstanceBus::broadcast;
    int broadcast(const platform::BusMessage& m) override {
        sent.push_back(
            {m.message, static_cast<std::intptr_t>(m.first), static_cast<std::intptr_t>(m.second)});
        messages.push_back(m);
        return 1;
    }
};

// The clock is calibrated to exactly 3,000,000 counts per millisecond. What the steps post
// reaches the host after each millisecond run, and after play() and deliver().
class SimulatedEngine {
public:
    explicit SimulatedEngine(std::vector<std::string> devices = {"Synth A", "Synth B"})
        : kit(makeKit(std::move(devices))),
          midi(*recording_),
          clock(*kit->clock()),
          timer(&kit->timer()),
          engine(kit->engine()) {
        midi.clearMessages();
        bus.sent.clear();
        for (CMeasure& m : setup.measures) {
            for (CSample& s : m.samples) {
                s = CSample{};
            }
        }
    }

    // Moves time on one millisecond at a time, ticking after each, for `ms` milliseconds.
    void runMs(int ms) {
        for (int i = 0; i < ms; ++i) {
            kit->runMs(1);
            engine.deliverPosts();
        }
    }
    // Runs until `steps` more steps have been played (at most a minute of simulated time).
    void runSteps(std::uint64_t steps) {
        const std::uint64_t target = engine.stepsPlayed() + steps;
        for (int i = 0; i < 60000 && engine.stepsPlayed() < target; ++i) {
            runMs(1);
        }
    }
    void deliver() { engine.deliverPosts(); }

    using Message = platform::RecordingMidiOutput::Message;
    // The messages sent so far as (status, data1, data2).
    std::vector<std::vector<int>> sent() const {
        std::vector<std::vector<int>> out;
        for (const Message& m : midi.messages()) {
            out.push_back({m.status, m.data1, m.data2});
        }
        return out;
    }

    CSetupDoc setup;
    RecordingHost host;
    RecordingBus bus;

private:
    platform::RecordingMidiOutput* recording_ = nullptr;
    std::unique_ptr<EngineKit> makeKit(std::vector<std::string> devices) {
        auto output = std::make_unique<platform::RecordingMidiOutput>(std::move(devices));
        recording_ = output.get();
        EngineKit::Options options;
        options.time = EngineKit::Time::simulated;
        options.output = std::move(output);
        options.bus = &bus;
        return EngineKit::make(setup, host, std::move(options));
    }

public:
    std::unique_ptr<EngineKit> kit;
    platform::RecordingMidiOutput& midi;
    platform::ManualClock& clock;
    CHiResTimer* timer;
    CPlayEngine& engine;
};

// A setup playing in real time (the engine's own timer thread) to an output that records, for
// tests that edit on this thread meanwhile.
class RealTimePlayer {
public:
    explicit RealTimePlayer(CSetupDoc& setup, EngineHost* host = nullptr) {
        EngineKit::Options options;
        options.output = std::make_unique<platform::RecordingMidiOutput>();
        options.bus = &bus;
        kit = EngineKit::make(setup, host != nullptr ? *host : silentHost, std::move(options));
    }
    CPlayEngine& engine() { return kit->engine(); }
    CHiResTimer& timer() { return kit->timer(); }

    // Starts playing and calls edit(i), i = 0, 1, ..., over and over for `least`, and on until
    // 20 steps were played (a loaded machine may wake the timer late; 20 s at most), handing
    // the engine's posts to the window between two calls. Then stops.
    template <class Edit>
    void playWhile(std::chrono::milliseconds least, Edit edit) {
        CPlayEngine& e = engine();
        e.startPlayback();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; std::chrono::steady_clock::now() < start + least ||
                        (e.stepsPlayed() < 20 &&
                         std::chrono::steady_clock::now() < start + std::chrono::seconds(20));
             ++i) {
            edit(i);
            e.deliverPosts();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        e.stopPlayback();
    }

    RecordingBus bus;

private:
    SilentEngineHost silentHost;
    std::unique_ptr<EngineKit> kit;
};
