#pragma once

#include "model/setup_doc.h"

// The ids the panels give their controls and the codes a dial's text field reports. The
// host routes events by these numbers, so each lives here once.

// What a dial's text field passes to its host's OnControlEvent, as (code, 0, 0, field id).
enum DialNotification : int {
    DIAL_TEXT_LEFT = 0,           // the field lost the keyboard focus
    DIAL_TEXT_ALT_CLICK = 11021,  // right button pressed in the field
    DIAL_TEXT_CLICK = 11022,      // left button pressed in the field
    DIAL_TEXT_CHANGED = 11023,    // the typed text has been taken
};

// A dial's parts have the dial's id plus these.
enum DialPart : int {
    DIAL_UP_ARROW = 1,
    DIAL_DOWN_ARROW = 2,
    DIAL_TEXT_FIELD = 3,
    DIAL_BAR = 4,
};
// The host hands a dial the events of its own id and of the ids up to this far above it.
inline constexpr int DIAL_ID_SPAN = 5;

// The global strip and the window below it.
inline constexpr int BACKGROUND_ID = 0;  // the global strip's artwork, and the popup's
inline constexpr int STATUS_FIELD_ID = 3;
inline constexpr int PLAY_BUTTON_ID = 1000;
inline constexpr int SOUND_BUTTON_ID = 1001;
// The FILE, EDIT and MIDI buttons belong to the menu bar; their clicks reach it as commands too.
inline constexpr int FILE_MENU_BUTTON_ID = 1002;
inline constexpr int EDIT_MENU_BUTTON_ID = 1003;
inline constexpr int MIDI_MENU_BUTTON_ID = 1004;
inline constexpr int TEMPO_DIAL_ID = 1005;
inline constexpr int VOLUME_FADER_ID = 1050;
inline constexpr int TRANSPOSE_FADER_ID = 1060;

// The measure popup's dials.
inline constexpr int NEXT_MEASURE_DIAL_ID = 1020;
inline constexpr int REPEAT_DIAL_ID = 1040;

// The measure selector; its buttons follow its id, measure 1 first.
inline constexpr int MEASURE_SELECTOR_ID = 20000;
constexpr int MeasureButtonId(int measure) {
    return MEASURE_SELECTOR_ID + 1 + measure;  // measure 0..7
}

// The sample columns. Column index i (0..15) has the base id STRIP_BASE_ID + i *
// STRIP_ID_STEP, which is also its label's id; its other parts add the attribute code they
// show (ATTR_ON .. ATTR_DURATION), and a value control's own parts follow that (DialPart).
inline constexpr int STRIP_BASE_ID = 10000;
inline constexpr int STRIP_ID_STEP = 100;
inline constexpr int STRIP_IDS_END = STRIP_BASE_ID + samplesPerMeasureMax * STRIP_ID_STEP;
constexpr int StripId(int index) {
    return STRIP_BASE_ID + STRIP_ID_STEP * index;
}
