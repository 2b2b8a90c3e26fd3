// The ozk tool as scripts use it: exit status, stdout and stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

namespace {

// status holds the tool's exit code, or -1 when it did not exit normally (for example, killed by a
// signal); out and err hold the whole captured text.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes of .ozk and .mid files exact for comparison. A file that cannot be
// opened reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Overwrites the file with exactly the given bytes; binary mode means no newline translation.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Each test gets its own folder from mkdtemp, removed with everything in it by TearDown. run's
// stdin, stdout and stderr files live there too.
class Ozk : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ozk-test-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Input is always written to a file and redirected, so an empty input gives the tool an empty
    // stdin rather than the test's own. The command goes through the shell, so args are split by
    // it. std::system returns a wait status, decoded below. Each call overwrites the previous
    // call's output files.
    Result run(const std::string& args, const std::string& input = "") {
        spit(dir / "stdin", input);
        const std::string command = std::string(OZK_PATH) + " " + args + " <" +
                                    (dir / "stdin").string() + " >" + (dir / "stdout").string() +
                                    " 2>" + (dir / "stderr").string();
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "stdout"),
                slurp(dir / "stderr")};
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// Replaces only the first occurrence. When the text is absent, it records a non-fatal failure
// naming it and returns the text unchanged, so the case built on it would otherwise test unedited
// JSON.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

TEST_F(Ozk, HelpAndVersion) {
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("dump"), std::string::npos);
    EXPECT_NE(help.out.find("build"), std::string::npos);
    const Result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_search(version.out, std::regex("^ozk [0-9]+\\.[0-9]+")));
    // The empty string runs ozk with no arguments. Every one of these must end with status 1,
    // nothing on stdout and a message on stderr.
    for (const char* bad : {"", "frobnicate", "dump", "build x.json", "dump a b"}) {
        const Result r = run(bad);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
        EXPECT_FALSE(r.err.empty()) << bad;
    }
}

TEST_F(Ozk, DumpThenBuildGivesBackTheSameBytes) {
    // The same seed must give identical files. The dump/build round trip, from a file or from
    // stdin, must reproduce the bytes exactly.
    ASSERT_EQ(run("new --seed 11 -o " + path("a.ozk")).status, 0);
    const Result dumped = run("dump " + path("a.ozk"));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_TRUE(dumped.err.empty());
    spit(dir / "a.json", dumped.out);
    ASSERT_EQ(run("build " + path("a.json") + " -o " + path("b.ozk")).status, 0);
    EXPECT_EQ(slurp(dir / "a.ozk"), slurp(dir / "b.ozk"));

    // From standard input, as a pipe in a script.
    const Result piped = run("build - -o " + path("c.ozk"), dumped.out);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(slurp(dir / "a.ozk"), slurp(dir / "c.ozk"));

    // The same seed makes the same setup; a new one is playable at once.
    ASSERT_EQ(run("new --seed 11 -o " + path("d.ozk")).status, 0);
    EXPECT_EQ(slurp(dir / "a.ozk"), slurp(dir / "d.ozk"));
    EXPECT_NE(dumped.out.find("\"portName\": \"MIDI Mapper\""), std::string::npos);
}

TEST_F(Ozk, DumpShowsEveryKeyOneSamplePerLine) {
    ASSERT_EQ(run("new --seed 2 -o " + path("a.ozk")).status, 0);
    const std::string json = run("dump " + path("a.ozk")).out;
    // The leading quote is added to each key. Where a value follows, the seeded setup must dump
    // exactly that value; the other keys are only checked to be present.
    for (const char* key :
         {"fileVersion\": 2.9,", "tempoUnit", "tempoBpm\": 126.0", "deviceId\": -1", "channel",
          "editMeasure", "mute", "baseColor", "windowLeft", "windowTop", "measureLength",
          "polyphonic", "volume\": 80", "transpose\": 0", "portName", "measures", "nextMeasure",
          "repeatCount", "samples"}) {
        EXPECT_NE(json.find(std::string("\"") + key), std::string::npos) << key;
    }
    // One sample per line, indented eight spaces, keys in this order. 128 lines is 16 samples for
    // each of the 8 measures the builder requires.
    const std::regex sample(
        R"(\n        \{"on": [0-9]+, "notes": \[-?[0-9]+\], "program": [0-9]+, "velocity": [0-9]+, "pan": [0-9]+, "duration": [0-9]+\})");
    EXPECT_EQ(std::distance(std::sregex_iterator(json.begin(), json.end(), sample),
                            std::sregex_iterator()),
              128);
}

TEST_F(Ozk, BadJsonIsRefusedWithTheKeyItConcerns) {
    ASSERT_EQ(run("new --seed 5 -o " + path("a.ozk")).status, 0);
    const std::string good = run("dump " + path("a.ozk")).out;
    // The opening of the first sample, so replaceFirst edits only measures[0].samples[0].
    const std::string sample1 = R"({"on": 1, "notes": [)";
    // Each case breaks the good dump in one way. Its message must appear in stderr, naming the key
    // by its path. In the measures case the old list moves under the unknown key "x", yet the
    // message about an empty list is the one expected.
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {replaceFirst(good, "\"channel\": 1,\n", ""), "missing key \"channel\""},
        {replaceFirst(good, "\"tempoBpm\": 126.0", "\"tempoBpm\": \"fast\""), "tempoBpm"},
        {replaceFirst(good, "\"tempoBpm\": 126.0", "\"tempoBpm\": 0.1"), "tempoBpm"},
        {replaceFirst(good, "\"channel\": 1", "\"channel\": 17"),
         "channel: expected a whole number from 1 to 16"},
        {replaceFirst(good, "\"volume\": 80", "\"volume\": 80.5"), "volume"},
        {replaceFirst(good, "\"volume\": 80", "\"volume\": 40000"), "volume"},
        {replaceFirst(good, "\"mute\": 0", "\"mute\": false"), "mute"},
        {replaceFirst(good, "\"measures\": [", "\"measures\": [], \"x\": ["),
         "measures: expected a list of 8 measures, got a list of 0"},
        {replaceFirst(good, "\"repeatCount\": 1", "\"repeatCount\": -1"),
         "measures[0].repeatCount"},
        {replaceFirst(good, "\"nextMeasure\": 0", "\"nextMeasure\": 8"), "measures[0].nextMeasure"},
        {replaceFirst(good, sample1, R"({"on": 1, "notes": [1.5, )"),
         "measures[0].samples[0].notes[0]"},
        {replaceFirst(good, sample1, R"({"on": 1, "pitch": 3, "notes": [)"),
         "measures[0].samples[0]: unknown key \"pitch\""},
        {replaceFirst(good, "\"tempoUnit\"", "\"tempo\": 1, \"tempoUnit\""),
         "unknown key \"tempo\""},
        {replaceFirst(good, "\"baseColor\": 0", "\"baseColor\": -1"), "baseColor"},
        {good.substr(0, good.size() / 2), "parse error"},
        {"[]", "expected an object"},
    };
    for (const auto& c : cases) {
        const Result r = run("build - -o " + path("out.ozk"), c.json);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused build must leave no output file. Since every case writes the same out.ozk, a
        // leftover would also fail the later cases.
        EXPECT_FALSE(fs::exists(dir / "out.ozk")) << c.message;
    }
}

TEST_F(Ozk, FilesThatCannotBeReadOrWritten) {
    // A five-byte file, too short to be a whole setup.
    spit(dir / "short.ozk", "\x9a\x99\x39\x40\x00");
    const Result shortFile = run("dump " + path("short.ozk"));
    EXPECT_EQ(shortFile.status, 1);
    EXPECT_TRUE(shortFile.out.empty());
    EXPECT_NE(shortFile.err.find("the file ends too early"), std::string::npos) << shortFile.err;

    const Result missing = run("dump " + path("none.ozk"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(path("none.ozk")), std::string::npos) << missing.err;

    // Saving into a folder that does not exist must fail with status 1.
    const Result unwritable = run("new -o " + path("no/such/folder.ozk"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("Could not save"), std::string::npos) << unwritable.err;
}

namespace {

// tick is absolute, the running sum of the deltas before the event.
struct MidiEvent {
    std::uint32_t tick;
    std::vector<int> bytes;
};

// Reads a format 0 file as the exporter writes it (no running status).
std::vector<MidiEvent> readMidiFile(const std::string& file, std::uint32_t& tempo) {
    // at() throws on reading past the end, so a truncated file fails the test instead of reading
    // stray memory.
    auto u = [&](std::size_t at) { return static_cast<std::uint8_t>(file.at(at)); };
    EXPECT_EQ(file.substr(0, 4), "MThd");
    EXPECT_EQ(u(9), 0);    // format 0
    EXPECT_EQ(u(11), 1);   // one track
    EXPECT_EQ(u(13), 96);  // ticks per quarter
    EXPECT_EQ(file.substr(14, 4), "MTrk");
    // The big-endian track length at bytes 18 to 21. The file must be exactly the 14-byte header,
    // the 8-byte track header and that many bytes.
    const std::size_t length = (u(18) << 24) | (u(19) << 16) | (u(20) << 8) | u(21);
    EXPECT_EQ(file.size(), 22 + length);
    std::vector<MidiEvent> events;
    std::uint32_t tick = 0;
    for (std::size_t at = 22; at < file.size();) {
        std::uint32_t delta = 0;
        // Variable-length delta: 7 bits per byte, and a set high bit means another byte follows.
        // For example, 0x81 0x40 gives (1 << 7) | 0x40 = 192.
        do {
            delta = (delta << 7) | (u(at) & 0x7F);
        } while (u(at++) & 0x80);
        tick += delta;
        // Meta event: FF, type, a one-byte length, then data; it is skipped as 3 + length bytes.
        // Type 0x51 carries the tempo as 3 big-endian bytes of microseconds per quarter.
        if (u(at) == 0xFF) {
            if (u(at + 1) == 0x51) {
                tempo = (u(at + 3) << 16) | (u(at + 4) << 8) | u(at + 5);
            }
            at += 3 + u(at + 2);
            continue;
        }
        // A program change has one data byte; every other message is read as three bytes.
        const int size = (u(at) & 0xF0) == 0xC0 ? 2 : 3;
        MidiEvent e{tick, {}};
        for (int i = 0; i < size; ++i) {
            e.bytes.push_back(u(at++));
        }
        events.push_back(e);
    }
    return events;
}

}  // namespace

// The order of replacements matters. After measure 0's repeatCount becomes 2 and its nextMeasure
// becomes 1, the pattern "nextMeasure": 1 followed by "repeatCount": 1 can only match measure 1,
// which is turned back to measure 0. One cycle is 2×2 + 2 = 6 steps.
TEST_F(Ozk, ExportWritesOneCycleOfTheChainAsAMidiFile) {
    // Measure 0 plays twice, then measure 1 once, which chains back to measure 0.
    ASSERT_EQ(run("new --seed 3 -o " + path("a.ozk")).status, 0);
    std::string json = run("dump " + path("a.ozk")).out;
    json = replaceFirst(json, "\"measureLength\": 16", "\"measureLength\": 2");
    json = replaceFirst(json, "\"tempoBpm\": 126.0", "\"tempoBpm\": 120.0");
    json = replaceFirst(json, "\"repeatCount\": 1", "\"repeatCount\": 2");
    json = replaceFirst(json, "\"nextMeasure\": 0", "\"nextMeasure\": 1");
    json = replaceFirst(json, "\"nextMeasure\": 1,\n      \"repeatCount\": 1",
                        "\"nextMeasure\": 0,\n      \"repeatCount\": 1");
    ASSERT_EQ(run("build - -o " + path("b.ozk"), json).status, 0);
    const Result r = run("export " + path("b.ozk") + " -o " + path("b.mid"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());

    std::uint32_t tempo = 0;
    const auto events = readMidiFile(slurp(dir / "b.mid"), tempo);
    // 96 ticks per quarter and 4 steps per quarter give 24 ticks per step.
    EXPECT_EQ(tempo, 500000u);  // four steps of 124.9999935 ms
    std::vector<std::uint32_t> noteOnTicks;
    for (const MidiEvent& e : events) {
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0) {
            noteOnTicks.push_back(e.tick);
        }
    }
    // Six steps of 24 ticks; each step of a random setup may be silent (velocity 0).
    for (std::uint32_t t : noteOnTicks) {
        // Every note-on falls on a step boundary inside the cycle: ticks 0, 24, …, 120.
        EXPECT_EQ(t % 24, 0u);
        EXPECT_LT(t, 6u * 24);
    }
    ASSERT_FALSE(events.empty());
    // The file ends with all notes off on channel 1 (controller 123) at tick 144, the end of the
    // sixth step.
    EXPECT_EQ(events.back().bytes, (std::vector<int>{0xB0, 123, 0}));
    EXPECT_EQ(events.back().tick, 6u * 24);

    const Result counted = run("export " + path("b.ozk") + " -o " + path("c.mid") + " --steps 3");
    ASSERT_EQ(counted.status, 0) << counted.err;
    // --steps 3 cuts the export after three steps: 3 × 24 = 72 ticks.
    EXPECT_EQ(readMidiFile(slurp(dir / "c.mid"), tempo).back().tick, 3u * 24);
}

TEST_F(Ozk, PortsAndPlay) {
    const Result ports = run("ports");
    EXPECT_EQ(ports.status, 0);
    // Ports are listed as number, tab, name, and the list ends with the MIDI Mapper as number -1.
    EXPECT_TRUE(ports.out.ends_with("-1\tMIDI Mapper\n")) << ports.out;

    ASSERT_EQ(run("new --seed 3 -o " + path("a.ozk")).status, 0);
    // An unknown port is only a warning on stderr; play still runs and exits 0.
    const Result played = run("play " + path("a.ozk") + " --steps 3 --port Nowhere");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("Could not find port: Nowhere"), std::string::npos) << played.err;
    // It wakes when the last of the steps is due: woken up late, it may see more of the steps
    // of 119 ms (up to a second late here).
    std::smatch steps;
    ASSERT_TRUE(std::regex_search(played.out, steps, std::regex("^played ([0-9]+) steps")))
        << played.out;
    EXPECT_GE(std::stoi(steps[1]), 3) << played.out;
    EXPECT_LE(std::stoi(steps[1]), 3 + 8) << played.out;

    // Giving both --steps and --seconds, or a missing file, must end with status 1.
    EXPECT_EQ(run("play " + path("a.ozk") + " --steps 3 --seconds 1").status, 1);
    EXPECT_EQ(run("play " + path("none.ozk") + " --steps 3").status, 1);
}

TEST_F(Ozk, PlayStopsCleanlyOnInterrupt) {
    ASSERT_EQ(run("new --seed 3 -o " + path("a.ozk")).status, 0);
    // Started in the background and interrupted as Ctrl+C would, once it takes the signal
    // itself: from then on SIGINT is blocked for its threads (bit 2 of SigBlk) and waited for
    // by its main loop; a loaded machine may take seconds to get there.
    const std::string command =
        std::string(OZK_PATH) + " play " + path("a.ozk") + " --seconds 30 >" + path("out") + " 2>" +
        path("err") +
        " & pid=$!; for i in $(seq 3000); do"
        " mask=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$pid/status 2>/dev/null);"
        " [ -n \"$mask\" ] && [ $((0x$mask & 2)) -ne 0 ] && break; sleep 0.01; done;"
        " sleep 0.2; kill -INT $pid; wait $pid";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << slurp(dir / "err");
    const std::string out = slurp(dir / "out");
    // On SIGINT, play must still print its summary and exit 0. 126 beats per minute is the tempo
    // of a new setup, as the dump test shows.
    EXPECT_TRUE(out.starts_with("played ")) << out;
    EXPECT_NE(out.find(" s at 126 beats per minute"), std::string::npos) << out;
}
