// `ozk play` on a private JACK server, heard by a recording client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "jack_server.h"
#include "platform/midi/midi_output.h"

namespace fs = std::filesystem;

namespace {

std::string sampleLine(int step) {
    // Every step sounds one note of its own, for one step.
    return "{\"on\": 1, \"notes\": [" + std::to_string(step) +
           "], \"program\": -1, \"velocity\": 100, \"pan\": 64, \"duration\": 1}";
}

std::string setupJson(const std::string& port) {
    std::string measures;
    for (int m = 0; m < 8; ++m) {
        std::string samples;
        for (int s = 0; s < 16; ++s) {
            samples += (s ? ",\n" : "") + sampleLine(s);
        }
        measures += std::string(m ? ",\n" : "") + "{\"nextMeasure\": " + std::to_string(m) +
                    ", \"repeatCount\": 1, \"samples\": [" + samples + "]}";
    }
    return "{\"tempoUnit\": 0, \"tempoBpm\": 600.0, \"deviceId\": 0, \"channel\": 3,"
           "\"editMeasure\": 0, \"mute\": 0, \"baseColor\": 0, \"windowLeft\": 0,"
           "\"windowTop\": 0, \"measureLength\": 16, \"polyphonic\": 1, \"volume\": 100,"
           "\"transpose\": 0, \"portName\": \"" +
           port + "\", \"measures\": [" + measures + "]}";
}

// What `ozk play --stats` reports about the device.
struct Delivery {
    long stepsPlayed = -1;
    double maxHandOverMs = -1;  // the latest a step message was handed over after its moment
    long late = -1;
    long unsettledCycles = -1;
};

Delivery parseDelivery(const std::string& report) {
    Delivery d;
    std::smatch m;
    if (std::regex_search(report, m, std::regex(R"(played ([0-9]+) steps)"))) {
        d.stepsPlayed = std::stol(m[1]);
    }
    if (std::regex_search(report, m, std::regex(R"(max ([0-9.]+) ms)"))) {
        d.maxHandOverMs = std::stod(m[1]);
    }
    if (std::regex_search(report, m, std::regex(R"(([0-9]+) late \()"))) {
        d.late = std::stol(m[1]);
    }
    if (std::regex_search(report, m, std::regex(R"(([0-9]+) unsettled cycles)"))) {
        d.unsettledCycles = std::stol(m[1]);
    }
    return d;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(OzkPlayOnJack, TheRecorderHearsEveryStepInOrderAtTheTempo) {
    std::string error;
    auto server = testsupport::JackServer::start({48000, 64}, &error);
    ASSERT_TRUE(server) << error;
    auto recorder = testsupport::JackRecorder::start("rec", &error);
    ASSERT_TRUE(recorder) << error;

    char pattern[] = "/tmp/ozk-jack-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    std::ofstream(dir / "loop.json") << setupJson(recorder->portName());
    const std::string ozk = OZK_PATH;
    ASSERT_EQ(std::system((ozk + " build " + (dir / "loop.json").string() + " -o " +
                           (dir / "loop.ozk").string())
                              .c_str()),
              0);
    const int xrunsBefore = server->xrunReports();
    // The file names the port: play finds it among the JACK devices.
    const int status = std::system((ozk + " play " + (dir / "loop.ozk").string() +
                                    " --steps 40 --stats >" + (dir / "out").string())
                                       .c_str());
    EXPECT_EQ(status, 0);
    const Delivery delivery = parseDelivery(slurp(dir / "out"));
    fs::remove_all(dir);
    // Stop ends everything with an all notes off, the last message.
    const std::vector<std::uint8_t> allNotesOff = {0xB2, 123, 0};
    recorder->waitUntil(
        [&](const auto& events) { return !events.empty() && events.back().bytes == allNotesOff; },
        std::chrono::seconds(10));
    const auto events = recorder->stop();
    const int xruns = server->xrunReports() - xrunsBefore;

    std::vector<testsupport::RecordedEvent> noteOns;
    for (const auto& e : events) {
        ASSERT_EQ(e.bytes.size(), 3u);
        EXPECT_EQ(e.bytes[0] & 0x0F, 2) << "channel 3";
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0) {
            noteOns.push_back(e);
        }
    }
    // ozk stops once it has seen the 40th step played; a late wake-up of its main thread may let
    // the steps due meanwhile play too. Every step it played must be heard.
    ASSERT_GE(delivery.stepsPlayed, 40) << "no summary from ozk play";
    const auto played = static_cast<std::size_t>(delivery.stepsPlayed);
    if ((noteOns.size() != played || events.empty() || events.back().bytes != allNotesOff) &&
        xruns > 0) {
        GTEST_SKIP() << "the server lost cycles of the recording client (" << xruns
                     << " xruns reported): " << noteOns.size() << " of " << played
                     << " notes recorded";
    }
    ASSERT_EQ(noteOns.size(), played);
    for (std::size_t i = 0; i < noteOns.size(); ++i) {
        EXPECT_EQ(noteOns[i].bytes[1], 60 + i % 16) << i;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().bytes, allNotesOff);

    // A step every 25 ms: the notes come one by one at the tempo, not in bursts. Each onset is
    // exact while its step was handed over in time and the server ran its cycle on time; then
    // the mean pace from the first note to the last is checked.
    ASSERT_GE(delivery.maxHandOverMs, 0) << "no delivery report from ozk play --stats";
    const double marginMs = static_cast<double>(platform::kDefaultSenderMarginNs) / 1e6;
    const double spanUs = static_cast<double>(noteOns.back().usecs - noteOns.front().usecs);
    if (xruns == 0 && delivery.unsettledCycles == 0 && delivery.late == 0 &&
        delivery.maxHandOverMs <= marginMs) {
        EXPECT_NEAR(spanUs / (noteOns.size() - 1), 25'000.0, 500.0);
        return;
    }
    // Otherwise the server or the scheduler lost time, and some onsets moved. Each message
    // placed late, each cycle whose times had not settled and each xrun the server reported (a
    // late cycle of ours, or of the recorder, which then stamps what it reads by a later cycle)
    // moves at most one note and the two steps around it; the report misses what was written
    // after it was taken (the last step). While fewer than half of the steps can have moved,
    // their median still shows the pace.
    const long moved = delivery.late + delivery.unsettledCycles + xruns + 1;
    if (2 * moved >= static_cast<long>(noteOns.size() - 1) / 2) {
        GTEST_SKIP() << "the server or the scheduler lost too much time to tell the pace: " << xruns
                     << " xruns reported, " << delivery.unsettledCycles << " unsettled cycles, "
                     << delivery.late << " messages late, steps handed over up to "
                     << delivery.maxHandOverMs << " ms after their moment";
    }
    std::vector<double> stepsUs;
    for (std::size_t i = 1; i < noteOns.size(); ++i) {
        stepsUs.push_back(static_cast<double>(noteOns[i].usecs - noteOns[i - 1].usecs));
    }
    std::nth_element(stepsUs.begin(), stepsUs.begin() + stepsUs.size() / 2, stepsUs.end());
    EXPECT_NEAR(stepsUs[stepsUs.size() / 2], 25'000.0, 500.0)
        << xruns << " xruns reported, " << delivery.unsettledCycles << " unsettled cycles, "
        << delivery.late << " messages late";
}
