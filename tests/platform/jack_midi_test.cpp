// The JACK backend against a private server on the dummy driver and the recording client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <jack/jack.h>

#include "hang_watchdog.h"
#include "jack_server.h"
#include "platform/core/clock.h"
#include "platform/jack/jack_library.h"
#include "platform/jack/jack_midi_backend.h"
#include "platform/midi/midi_output.h"

namespace {

using namespace std::chrono_literals;
using platform::kNoMidiOutHandle;

constexpr std::int64_t kMs = 1'000'000;

class JackMidi : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = testsupport::JackServer::start({48000, 64}, &error);
        ASSERT_NE(server_, nullptr) << error;
        recorder_ = testsupport::JackRecorder::start("rec", &error);
        ASSERT_NE(recorder_, nullptr) << error;
        xrunsAtStart_ = server_->xrunReports();
    }

    static void sleepUntil(std::int64_t monotonicNs) {
        while (platform::monotonicNs() < monotonicNs) {
            std::this_thread::sleep_for(1ms);
        }
    }

    // Whether `done` came true within `timeout`.
    template <typename F>
    static bool eventually(F&& done, std::chrono::milliseconds timeout) {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static int indexOf(const std::vector<std::string>& names, const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    // Sends `packed` again and again until the recorder has one (a reconnect may take seconds
    // on a loaded machine, 30 at most), and returns what it recorded.
    std::vector<testsupport::RecordedEvent> sendUntilRecorded(platform::MidiOutput& output,
                                                              platform::MidiOutHandle handle,
                                                              std::uint32_t packed) {
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        do {
            output.send(handle, packed, 0);
        } while (!recorder_->waitForEvents(1, 100ms) && std::chrono::steady_clock::now() < giveUp);
        return recorder_->stop();
    }

    // Whether the server has reported xruns since the test began.
    bool serverLostTime() const { return server_->xrunReports() > xrunsAtStart_; }

    // What `look` returns for a client of our own opened just for it, or `otherwise` when no
    // server answers: another client's view of the server, as a patchbay has it.
    template <typename T, typename F>
    static T asAnotherClient(T otherwise, F&& look) {
        std::lock_guard library(platform::jackClientLock());
        jack_client_t* probe = jack_client_open("probe", JackNoStartServer, nullptr);
        if (probe == nullptr) {
            return otherwise;
        }
        T result = look(probe);
        jack_client_close(probe);
        return result;
    }

    // Whether the server still has `portName`, as another client sees it.
    static bool portExists(const std::string& portName) {
        return asAnotherClient(false, [&](jack_client_t* probe) {
            return jack_port_by_name(probe, portName.c_str()) != nullptr;
        });
    }

    // What `portName` is connected to, as another client sees it, in order.
    static std::vector<std::string> connectionsOf(const std::string& portName) {
        return asAnotherClient(std::vector<std::string>{}, [&](jack_client_t* probe) {
            std::vector<std::string> names;
            jack_port_t* port = jack_port_by_name(probe, portName.c_str());
            if (const char** connected =
                    port != nullptr ? jack_port_get_all_connections(probe, port) : nullptr) {
                for (const char** p = connected; *p != nullptr; ++p) {
                    names.emplace_back(*p);
                }
                jack_free(connected);
            }
            std::sort(names.begin(), names.end());
            return names;
        });
    }

    // Connects two ports of other clients, as a patchbay does.
    static bool connectAsPatchbay(const std::string& from, const std::string& to) {
        return asAnotherClient(false, [&](jack_client_t* probe) {
            return jack_connect(probe, from.c_str(), to.c_str()) == 0;
        });
    }

    // The capture latency the server has for `portName`, as another client reads it.
    static int captureLatencyFrames(const std::string& portName) {
        return asAnotherClient(-1, [&](jack_client_t* probe) {
            jack_latency_range_t range{};
            if (jack_port_t* port = jack_port_by_name(probe, portName.c_str())) {
                jack_port_get_latency_range(port, JackCaptureLatency, &range);
            }
            return range.min == range.max ? static_cast<int>(range.min) : -1;
        });
    }

    testsupport::HangWatchdog watchdog_{150, "a JACK test"};
    std::unique_ptr<testsupport::JackServer> server_;
    std::unique_ptr<testsupport::JackRecorder> recorder_;
    int xrunsAtStart_ = 0;
};

TEST_F(JackMidi, DevicesAreTheOtherClientsMidiInputs) {
    platform::JackMidiBackend backend;
    ASSERT_TRUE(backend.connected());
    const auto names = backend.deviceNames();
    EXPECT_EQ(names, std::vector<std::string>{"rec:in"});
    EXPECT_EQ(backend.portName().rfind("thrumbleworx", 0), 0u);
    // No audio port and none of our own.
    EXPECT_EQ(backend.open("system:playback_1"), nullptr);
    EXPECT_EQ(backend.open(backend.portName()), nullptr);
    EXPECT_EQ(backend.open("nobody:in"), nullptr);
}

// Stamped messages arrive in the order sent, each at the frame of its stamp plus the constant
// latency; one stamped before a message sent earlier waits for it; one whose moment has passed
// still arrives.
TEST_F(JackMidi, MessagesArriveInOrderAtTheirStampPlusTheLatency) {
    platform::JackMidiBackend backend;
    ASSERT_TRUE(backend.connected());
    auto port = backend.open("rec:in");
    ASSERT_NE(port, nullptr);
    const std::int64_t latency = port->latencyNs();
    // One 1 ms tick with the sender's margin, and one period of 64 frames at 48 kHz.
    EXPECT_EQ(latency, 1'250'000 + 64 * 1'000'000'000LL / 48000);
    // The server knows it too, so that a recording client can line the messages up.
    EXPECT_EQ(captureLatencyFrames(backend.portName()), 124);  // 2.583 ms at 48 kHz

    struct Sent {
        std::uint32_t packed;
        std::int64_t stamp;
        std::int64_t handedOver = 0;
    };
    std::vector<Sent> sent;
    const std::int64_t base = platform::monotonicNs() + 100 * kMs;
    for (int step = 0; step < 8; ++step) {
        const std::int64_t stamp = base + step * 7'654'321;  // not a whole number of frames
        for (std::uint32_t key : {60u, 64u, 67u}) {
            sent.push_back({0x640090u | (key + step) << 8, stamp});
        }
    }
    const std::size_t stepMessages = sent.size();
    sent.push_back({0x007BB0, base + 80 * kMs});  // all notes off after the last step...
    sent.push_back({0x0000C0, base + 60 * kMs});  // ...and one stamped before it, sent after
    for (Sent& s : sent) {
        s.handedOver = platform::monotonicNs();
        port->send(s.packed, s.stamp, s.handedOver);
    }
    sleepUntil(base + 100 * kMs);
    const std::int64_t now = platform::monotonicNs();
    sent.push_back({0x003C90, now - 500 * kMs, now});  // long past
    port->send(sent.back().packed, sent.back().stamp, now);

    // However late the server runs the cycles that hold them, every message is written.
    ASSERT_TRUE(eventually([&] { return backend.counts().written >= sent.size(); }, 20s))
        << backend.counts().written << " of " << sent.size() << " messages written";
    recorder_->waitForEvents(sent.size(), 10s);
    const platform::JackClockRelation clocks = platform::measureJackClock(64);
    const platform::MidiDeviceCounts stats = backend.counts();
    const auto received = recorder_->stop();
    EXPECT_EQ(stats.written, sent.size());
    EXPECT_EQ(stats.dropped, 0u);
    if (received.size() != sent.size() && serverLostTime()) {
        // A client that misses its cycle loses that cycle's events; the server says so.
        GTEST_SKIP() << "the server lost cycles of the recording client: " << received.size()
                     << " of " << sent.size() << " messages recorded";
    }
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::uint32_t packed = sent[i].packed;
        std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(packed & 0xFF),
                                              static_cast<std::uint8_t>(packed >> 8 & 0xFF),
                                              static_cast<std::uint8_t>(packed >> 16 & 0xFF)};
        if ((packed & 0xF0) == 0xC0) {
            expected.pop_back();
        }
        EXPECT_EQ(received[i].bytes, expected) << "message " << i;
        if (i > 0) {
            EXPECT_GE(static_cast<std::int32_t>(received[i].frame - received[i - 1].frame), 0)
                << "message " << i << " went before an earlier one";
        }
    }
    // The program change stamped before the all notes off sent ahead of it goes with it.
    EXPECT_EQ(received[stepMessages + 1].frame, received[stepMessages].frame);
    // Late: the program change behind the all notes off, and the one long past, which alone
    // was handed over late unless this thread was held up sending the others; the others can
    // only be late if the server lost time.
    const auto handedOverLate =
        static_cast<std::uint64_t>(std::count_if(sent.begin(), sent.end(), [](const Sent& s) {
            return s.handedOver - s.stamp > platform::kDefaultSenderMarginNs;
        }));
    EXPECT_GE(stats.late, 2u);
    EXPECT_GE(stats.lateHandedOver, 1u);
    EXPECT_LE(stats.lateHandedOver, handedOverLate);

    // Every message sent ahead of time sits at stamp + latency on JACK's clock, to within what
    // rounding to whole frames costs. A server that woke up late (a loaded machine) skips the
    // time it lost, reports an xrun and unsettled cycle times for a while, and then only the
    // order above is guaranteed; so it is when this thread was held up past the stamps.
    if (serverLostTime() || stats.unsettledCycles != 0 || stats.late != 2 || handedOverLate != 1) {
        GTEST_SKIP() << "the server or the scheduler lost time: "
                     << server_->xrunReports() - xrunsAtStart_ << " xruns reported, "
                     << stats.unsettledCycles << " unsettled cycles, " << stats.late
                     << " messages late, " << handedOverLate << " handed over late";
    }
    const double framesPerNs = 48000 / 1e9;
    for (std::size_t i = 0; i <= stepMessages; ++i) {
        const std::int64_t wantedNs = sent[i].stamp + latency + clocks.offsetNs;
        const std::int64_t gotNs = static_cast<std::int64_t>(received[i].usecs) * 1000;
        EXPECT_NEAR(static_cast<double>(gotNs - wantedNs) * framesPerNs, 0.0, 1.5)
            << "message " << i;
    }
}

// Stop's all notes off goes out just before the port is switched: closing must let it reach
// the device before the connection goes.
TEST_F(JackMidi, CloseDeliversWhatWasAlreadySent) {
    auto output = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
    const int device = indexOf(output->deviceNames(), "rec:in");
    const platform::MidiOutHandle handle = output->open(device);
    ASSERT_NE(handle, kNoMidiOutHandle);
    output->send(handle, 0x643C90, 0);
    output->send(handle, 0x007BB0, platform::monotonicNs() + 30 * kMs);
    output->close(handle);
    output->send(handle, 0x643E90, 0);  // closed: goes nowhere
    recorder_->waitForEvents(2, 10s);
    std::this_thread::sleep_for(50ms);  // room for the one that must not come
    const auto received = recorder_->stop();
    if (received.size() != 2 && serverLostTime()) {
        GTEST_SKIP() << "the server lost cycles of the recording client: " << received.size()
                     << " of 2 messages recorded";
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].bytes, (std::vector<std::uint8_t>{0x90, 0x3C, 0x64}));
    EXPECT_EQ(received[1].bytes, (std::vector<std::uint8_t>{0xB0, 0x7B, 0x00}));
}

TEST_F(JackMidi, AVanishedDeviceCannotBeOpened) {
    auto output = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
    const int device = indexOf(output->deviceNames(), "rec:in");
    ASSERT_GE(device, 0);
    recorder_->stop();
    // A recorder that had to be killed leaves its port until the server notices.
    ASSERT_TRUE(eventually([] { return !portExists("rec:in"); }, 10s));
    EXPECT_EQ(output->open(device), kNoMidiOutHandle);
}

// Only an open port keeps the client active: a copy that just lists the devices, or has closed
// its last port, is left out of the server's cycles, so that no thread of it wakes.
TEST_F(JackMidi, OnlyAnOpenPortKeepsTheClientInTheServersCycles) {
    platform::JackMidiBackend backend;
    ASSERT_EQ(backend.deviceNames(), std::vector<std::string>{"rec:in"});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(backend.cycles(), 0u);
    auto port = backend.open("rec:in");
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(eventually([&] { return backend.cycles() > 0; }, 10s));
    port.reset();
    const std::uint64_t atClose = backend.cycles();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(backend.cycles(), atClose);
}

// A client that only listed the devices, and so never ran a cycle, notices the server going
// too, and lists the next server's devices and opens one.
TEST_F(JackMidi, AClientThatOnlyListedFindsTheNextServer) {
    platform::JackMidiBackend backend;
    ASSERT_EQ(backend.deviceNames(), std::vector<std::string>{"rec:in"});
    recorder_.reset();
    server_.reset();
    std::string error;
    server_ = testsupport::JackServer::start({48000, 64}, &error);
    ASSERT_NE(server_, nullptr) << error;
    recorder_ = testsupport::JackRecorder::start("rec2", &error);
    ASSERT_NE(recorder_, nullptr) << error;
    const std::vector<std::string> next{"rec2:in"};
    EXPECT_TRUE(eventually([&] { return backend.deviceNames() == next; }, 15s))
        << testing::PrintToString(backend.deviceNames());
    EXPECT_NE(backend.open("rec2:in"), nullptr);
}

// A patchbay fanned our port out to a second device. Closing the last port takes the client
// out of the cycles, which drops its connections; opening one again brings that one back, and
// none that we took down ourselves.
TEST_F(JackMidi, AConnectionSomeoneElseMadeOutlivesTheLastPortsClose) {
    std::string error;
    auto second = testsupport::JackRecorder::start("rec2", &error);
    ASSERT_NE(second, nullptr) << error;
    platform::JackMidiBackend backend;
    auto port = backend.open("rec:in");
    ASSERT_NE(port, nullptr);
    const std::string ours = backend.portName();
    ASSERT_TRUE(connectAsPatchbay(ours, "rec2:in"));
    ASSERT_TRUE(eventually([&] { return connectionsOf(ours).size() == 2; }, 10s));

    port.reset();
    port = backend.open("rec:in");
    ASSERT_NE(port, nullptr);
    const std::vector<std::string> both{"rec2:in", "rec:in"};
    EXPECT_TRUE(eventually([&] { return connectionsOf(ours) == both; }, 10s))
        << testing::PrintToString(connectionsOf(ours));

    port.reset();
    port = backend.open("rec2:in");
    ASSERT_NE(port, nullptr);
    const std::vector<std::string> secondOnly{"rec2:in"};
    EXPECT_TRUE(eventually([&] { return connectionsOf(ours) == secondOnly; }, 10s))
        << testing::PrintToString(connectionsOf(ours));
}

// A port stays open while the server is gone and carries on, connected to the device of the
// same name, once a server runs again; what was sent meanwhile is not played late.
TEST_F(JackMidi, APortCarriesOnAfterTheServerRestarts) {
    auto output = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
    const platform::MidiOutHandle handle = output->open(indexOf(output->deviceNames(), "rec:in"));
    ASSERT_NE(handle, kNoMidiOutHandle);
    output->send(handle, 0x643C90, 0);
    recorder_->waitForEvents(1, 10s);
    const std::size_t before = recorder_->stop().size();
    if (before != 1 && serverLostTime()) {
        GTEST_SKIP() << "the server lost cycles of the recording client";
    }
    EXPECT_EQ(before, 1u);

    recorder_.reset();
    server_.reset();
    output->send(handle, 0x643D90, 0);  // no server: dropped
    std::string error;
    server_ = testsupport::JackServer::start({48000, 64}, &error);
    ASSERT_NE(server_, nullptr) << error;
    recorder_ = testsupport::JackRecorder::start("rec", &error);
    ASSERT_NE(recorder_, nullptr) << error;
    // The watcher tries every half second. Anything sent while the server was gone would come
    // out ahead of the first of these.
    const auto received = sendUntilRecorded(*output, handle, 0x643E90);
    ASSERT_FALSE(received.empty());
    for (const auto& event : received) {
        EXPECT_EQ(event.bytes, (std::vector<std::uint8_t>{0x90, 0x3E, 0x64}));
    }
    output->close(handle);
}

// The program behind the device restarts: its port comes back under the same name, and the
// open port is connected to it again without anyone asking.
TEST_F(JackMidi, APortFindsItsDeviceAgainWhenTheDevicesProgramRestarts) {
    auto output = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
    const platform::MidiOutHandle handle = output->open(indexOf(output->deviceNames(), "rec:in"));
    ASSERT_NE(handle, kNoMidiOutHandle);
    recorder_.reset();
    std::string error;
    recorder_ = testsupport::JackRecorder::start("rec", &error);
    ASSERT_NE(recorder_, nullptr) << error;
    EXPECT_FALSE(sendUntilRecorded(*output, handle, 0x643E90).empty());
    output->close(handle);
}

// With a server running the built-in synth plays through it; reopening keeps the very same
// synth, and a second copy finds it busy.
TEST_F(JackMidi, BuiltinSynthPlaysThroughTheServerAndIsHeldByOneCopy) {
    char pattern[] = "/tmp/thrumbleworx-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    {
        auto first = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
        auto second = platform::makeSystemMidiOutput({"thrumbleworx", true, false});
        const platform::MidiOutHandle synth = first->open(platform::kBuiltinSynthId);
        ASSERT_NE(synth, kNoMidiOutHandle);
        first->send(synth, 0x643C90, 0);
        EXPECT_EQ(first->reopen(synth, platform::kBuiltinSynthId), synth);
        EXPECT_EQ(second->open(platform::kBuiltinSynthId), kNoMidiOutHandle);
        first->close(synth);
        EXPECT_NE(second->open(platform::kBuiltinSynthId), kNoMidiOutHandle);
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
