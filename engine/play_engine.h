#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "engine/held_notes.h"
#include "engine/hires_timer.h"
#include "model/setup_doc.h"
#include "platform/core/bus_message.h"
#include "platform/midi/midi_event_queue.h"
#include "platform/midi/midi_output.h"

// Playback: the step clock, its time base and the output port of one running copy.
//
// Threads: everything runs on the window thread except the steps played while playing, which
// run where the tick source runs them: in the output device's cycle, on a step timer's thread,
// or (simulated time) wherever `tick` is called. The first step of a start is played before
// the steps are handed over and stop takes them back before it touches the held notes, so
// `playStep` never runs on two threads at once.
//
// A step allocates nothing, makes no system call and waits for no lock: it reads the chords
// through their lock-free guard, sends to the device's cycle or through the output's lock-free
// table, and leaves what the window should show in a ring and a snapshot of the held notes,
// which the window thread collects with deliverPosts().
class CPlayEngine final : public StepDriven {
public:
    CPlayEngine(CSetupDoc& setup, EngineHost& host, InstanceBus& bus, platform::MidiOutput& midi,
                CHiResTimer& timer);
    ~CPlayEngine();
    CPlayEngine(const CPlayEngine&) = delete;
    CPlayEngine& operator=(const CPlayEngine&) = delete;

    // Gives the timer its callback, copies its calibration into the setup and lists the ports
    // (which selects the built-in synth).
    void wireUp();

    // The step clock. togetherWithNs: the CLOCK_MONOTONIC instant another copy started at, whose
    // time base this start keeps when it comes within one step of it (0: start now).
    void startPlayback(std::int64_t togetherWithNs = 0);
    void stopPlayback();
    void togglePlayback();
    void playStep();
    void selectMeasureWhilePlaying(int m);
    void jumpPlayback(int m);
    // Lights column 1..16, or (0) the one the play position has just left.
    void moveStepLight(int column = 0);
    bool isPlaying() const { return playing.load(std::memory_order_relaxed) != 0; }

    // The time base.
    void startTimeBase(std::int64_t togetherWithNs = 0);
    void stopTimeBase();
    void tempoChanged();
    void tick();
    // A step found more than kStaleStepNs late (the port was being changed, the machine or the
    // audio server stalled) moves the play position on and ends the notes whose time is up, but
    // starts none: they would all sound at once, out of time.
    static constexpr std::int64_t kStaleStepNs = 100'000'000;
    std::int64_t playStepsDueBefore(std::int64_t untilNs, platform::CycleWriter* out) override;
    platform::MidiOutHandle stepPort() const override;
    // Milliseconds per step at `bpm` beats per minute (a step is a sixteenth note).
    static double stepPeriod(double bpm);

    // The output port.
    void enumeratePorts();
    void selectPort(const std::string& name);
    void openPort();
    void releasePort();
    void reopenPort();
    // After a settings file has been read: the port is released and the one the file names is
    // opened, by its name when the file stores one (`fileVersion` 2.9 and later), otherwise by
    // the stored device number. The program and the command-line tool share this rule.
    void choosePortAfterRead(float fileVersion);
    // stampNs: CLOCK_MONOTONIC instant the message belongs to; 0 means now.
    void sendShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::int64_t stampNs = 0);
    void killAllSound();
    // All notes off (controller 123) on channel 1..16 of the port.
    void allNotesOff(int channel);

    // Every message of the main window comes here first: its own engine's posts and what the
    // other copies broadcast. A message about a device is this copy's only when both the
    // device id and the device's name are its own (ids differ between processes).
    void handleMessage(int message, std::intptr_t first, std::intptr_t second);
    void handleMessage(const platform::BusMessage& message);

    // Sharing the port (window thread). `borrowers`: how many other copies now send through
    // `handle`, a device this copy opened; the true count goes to every copy on the device.
    void borrowersChanged(platform::MidiOutHandle handle, int borrowers);
    // The copy that lent `handle` to this one has gone: the device is opened afresh, by this
    // copy if it is now free (which then lends it on) or through the copy that took it.
    void borrowedPortLost(platform::MidiOutHandle handle);
    // After a lost lender: opens the device if this copy still has no handle, and offers it to
    // the others. The lender's device may stay busy for a moment after its hang-up (a process
    // that dies lets go of its files one by one), so the window calls this again for a while
    // until it returns true: this copy then holds the device or borrows it.
    bool takeOverPort();
    // The full name of the port's device: "MIDI Mapper", a device's name, or the name that was
    // not found.
    std::string deviceName() const;

    // Window thread: hands what the steps posted since the last call to the window, in order:
    // messages through EngineHost::post (MSG_STEP_DONE carries the column played, 1..16, and
    // the step's due instant, its CLOCK_MONOTONIC time stamp), the held notes through
    // EngineHost::setStatusText. Returns how many it handed over.
    std::size_t deliverPosts();
    // Posts lost because the window did not collect them in time (the ring holds kPostRing).
    std::uint64_t lostPosts() const { return lostPosts_.load(std::memory_order_relaxed); }
    static constexpr std::size_t kPostRing = 1024;

    // Steps played since the engine was made, for summaries.
    std::uint64_t stepsPlayed() const { return stepsPlayed_.load(std::memory_order_relaxed); }
    // The CLOCK_MONOTONIC instant of the last step's due time.
    std::int64_t lastStepStampNs() const { return stepStampNs_.load(std::memory_order_relaxed); }

    std::atomic<std::uint32_t> playing{0};
    CHeldNoteList heldNotes;

private:
    struct Post {
        int message = 0;  // kStatusPost: the held notes changed
        std::intptr_t first = 0;
        std::intptr_t second = 0;
    };
    static constexpr int kStatusPost = -1;

    std::uint8_t channelStatus(std::uint8_t kind) const;
    void broadcastStart();
    // A message about this copy's device: its id and name.
    platform::BusMessage deviceMessage(int message, std::int64_t first) const;
    bool isOwnDevice(const platform::BusMessage& m) const;
    void borrowPort(const std::string& token);
    // A step's message: to the device's cycle when it runs the steps, else to the port.
    void emitStepMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                         std::int64_t stampNs, platform::CycleWriter* out);
    void playStepOn(platform::CycleWriter* out, bool stale);
    void postFromStep(int message, std::intptr_t first, std::intptr_t second);
    void anchorTimeBase();

    CSetupDoc& setup_;
    EngineHost& host_;
    InstanceBus& bus_;
    platform::MidiOutput& midi_;
    CHiResTimer& timer_;

    // Time base. period, the start and stepNumber belong to whichever thread drives the steps:
    // the window thread before the tick source starts, the tick source's thread while it runs.
    double period_ = 0.0;
    std::atomic<double> newPeriod_{0.0};
    std::atomic<bool> tempoPending_{false};
    std::uint32_t startTime_ = 0;
    std::int32_t stepNumber_ = 0;
    std::int64_t startTime64_ = 0;
    // In real time the due instants lie on CLOCK_MONOTONIC: the start, and the length of one of
    // the clock's milliseconds there.
    std::int64_t startNs_ = 0;
    double nsPerMs_ = 1e6;
    std::atomic<std::int64_t> stepStampNs_{0};
    std::atomic<std::uint64_t> stepsPlayed_{0};

    // What the steps leave for the window thread.
    platform::MidiEventQueue<Post, kPostRing> posts_;
    std::atomic<std::uint64_t> lostPosts_{0};
    HeldNotesSnapshot heldSnapshot_;

    // Step light (window thread).
    std::int32_t stepLightCounter_ = 0;
    int litStrip_ = -1;
};
