#pragma once

// The commands of the EDIT and MIDI menus and the FILE menu's Change Color, by the ids their
// menu entries and keys send to the menu bar.
inline constexpr int CMD_UNDO = 22001;           // Ctrl+Z
inline constexpr int CMD_COPY_MEASURE = 22002;   // Ctrl+C
inline constexpr int CMD_PASTE_MEASURE = 22003;  // Ctrl+V
inline constexpr int CMD_PASTE_VISIBLE = 32772;  // Ctrl+Shift+V
inline constexpr int CMD_SHIFT_RIGHT = 22005;    // Ctrl+Right
inline constexpr int CMD_SHIFT_LEFT = 22004;     // Ctrl+Left
inline constexpr int CMD_POLYPHONIC = 23007;     // Ctrl+P
inline constexpr int CMD_USE_HIRES_TIMER = 32771;
inline constexpr int CMD_SAMPLES_PER_MEASURE = 23003;
inline constexpr int CMD_BEATS_PER_MINUTE = 23004;
inline constexpr int CMD_RANDOMIZE = 23005;       // Ctrl+R
inline constexpr int CMD_EXPAND_VISIBLE = 32773;  // Ctrl+E
inline constexpr int CMD_MUTE = 23008;            // Ctrl+M
inline constexpr int CMD_KILL_ALL_SOUND = 23006;  // Ctrl+K
inline constexpr int CMD_CHANGE_COLOR = 32775;    // F12
inline constexpr int CMD_ABOUT = 32795;
