#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Test support: a private JACK server on the dummy driver, and child programs such as the
// recording client, each started and stopped by the test itself.
namespace testsupport {

class ChildProcess {
public:
    // Starts argv[0] with the arguments; its stdout and stderr go to `outputPath` (or are
    // dropped when empty). Null if it could not be started.
    static std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv,
                                               const std::string& outputPath = {});
    ~ChildProcess();  // stop()
    // SIGTERM, up to `graceMs` for it to end, then SIGKILL. Returns the exit status as waitpid
    // gives it, or -1 if it had to be killed.
    int stop(int graceMs = 5000);
    // Whether it has ended on its own (collects it if so).
    bool exited();
    // Waits up to `timeout` for it to end on its own: its exit status as waitpid gives it, or
    // none while it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    bool done_ = false;
    int status_ = 0;
};

// `jackd -n thrumbleworx-test-N -d dummy -r RATE -p PERIOD`, in realtime mode where the system
// allows it and with --no-realtime otherwise. While it lives, JACK_DEFAULT_SERVER names it, so
// every client this process (or a child) opens afterwards goes to it. Tests of one run that
// start one take the ctest resource lock `jackd`; N keeps the servers of test runs going on at
// the same time on one machine apart.
class JackServer {
public:
    struct Options {
        unsigned rate = 48000;
        unsigned period = 64;
    };
    // Null (with the reason in `error`) if no server came up within 20 seconds: a loaded
    // machine may take seconds to start one. When other test runs hold every name, a free one
    // is waited for up to a minute.
    static std::unique_ptr<JackServer> start(const Options& options, std::string* error = nullptr);
    ~JackServer();

    const std::string& name() const { return name_; }
    bool realtime() const { return realtime_; }
    const std::string& logPath() const { return logPath_; }
    // How many times the server has reported, since it started, that it did not keep up: its
    // driver woke up after a cycle was due and skipped the time it had lost, or a client had
    // not finished its cycle when the next one began (what that client read or wrote in it may
    // be lost). A test reads it before and after what it checks: a higher count means the
    // server, not our code, lost time or cycles in between.
    int xrunReports() const;

private:
    JackServer() = default;
    std::unique_ptr<ChildProcess> process_;
    std::string name_;
    std::string logPath_;
    std::string previousServer_;
    bool hadPreviousServer_ = false;
    bool realtime_ = false;
    int nameLock_ = -1;  // the lock file that keeps the name ours
};

// One MIDI event as the recording client printed it.
struct RecordedEvent {
    std::uint32_t frame = 0;
    std::uint64_t usecs = 0;
    std::vector<std::uint8_t> bytes;
};

// The recording client (tests/support/jack_midi_recorder) as a child process.
class JackRecorder {
public:
    // Starts it under `clientName` and waits until its port "<clientName>:in" exists.
    static std::unique_ptr<JackRecorder> start(const std::string& clientName,
                                               std::string* error = nullptr);
    ~JackRecorder();
    std::string portName() const { return clientName_ + ":in"; }
    // What it has recorded so far.
    std::vector<RecordedEvent> recorded() const;
    // Waits until `done` holds for what it has recorded, or `timeout` has passed; returns
    // whether it held. A server that lost cycles may have dropped some events altogether.
    bool waitUntil(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                   std::chrono::milliseconds timeout) const;
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const {
        return waitUntil([count](const auto& events) { return events.size() >= count; }, timeout);
    }
    // Stops it and returns everything it recorded.
    std::vector<RecordedEvent> stop();

private:
    JackRecorder() = default;
    std::unique_ptr<ChildProcess> process_;
    std::string clientName_;
    std::string outputPath_;
};

// Path of the recorder program, set by the build.
std::string jackMidiRecorderPath();

}  // namespace testsupport
