#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Settings files for the end-to-end tests, written and read through `ozk` in its JSON form.
namespace e2e {

using nlohmann::json;

struct SampleValues {
    int on = 1;
    std::vector<int> notes = {0};
    int program = -1;
    int velocity = 100;
    int pan = 64;
    int duration = 1;
};

json sampleJson(const SampleValues& values);

// The loop the tests start from: 240 beats per minute (a step every 62.5 ms, a pass of sixteen
// steps a second) on channel 3 of `port`, volume 100; every measure chained to itself, its step
// s playing note s (key 60 + s) at velocity 100 for one step. Measure 0 is edited; the window
// stands at (10, 10) at its full width.
json loopSetup(const std::string& port);

// `ozk build`: the settings file for `setup`.
testing::AssertionResult buildSettingsFile(const json& setup, const std::filesystem::path& file);
// `ozk dump`: the setup a settings file holds; none if ozk could not read it.
std::optional<json> dumpSettingsFile(const std::filesystem::path& file);

}  // namespace e2e
