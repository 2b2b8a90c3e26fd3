/*
 * Keeps the high-resolution timer choice as an "on"/"off" string in the settings store and applies
 * it on load.
 */
#include "document/timer_setting.h"

#include <string>

#include "platform/settings/settings_store.h"

namespace {

const std::string timerKey = "Quorvelantine\\data\\8";
const std::string timerValueName = "highResTimer";

}  // namespace

void saveTimerSetting(const CSetupDoc& setup) {
    platform::writeRegistryString(timerKey, timerValueName,
                                  setup.useHighResTimer != 0 ? "on" : "off");
}

void loadTimerSetting(CSetupDoc& setup, CHiResTimer& timer) {
    const std::string value = platform::readRegistryString(timerKey, timerValueName);
    // Only exactly "off" turns the counter off; any other string, "Off" included, turns it on.
    setup.useHighResTimer = value == "off" ? 0 : 1;
    timer.setUseTimeStampCounter(setup.useHighResTimer != 0);
}
