#pragma once

#include "engine/hires_timer.h"
#include "model/setup_doc.h"

// The one setting kept outside the settings file: whether the engine's clock uses the
// high-resolution timer (the processor's time-stamp counter). It lives in the per-user settings
// store under the key "Quorvelantine\data\8" as the value "highResTimer", "on" or "off". It does
// not set `modified`.

// Stores `useHighResTimer` of the setup: "on" when set, "off" otherwise. Failures are silent.
void saveTimerSetting(const CSetupDoc& setup);

// Reads the stored choice into `useHighResTimer` (on unless the value is exactly "off", so a
// missing, unreadable or unknown value means on) and hands it to the timer.
void loadTimerSetting(CSetupDoc& setup, CHiResTimer& timer);
