/*
 * Builds sequencer setups as JSON and converts them to and from binary settings files by running
 * the `ozk` tool. `sampleJson` turns one step's values into a JSON object, and `loopSetup` repeats
 * it sixteen times per measure across eight measures to form the starting loop.
 * `buildSettingsFile` writes a setup to disk for `ozk build`, and `dumpSettingsFile` reads a file
 * back through `ozk dump`. Each `ozk` run is limited to the same 30-second patience.
 */
#include "settings_files.h"

#include <fstream>

#include "command.h"

namespace e2e {

namespace {

// Upper bound on each `ozk` run; an empty result from `runCommand` means the run did not end in
// time.
constexpr std::chrono::seconds kOzkPatience{30};

}  // namespace

json sampleJson(const SampleValues& v) {
    return {{"on", v.on},           {"notes", v.notes},
            {"program", v.program}, {"velocity", v.velocity},
            {"pan", v.pan},         {"duration", v.duration}};
}

json loopSetup(const std::string& port) {
    json measures = json::array();
    for (int m = 0; m < 8; ++m) {
        json samples = json::array();
        for (int s = 0; s < 16; ++s) {
            // The designated initializer sets only the notes, so every other field keeps its
            // default: on 1, program -1, velocity 100, pan 64, duration 1. Step s therefore plays
            // note index s.
            samples.push_back(sampleJson({.notes = {s}}));
        }
        // `nextMeasure` equal to m makes each measure follow itself, so playback stays in
        // whichever measure it starts in.
        measures.push_back({{"nextMeasure", m}, {"repeatCount", 1}, {"samples", samples}});
    }
    return {{"tempoUnit", 0},   {"tempoBpm", 240.0},   {"deviceId", 0},       {"channel", 3},
            {"editMeasure", 0}, {"mute", 0},           {"baseColor", 0x4080}, {"windowLeft", 10},
            {"windowTop", 10},  {"measureLength", 16}, {"polyphonic", 1},     {"volume", 100},
            {"transpose", 0},   {"portName", port},    {"measures", measures}};
}

testing::AssertionResult buildSettingsFile(const json& setup, const std::filesystem::path& file) {
    // The JSON source sits beside the target with ".json" appended, so "loop.ozk" gives
    // "loop.ozk.json". It is left on disk after the build.
    const std::filesystem::path source = file.string() + ".json";
    // The temporary stream is closed at the end of this statement, so the whole document is
    // flushed before `ozk` opens it.
    std::ofstream(source) << setup.dump(2);
    const auto result =
        runCommand({OZK_PATH, "build", source.string(), "-o", file.string()}, kOzkPatience);
    if (!result || result->exitCode != 0) {
        return testing::AssertionFailure()
               << "ozk build " << source
               << " failed: " << (result ? result->output : "it did not end");
    }
    return testing::AssertionSuccess();
}

std::optional<json> dumpSettingsFile(const std::filesystem::path& file) {
    const auto result = runCommand({OZK_PATH, "dump", file.string()}, kOzkPatience);
    if (!result || result->exitCode != 0) {
        return std::nullopt;
    }
    // With exceptions disabled, malformed output becomes a discarded value instead of throwing,
    // and the check below maps it to nullopt.
    json setup = json::parse(result->output, nullptr, false);
    if (setup.is_discarded()) {
        return std::nullopt;
    }
    return setup;
}

}  // namespace e2e
