/*
 * Checks that the high-resolution timer choice persists under a fixed key and name in the settings
 * store, with a sandboxed XDG folder giving each test its own store. loadTimerSetting sets both
 * the setup's flag and whether the timer uses the time stamp counter. Only the exact stored text
 * off turns it off: any other text, a missing value or an unreadable store means on. Neither
 * loading nor saving marks the setup modified.
 */
#include "document/timer_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "../support/case_name.h"
#include "../support/xdg_sandbox.h"
#include "platform/core/manual_clock.h"
#include "platform/settings/settings_store.h"

namespace {

const std::string key = "Quorvelantine\\data\\8";
const std::string name = "highResTimer";

// A timer on simulated time, calibrated at once.
struct Timer {
    // clock and ticks are declared before owned, so they exist when makeSimulatedTimer receives
    // them; timer then refers into owned.
    platform::ManualClock clock;
    ManualTickSource ticks;
    std::unique_ptr<CHiResTimer> owned = makeSimulatedTimer(clock, ticks);
    CHiResTimer& timer = *owned;
};

struct StoredCase {
    const char* what;
    std::optional<const char*> stored;  // none: the value was never written
    bool on;
};

class LoadTimerSetting : public testing::TestWithParam<StoredCase> {};

TEST_P(LoadTimerSetting, OnlyExactlyOffTurnsTheTimerOff) {
    XdgSandbox sandbox;
    if (GetParam().stored) {
        platform::writeRegistryString(key, name, *GetParam().stored);
    }
    CSetupDoc setup;
    // The flag and the timer both start opposite to the expected result, so the test fails unless
    // loading sets each of them.
    setup.useHighResTimer = GetParam().on ? 0 : 1;  // the opposite, to see it change
    Timer t;
    t.timer.setUseTimeStampCounter(!GetParam().on);

    loadTimerSetting(setup, t.timer);
    EXPECT_EQ(setup.useHighResTimer, GetParam().on ? 1 : 0);
    EXPECT_EQ(t.timer.usesTimeStampCounter(), GetParam().on);
    EXPECT_EQ(setup.modified, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LoadTimerSetting,
    testing::Values(StoredCase{"missing", std::nullopt, true}, StoredCase{"off", "off", false},
                    StoredCase{"on", "on", true}, StoredCase{"Off", "Off", true},
                    StoredCase{"OFF", "OFF", true}, StoredCase{"no", "no", true},
                    StoredCase{"empty", "", true}, StoredCase{"off with a space", "off ", true},
                    StoredCase{"garbage", "\x01garbage", true}),
    caseName<StoredCase>);

TEST(SaveTimerSetting, TheNextStartReadsWhatWasSaved) {
    XdgSandbox sandbox;
    CSetupDoc setup;
    setup.useHighResTimer = 0;
    saveTimerSetting(setup);
    EXPECT_EQ(platform::readRegistryString(key, name), "off");
    EXPECT_EQ(setup.modified, 0);

    CSetupDoc next;
    Timer t;
    loadTimerSetting(next, t.timer);
    EXPECT_EQ(next.useHighResTimer, 0);
    EXPECT_FALSE(t.timer.usesTimeStampCounter());

    next.useHighResTimer = 1;
    saveTimerSetting(next);
    EXPECT_EQ(platform::readRegistryString(key, name), "on");
}

// A store that cannot be read (its folder is a file) counts as on.
TEST(LoadTimerSetting, AnUnreadableStoreMeansOn) {
    XdgSandbox sandbox;
    const std::filesystem::path blocked = sandbox.root() / "blocked";
    std::ofstream(blocked) << "not a folder";
    // Pointing the config folder at a regular file makes the store unusable for both the save and
    // the load that follows.
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    CSetupDoc setup;
    setup.useHighResTimer = 0;
    saveTimerSetting(setup);  // silently lost
    Timer t;
    loadTimerSetting(setup, t.timer);
    // The 0 held in the setup is replaced by on.
    EXPECT_EQ(setup.useHighResTimer, 1);
}

}  // namespace
