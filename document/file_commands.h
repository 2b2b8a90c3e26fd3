#pragma once

// The commands that open and save the setup, and the keys that send them whether or not the
// menu would offer the entry. Exit is the main window's close request; the window asks about
// unsaved changes before it closes.

inline constexpr int ID_OPEN_SETUP = 21001;
inline constexpr int ID_SAVE_SETUP = 21002;
inline constexpr int ID_SAVE_SETUP_AS = 21003;
inline constexpr int ID_EXIT_PROGRAM = 21004;

struct FileCommandKey {
    int id;
    const char* key;  // as the menus show it; empty for none
};

inline constexpr FileCommandKey fileCommandKeys[] = {
    {ID_OPEN_SETUP, "Ctrl+O"},
    {ID_SAVE_SETUP, "Ctrl+S"},
    {ID_SAVE_SETUP_AS, ""},
    {ID_EXIT_PROGRAM, "Ctrl+Q"},
};
