#pragma once

#include <optional>

#include "model/setup_doc.h"
#include "platform/core/popup_menu.h"

// The popup menus behind the FILE, EDIT and MIDI buttons and a strip's program menu: their
// entries as stored, and how they are filled from the setup each time one opens.

inline constexpr int FILE_MENU = 161;
inline constexpr int EDIT_MENU = 162;
inline constexpr int MIDI_MENU = 163;
inline constexpr int PROGRAM_MENU = 169;

// Output device i is entry PORT_ITEM_FIRST + i, inserted before "MIDI Mapper".
inline constexpr int PORT_ITEM_FIRST = 900;
inline constexpr int MIDI_MAPPER_ITEM = 999;
// Channel c (1..16) is entry CHANNEL_ITEM_BASE + c.
inline constexpr int CHANNEL_ITEM_BASE = 32776;
// Program p (0..127) is entry PROGRAM_ITEM_BASE + p; "*None*" (program -1) is the one before.
inline constexpr int PROGRAM_ITEM_BASE = 38000;
inline constexpr int PROGRAM_NONE_ITEM = PROGRAM_ITEM_BASE - 1;

// The entries of menu FILE_MENU .. PROGRAM_MENU as stored; nothing for any other id.
std::optional<platform::PopupMenu> loadMenu(int menuId);

// What a menu shows depends on beyond the setup.
struct MenuContext {
    int clipboardFormat = 0;   // availableClipboardFormat(): 0 when no measure can be pasted
    int programMenuStrip = 0;  // the strip (0..15) whose program menu is opening
};

// Fills a loaded menu from the setup at this moment: the output devices before "MIDI Mapper",
// the entries that can be chosen now, and the marks of the current port, channel, tempo unit,
// switches and (program menu) the strip's program. Each rule touches only the menus that have
// its entry.
void prepareMenu(int menuId, platform::PopupMenu& menu, const CSetupDoc& setup,
                 const MenuContext& context);

// The entry with the id, anywhere in the menu or its submenus; null when there is none.
const platform::MenuItem* findMenuItem(const platform::PopupMenu& menu, int id);
