// What the relay adds between a borrowing copy and the copy that holds the synth: a forked
// borrower sends a step's worth of messages at every step, stamped with the step's due time,
// and the lender's output hands them to a synth that notes when each arrived.
//
//   relay_figures [--steps-per-second N] [--messages N] [--busy]
//
// --busy runs two shell loops that keep both cores busy while measuring. Printed: the relay's
// own delay (the borrower's send to the lender's hand-over to its device) as percentiles, how
// many messages reached the device later than their stamp plus the sender's margin (those the
// synth cannot place exactly) beside how many the borrower's own timer already sent that late,
// and how many records a borrower's socket holds while the lender does not read.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/relay_socket.h"
#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_port_table.h"

namespace {

constexpr int kMessagesPerStep = 4;  // note off, program, pan, note on
constexpr std::size_t kMaxMessages = 1 << 14;

struct Arrival {
    std::atomic<std::int64_t> stampNs{0};
    std::atomic<std::int64_t> handedNs{0};
};

// A synth that notes when each message arrived, by the number the message carries.
class TimingSynth final : public platform::MidiDevicePort {
public:
    explicit TimingSynth(std::vector<Arrival>& arrivals) : arrivals_(arrivals) {}
    void send(std::uint32_t packed, std::int64_t stampNs, std::int64_t nowNs) override {
        // The note offs the relay sends for the notes the borrower left sounding are not ours.
        const std::size_t index = ((packed >> 8) & 0x7F) | ((packed >> 16) & 0x7F) << 7;
        if ((packed & 0xF0) == 0x90 && index < arrivals_.size()) {
            arrivals_[index].stampNs.store(stampNs);
            arrivals_[index].handedNs.store(nowNs);
        }
    }
    std::int64_t latencyNs() const override { return 6'583'333; }

private:
    std::vector<Arrival>& arrivals_;
};

std::uint32_t messageNumber(std::size_t i) {
    return 0x90 | static_cast<std::uint32_t>(i % 16) | static_cast<std::uint32_t>(i & 0x7F) << 8 |
           static_cast<std::uint32_t>((i >> 7) & 0x7F) << 16;
}

std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void sleepUntil(std::int64_t ns) {
    timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// The borrower: sends every step's messages at the step's due time, as the step timer would
// (at its priority where allowed), then reports when each went out.
int runBorrower(const std::string& folder, int tokenFd, int resultFd, std::size_t messages,
                double stepsPerSecond) {
    const std::string token = readLine(tokenFd);
    platform::MidiPortTable output({}, nullptr, platform::systemClock(), folder);
    const platform::MidiOutHandle handle = output.borrow(token);
    if (handle == platform::kNoMidiOutHandle) {
        return 2;
    }
    platform::raiseThreadPriority(platform::kTimingThreadPriority);
    std::vector<std::int64_t> sent(messages, 0);
    const auto period = static_cast<std::int64_t>(1e9 / stepsPerSecond);
    const std::int64_t start = platform::monotonicNs() + 200'000'000;
    for (std::size_t i = 0; i < messages; ++i) {
        const std::int64_t due = start + static_cast<std::int64_t>(i / kMessagesPerStep) * period;
        if (i % kMessagesPerStep == 0) {
            sleepUntil(due);
        }
        sent[i] = platform::monotonicNs();
        output.send(handle, messageNumber(i), due);
    }
    const auto counts = output.deliveryStats(handle).device;
    std::printf("borrower: %llu records sent, %llu dropped\n",
                static_cast<unsigned long long>(counts ? counts->written : 0),
                static_cast<unsigned long long>(counts ? counts->dropped : 0));
    std::fflush(stdout);
    sleepUntil(platform::monotonicNs() + 300'000'000);  // the last ones on their way
    return ::write(resultFd, sent.data(), sent.size() * sizeof sent[0]) ==
                   static_cast<ssize_t>(sent.size() * sizeof sent[0])
               ? 0
               : 3;
}

pid_t busyLoop() {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::int64_t percentile(std::vector<std::int64_t> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

// How many records a borrower's socket holds when nobody reads them: as the relay asks, and
// as a system that grants at most 212992 bytes (a common net.core.wmem_max) would give it.
void socketCapacity() {
    for (const int asked : {212'992, platform::kRelaySendBufferBytes}) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, pair) != 0) {
            return;
        }
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked);
        int records = 0;
        while (platform::sendRelayRecord(pair[0], {0x643C90, 0}) && records < 1'000'000) {
            ++records;
        }
        std::printf("socket: %d bytes asked, %d granted, %d records before a drop\n", asked,
                    platform::relaySendBufferBytes(pair[0]), records);
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double stepsPerSecond = 32;
    std::size_t messages = 4000;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--steps-per-second" && i + 1 < argc) {
            stepsPerSecond = std::atof(argv[++i]);
        } else if (arg == "--messages" && i + 1 < argc) {
            messages = std::min<std::size_t>(std::strtoul(argv[++i], nullptr, 10), kMaxMessages);
        } else if (arg == "--busy") {
            busy = true;
        } else {
            std::fprintf(stderr,
                         "usage: relay_figures [--steps-per-second N] [--messages N] [--busy]\n");
            return 1;
        }
    }

    char pattern[] = "/tmp/thrumbleworx-relay-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string folder = pattern;
    chmod(pattern, 0700);

    int tokenPipe[2];
    int resultPipe[2];
    if (pipe(tokenPipe) != 0 || pipe(resultPipe) != 0) {
        return 1;
    }
    // Forked before any thread starts here.
    const pid_t borrower = fork();
    if (borrower == 0) {
        _exit(runBorrower(folder, tokenPipe[0], resultPipe[1], messages, stepsPerSecond));
    }
    std::vector<pid_t> loops;
    if (busy) {
        loops = {busyLoop(), busyLoop()};
    }

    std::vector<Arrival> arrivals(messages);
    {
        platform::MidiPortTable lender(
            {},
            [&arrivals]() -> std::unique_ptr<platform::MidiDevicePort> {
                return std::make_unique<TimingSynth>(arrivals);
            },
            platform::systemClock(), folder);
        const platform::MidiOutHandle synth = lender.open(platform::kBuiltinSynthId);
        const std::string token = lender.shareToken(synth) + "\n";
        if (::write(tokenPipe[1], token.data(), token.size()) !=
            static_cast<ssize_t>(token.size())) {
            return 1;
        }
        std::vector<std::int64_t> sent(messages, 0);
        const bool reported = readAll(resultPipe[0], sent.data(), sent.size() * sizeof sent[0]);
        int status = 0;
        waitpid(borrower, &status, 0);
        for (const pid_t loop : loops) {
            kill(loop, SIGKILL);
            waitpid(loop, nullptr, 0);
        }
        if (!reported) {
            std::fprintf(stderr, "the borrower failed (status %d)\n", status);
            return 1;
        }

        std::vector<std::int64_t> relayDelay;
        std::size_t missing = 0;
        std::size_t placedLate = 0;
        std::size_t sentLate = 0;
        for (std::size_t i = 0; i < messages; ++i) {
            const std::int64_t handed = arrivals[i].handedNs.load();
            const std::int64_t due = arrivals[i].stampNs.load();
            if (handed == 0) {
                ++missing;
                continue;
            }
            relayDelay.push_back(handed - sent[i]);
            placedLate += handed - due > platform::kDefaultSenderMarginNs ? 1 : 0;
            sentLate += sent[i] - due > platform::kDefaultSenderMarginNs ? 1 : 0;
        }
        std::printf("%s, %zu messages, %.0f steps/s of %d messages\n", busy ? "busy" : "idle",
                    messages, stepsPerSecond, kMessagesPerStep);
        std::printf(
            "relay delay, send to hand-over (us): p50 %.1f  p99 %.1f  p99.9 %.1f  max %.1f\n",
            percentile(relayDelay, 50) / 1e3, percentile(relayDelay, 99) / 1e3,
            percentile(relayDelay, 99.9) / 1e3, percentile(relayDelay, 100) / 1e3);
        std::printf(
            "handed over later than stamp + %.2f ms: %zu (sent that late already: %zu); "
            "missing: %zu\n",
            platform::kDefaultSenderMarginNs / 1e6, placedLate, sentLate, missing);
    }
    socketCapacity();
    std::filesystem::remove_all(folder);
    return 0;
}
