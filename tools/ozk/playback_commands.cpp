/*
 * Runs the play engine without a display for three commands: listing MIDI ports, playing a
 * settings file live, and exporting what a file plays as a Standard MIDI File. playFile and
 * exportMidiFile follow the same order: build an EngineKit over a CSetupDoc and a HeadlessWindow,
 * point the window at the engine, read the file through the window, start playback, and call
 * dispatch again and again so the engine's posts are handled. Live play uses the real clock and
 * port and sleeps on the stop signals. Export uses simulated time and a recording output, and
 * stamps each step's messages with MIDI ticks.
 */
#include "playback_commands.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>
#include <tuple>

#include "document/setup_file_io.h"
#include "engine/engine_kit.h"
#include "headless_window.h"
#include "midi_file.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/midi/recording_midi_output.h"

namespace {

int fail(const std::string& message) {
    std::cerr << "ozk: " << message << "\n";
    return 1;
}

// The step limit for an export without --steps, in case the chain never returns to a position it
// has already seen.
constexpr long maxExportSteps = 4096;
// Each step lasts a quarter of a quarter note's ticks.
constexpr std::uint32_t ticksPerStep = ticksPerQuarter / 4;

}  // namespace

int listPorts() {
    const auto midi = platform::makeSystemMidiOutput();
    const auto names = midi->deviceNames();
    std::string out;
    // One line per device, INDEX, a tab, then NAME, ending with the mapper as -1; everything is
    // written in one go.
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += std::to_string(i) + "\t" + names[i] + "\n";
    }
    out += std::string("-1\t") + MIDI_MAPPER_NAME + "\n";
    std::cout << out << std::flush;
    return 0;
}

namespace {

std::string deliveryReport(const platform::MidiDeliveryStats& stats, std::int64_t latencyNs) {
    // The stats are in nanoseconds and the report is in milliseconds.
    const auto ms = [](std::int64_t ns) { return static_cast<double>(ns) / 1e6; };
    char line[512];
    int length = std::snprintf(
        line, sizeof line,
        "delivery: %llu step messages handed over after their moment by p50 %.2f ms, p99 %.2f "
        "ms, p99.9 %.2f ms, max %.2f ms; latency %.3f ms",
        static_cast<unsigned long long>(stats.stamped), ms(stats.handOverP50Ns),
        ms(stats.handOverP99Ns), ms(stats.handOverP999Ns), ms(stats.handOverMaxNs), ms(latencyNs));
    // snprintf returns the length it would have written, so the device part is added only when the
    // first part fit in line with room to spare.
    if (stats.device && length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                      "; device: %llu written, %llu late (%llu of them handed over late), %llu "
                      "dropped, %llu unsettled cycles",
                      static_cast<unsigned long long>(stats.device->written),
                      static_cast<unsigned long long>(stats.device->late),
                      static_cast<unsigned long long>(stats.device->lateHandedOver),
                      static_cast<unsigned long long>(stats.device->dropped),
                      static_cast<unsigned long long>(stats.device->unsettledCycles));
    }
    return std::string(line) + "\n";
}

}  // namespace

int playFile(const PlayOptions& options) {
    // The main loop waits for SIGINT and SIGTERM itself; blocked here, before the engine makes a
    // thread, they reach no other thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previousMask;
    // previousMask is restored on each way out, so the caller gets its signal mask back.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);

    EngineKit::Options engineOptions;
    if (options.marginMs) {
        // The margin arrives in milliseconds and is stored in nanoseconds: 1.25 becomes 1,250,000.
        engineOptions.system.senderMarginNs = static_cast<std::int64_t>(*options.marginMs * 1e6);
    }
    CSetupDoc setup;
    HeadlessWindow window;
    auto kit = EngineKit::make(setup, window, std::move(engineOptions));
    CPlayEngine& engine = kit->engine();
    platform::MidiOutput& midi = kit->output();
    // This is set before the read, so refreshAfterRead can open the port the file names.
    window.engine = &engine;
    if (auto error = readSetupFile(setup, options.path, window)) {
        engine.releasePort();
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        return fail(*error);
    }
    if (options.port) {
        // The file's port is released first, then the named one is chosen.
        engine.releasePort();
        engine.selectPort(*options.port);
    }
    // Handles what the read and the port change posted, before playback starts.
    window.dispatch();

    const auto started = std::chrono::steady_clock::now();
    // stepPeriod is in milliseconds; multiplying by 1e6 gives nanoseconds.
    const auto stepNs = static_cast<std::int64_t>(CPlayEngine::stepPeriod(setup.tempoBpm) * 1e6);
    engine.startPlayback();
    for (;;) {
        window.dispatch();
        const auto elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
        const auto played = static_cast<long>(engine.stepsPlayed());
        if ((options.seconds && elapsedNs >= static_cast<std::int64_t>(*options.seconds * 1e9)) ||
            (options.steps && played >= *options.steps)) {
            break;
        }
        // Sleep until there is something to do: the end of --seconds, the moment the last of
        // --steps is due, or the time to collect the steps' posts before their ring fills.
        std::int64_t waitNs = static_cast<std::int64_t>(CPlayEngine::kPostRing / 8) * stepNs;
        if (options.seconds) {
            waitNs =
                std::min(waitNs, static_cast<std::int64_t>(*options.seconds * 1e9) - elapsedNs);
        }
        if (options.steps) {
            // For example, with --steps 100, 98 played and 125 ms steps, the wait is 250 ms.
            waitNs = std::min(waitNs, (*options.steps - played) * stepNs);
        }
        // Once --seconds has run out, the wait would be zero or negative, so it is raised to 1 ms.
        waitNs = std::max<std::int64_t>(waitNs, 1'000'000);
        const timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000),
                               static_cast<long>(waitNs % 1'000'000'000)};
        // This returns the signal number when SIGINT or SIGTERM arrives and -1 when the wait runs
        // out; either way the loop checks its limits again.
        const int signal = sigtimedwait(&stopSignals, nullptr, &timeout);
        if (signal == SIGINT || signal == SIGTERM) {
            break;
        }
    }
    engine.stopPlayback();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The port's name, handle and stats are read before releasePort, so the summary describes the
    // port that played.
    const std::string port = setup.midiOut.portName;
    const bool silent = setup.midiOut.handle == noMidiOutHandle;
    const platform::MidiDeliveryStats delivery = midi.deliveryStats(setup.midiOut.handle);
    const std::int64_t latencyNs = midi.latencyNs(setup.midiOut.handle);
    engine.releasePort();
    // Delivers what stopping and releasing the port posted.
    window.dispatch();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    char summary[256];
    // snprintf cuts a summary longer than 256 bytes short.
    std::snprintf(summary, sizeof summary,
                  "played %llu steps in %.1f s at %g beats per minute on %s%s\n",
                  static_cast<unsigned long long>(engine.stepsPlayed()), elapsed, setup.tempoBpm,
                  port.c_str(), silent ? " (the port could not be opened: nothing sounded)" : "");
    std::cout << summary;
    if (options.stats) {
        std::cout << deliveryReport(delivery, latencyNs);
    }
    std::cout << std::flush;
    return 0;
}

int exportMidiFile(const std::string& path, const std::string& out, std::optional<long> steps) {
    // Any --steps outside 1 to 1,000,000 is rejected before anything runs.
    if (steps && (*steps < 1 || *steps > 1'000'000)) {
        return fail("--steps must be from 1 to 1000000");
    }
    // The step clock in simulated time: the same engine and time base, a clock that moves only
    // when told, and a port that records.
    auto recording = std::make_unique<platform::RecordingMidiOutput>();
    platform::RecordingMidiOutput& midi = *recording;
    CSetupDoc setup;
    HeadlessWindow window;
    // When the file is read, the port it names is not opened, so the recording output stays in
    // place.
    window.choosePortFromFile = false;
    EngineKit::Options engineOptions;
    engineOptions.time = EngineKit::Time::simulated;
    engineOptions.output = std::move(recording);
    auto kit = EngineKit::make(setup, window, std::move(engineOptions));
    CPlayEngine& engine = kit->engine();
    window.engine = &engine;
    if (auto error = readSetupFile(setup, path, window)) {
        return fail(*error);
    }
    // Drops anything recorded during the read and restarts the repeat count, so the export begins
    // with the chain's first pass.
    midi.clearMessages();
    setup.repeatCounter = 0;

    std::vector<TimedMessage> timed;
    std::size_t taken = 0;
    // Adds every message recorded since the last call, all stamped with one tick; taken remembers
    // where the last call stopped.
    auto takeMessages = [&](std::uint32_t tick) {
        const auto all = midi.messages();
        for (; taken < all.size(); ++taken) {
            timed.push_back({tick, all[taken].status, all[taken].data1, all[taken].data2});
        }
    };
    // Without a step count, one cycle of the chain: until the position repeats.
    using Position = std::tuple<int, int, int>;
    std::set<Position> seen;
    auto position = [&] {
        return Position{setup.playMeasure, setup.midiOut.currentStep, setup.repeatCounter};
    };
    // seen starts with (editMeasure, step 0, repeat 0).
    seen.insert(Position{setup.editMeasure, 0, 0});

    engine.startPlayback();
    // Starting playback plays step 1, whose messages get tick 0.
    long played = 1;
    takeMessages(0);
    const long limit = steps ? *steps : maxExportSteps;
    // With --steps, only the count ends the loop; without it, the loop ends at maxExportSteps or
    // at the first position already in seen. With --steps 3, messages are stamped 0, 1 and 2
    // steps, and stopping adds 3.
    while (played < limit && (steps || seen.insert(position()).second)) {
        const auto before = engine.stepsPlayed();
        while (engine.stepsPlayed() == before) {
            // The simulated clock moves 1 ms at a time until the engine plays its next step.
            kit->runMs(1);
        }
        takeMessages(static_cast<std::uint32_t>(played) * ticksPerStep);
        ++played;
        window.dispatch();
    }
    engine.stopPlayback();
    takeMessages(static_cast<std::uint32_t>(played) * ticksPerStep);

    // A quarter note is four steps; the step period in milliseconds times 1000 gives microseconds,
    // which adding 0.5 rounds and maxMicrosecondsPerQuarter caps. For example, 125 ms steps give
    // 500000.
    const double quarterUs = 4.0 * CPlayEngine::stepPeriod(setup.tempoBpm) * 1000.0;
    const auto bytes = standardMidiFile(
        timed,
        static_cast<std::uint32_t>(std::min(quarterUs + 0.5, double{maxMicrosecondsPerQuarter})));
    if (auto error = platform::writeFileDurably(out, bytes)) {
        return fail("Could not save \"" + out + "\": " + *error + ".");
    }
    return 0;
}
