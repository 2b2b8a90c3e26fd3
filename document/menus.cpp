/*
 * Builds the popup menus as plain trees of MenuItem values and fills them from the setup each time
 * one opens. loadMenu builds a new tree on every call, so whatever prepareMenu changes lasts for
 * that showing only. prepareMenu first inserts the output devices. It then applies enable, check
 * and radio rules that find entries by id anywhere in the tree; a rule whose entry the menu lacks
 * does nothing, which lets one set of rules serve all four menus. Only the program menu has the
 * strip's program marked, through its fixed shape of *None* followed by four range submenus.
 */
#include "document/menus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "document/edit_command_ids.h"
#include "document/file_commands.h"

using platform::MenuItem;
using platform::PopupMenu;

namespace {

// The 128 General MIDI program names, indexed by program number 0..127, used as the program menu's
// entry texts.
constexpr std::array<const char*, 128> programNames = {"Acoustic Grand Piano",
                                                       "Bright Acoustic Piano",
                                                       "Electric Grand Piano",
                                                       "Honky-tonk Piano",
                                                       "Rhodes Piano",
                                                       "Chorused Piano",
                                                       "Harpsichord",
                                                       "Clavinet",
                                                       "Celesta",
                                                       "Glockenspiel",
                                                       "Music Box",
                                                       "Vibraphone",
                                                       "Marimba",
                                                       "Xylophone",
                                                       "Tubular Bells",
                                                       "Dulcimer",
                                                       "Hammond Organ",
                                                       "Percussive Organ",
                                                       "Rock Organ",
                                                       "Church Organ",
                                                       "Reed Organ",
                                                       "Accordion",
                                                       "Harmonica",
                                                       "Tango Accordion",
                                                       "Acoustic Guitar (nylon)",
                                                       "Acoustic Guitar (steel)",
                                                       "Electric Guitar (jazz)",
                                                       "Electric Guitar (clean)",
                                                       "Electric Guitar (muted)",
                                                       "Overdriven Guitar",
                                                       "Distortion Guitar",
                                                       "Guitar Harmonics",
                                                       "Acoustic Bass",
                                                       "Electric Bass (finger)",
                                                       "Electric Bass (pick)",
                                                       "Fretless Bass",
                                                       "Slap Bass 1",
                                                       "Slap Bass 2",
                                                       "Synth Bass 1",
                                                       "Synth Bass 2",
                                                       "Violin",
                                                       "Viola",
                                                       "Cello",
                                                       "Contrabass",
                                                       "Tremolo Strings",
                                                       "Pizzicato Strings",
                                                       "Orchestral Harp",
                                                       "Timpani",
                                                       "String Ensemble 1",
                                                       "String Ensemble 2",
                                                       "SynthStrings 1",
                                                       "SynthStrings 2",
                                                       "Choir Aahs",
                                                       "Voice Oohs",
                                                       "Synth Voice",
                                                       "Orchestra Hit",
                                                       "Trumpet",
                                                       "Trombone",
                                                       "Tuba",
                                                       "Muted Trumpet",
                                                       "French Horn",
                                                       "Brass Section",
                                                       "Synth Brass 1",
                                                       "Synth Brass 2",
                                                       "Soprano Sax",
                                                       "Alto Sax",
                                                       "Tenor Sax",
                                                       "Baritone Sax",
                                                       "Oboe",
                                                       "English Horn",
                                                       "Bassoon",
                                                       "Clarinet",
                                                       "Piccolo",
                                                       "Flute",
                                                       "Recorder",
                                                       "Pan Flute",
                                                       "Bottle Blow",
                                                       "Shakuhachi",
                                                       "Whistle",
                                                       "Ocarina",
                                                       "Lead 1 (square)",
                                                       "Lead 2 (sawtooth)",
                                                       "Lead 3 (calliope lead)",
                                                       "Lead 4 (chiff lead)",
                                                       "Lead 5 (charang)",
                                                       "Lead 6 (voice)",
                                                       "Lead 7 (fifths)",
                                                       "Lead 8 (bass + lead)",
                                                       "Pad 1 (new age)",
                                                       "Pad 2 (warm)",
                                                       "Pad 3 (polysynth)",
                                                       "Pad 4 (choir)",
                                                       "Pad 5 (bowed)",
                                                       "Pad 6 (metallic)",
                                                       "Pad 7 (halo)",
                                                       "Pad 8 (sweep)",
                                                       "FX 1 (rain)",
                                                       "FX 2 (soundtrack)",
                                                       "FX 3 (crystal)",
                                                       "FX 4 (atmosphere)",
                                                       "FX 5 (brightness)",
                                                       "FX 6 (goblins)",
                                                       "FX 7 (echoes)",
                                                       "FX 8 (sci-fi)",
                                                       "Sitar",
                                                       "Banjo",
                                                       "Shamisen",
                                                       "Koto",
                                                       "Kalimba",
                                                       "Bagpipe",
                                                       "Fiddle",
                                                       "Shanai",
                                                       "Tinkle Bell",
                                                       "Agogo",
                                                       "Steel Drums",
                                                       "Woodblock",
                                                       "Taiko Drum",
                                                       "Melodic Tom",
                                                       "Synth Drum",
                                                       "Reverse Cymbal",
                                                       "Guitar Fret Noise",
                                                       "Breath Noise",
                                                       "Seashore",
                                                       "Bird Tweet",
                                                       "Telephone Ring",
                                                       "Helicopter",
                                                       "Applause",
                                                       "Gunshot"};

// 128 programs in submenus of 32: 0-31, 32-63, 64-95 and 96-127; markProgram depends on this
// split.
constexpr int programsPerSubmenu = 32;

// The text after a tab names a key, but the key reaches OnCommand through acceleratorCommand, not
// through this entry. A '&' marks the access-key letter.
PopupMenu fileMenu() {
    return {MenuItem::command(ID_OPEN_SETUP, "&Open Setup...\tCtrl+O"),
            MenuItem::line(),
            MenuItem::command(ID_SAVE_SETUP, "&Save Setup\tCtrl+S"),
            MenuItem::command(ID_SAVE_SETUP_AS, "Save Setup &As..."),
            MenuItem::line(),
            MenuItem::command(CMD_CHANGE_COLOR, "&Change Color\tF12"),
            MenuItem::command(CMD_ABOUT, "About ozk ..."),
            MenuItem::line(),
            MenuItem::command(ID_EXIT_PROGRAM, "E&xit This Program\tCtrl+Q")};
}

// Undo and both paste entries are enabled or disabled by prepareMenu each time the menu opens.
PopupMenu editMenu() {
    return {MenuItem::command(CMD_UNDO, "&Undo\tCtrl+Z"),
            MenuItem::line(),
            MenuItem::command(CMD_COPY_MEASURE, "&Copy Measure\tCtrl+C"),
            MenuItem::command(CMD_PASTE_MEASURE, "&Paste Measure\tCtrl+V"),
            MenuItem::command(CMD_PASTE_VISIBLE, "&Paste Visible\tCtrl+Shift+V"),
            MenuItem::line(),
            MenuItem::command(CMD_SHIFT_RIGHT, "Shift &Right\tCtrl+Right"),
            MenuItem::command(CMD_SHIFT_LEFT, "Shift &Left\tCtrl+Left")};
}

PopupMenu midiMenu() {
    // Channel texts have two digits: channel 3 gives "03" with id CHANNEL_ITEM_BASE + 3, and
    // channel 10 also names the General MIDI drum channel.
    PopupMenu channels;
    for (int c = 1; c <= channelCount; ++c) {
        char text[16];
        std::snprintf(text, sizeof text, c == 10 ? "%02d (GM drums)" : "%02d", c);
        channels.push_back(MenuItem::command(CHANNEL_ITEM_BASE + c, text));
    }
    // Select Port holds only MIDI Mapper here; insertPorts puts the devices in front of it when
    // the menu is prepared.
    return {MenuItem::popup("Select Port", {MenuItem::command(MIDI_MAPPER_ITEM, "MIDI Mapper")}),
            MenuItem::popup("Channel", std::move(channels)),
            MenuItem::command(CMD_POLYPHONIC, "Polyphonic\tCtrl+P"),
            MenuItem::command(CMD_USE_HIRES_TIMER, "Use High-Res Timer"),
            MenuItem::line(),
            MenuItem::command(CMD_SAMPLES_PER_MEASURE, "Samples Per Measure"),
            MenuItem::command(CMD_BEATS_PER_MINUTE, "Beats Per Minute"),
            MenuItem::line(),
            MenuItem::command(CMD_RANDOMIZE, "Randomize\tCtrl+R"),
            MenuItem::command(CMD_EXPAND_VISIBLE, "Expand Visible\tCtrl+E"),
            MenuItem::line(),
            MenuItem::command(CMD_MUTE, "Mute\tCtrl+M"),
            MenuItem::command(CMD_KILL_ALL_SOUND, "Kill All Sound\tCtrl+K")};
}

PopupMenu programMenu() {
    // *None* is top-level entry 0, and the range submenus are entries 1..4; markProgram marks by
    // these positions.
    PopupMenu menu{MenuItem::command(PROGRAM_NONE_ITEM, "*None*")};
    for (int first = 0; first < 128; first += programsPerSubmenu) {
        PopupMenu programs;
        for (int p = first; p < first + programsPerSubmenu; ++p) {
            char text[48];
            // Program 5 gives "  5...Chorused Piano"; snprintf would cut a name too long for the
            // buffer.
            std::snprintf(text, sizeof text, "%3d...%s", p, programNames[p]);
            programs.push_back(MenuItem::command(PROGRAM_ITEM_BASE + p, text));
        }
        // The submenu title is its range, e.g. "32-63".
        const std::string range =
            std::to_string(first) + "-" + std::to_string(first + programsPerSubmenu - 1);
        menu.push_back(MenuItem::popup(range, std::move(programs)));
    }
    return menu;
}

// findMenuItem searches read-only, but the menu passed here is itself non-const, so its entry may
// be changed through the result. The pointer goes into the menu's vectors and stops being valid
// once an entry is inserted at that level.
MenuItem* find(PopupMenu& menu, int id) {
    return const_cast<MenuItem*>(findMenuItem(menu, id));
}

// An id the menu lacks is ignored; check does the same.
void enable(PopupMenu& menu, int id, bool on) {
    if (MenuItem* item = find(menu, id)) {
        item->enabled = on;
    }
}

// The entry becomes a check-mark entry whether it is on or off.
void check(PopupMenu& menu, int id, bool on) {
    if (MenuItem* item = find(menu, id)) {
        item->mark = MenuItem::Mark::check;
        item->checked = on;
    }
}

// The entries first..last that the menu has become radio choices; the one with `marked`
// (if any) carries the mark.
void radio(PopupMenu& menu, int first, int last, int marked) {
    // Ids in the range that the menu lacks are skipped, so the range may be wider than the entries
    // present.
    for (int id = first; id <= last; ++id) {
        if (MenuItem* item = find(menu, id)) {
            item->mark = MenuItem::Mark::radio;
            item->checked = id == marked;
        }
    }
}

// A device name is shown as it is: "&" would otherwise mark an access key.
std::string literalText(const std::string& name) {
    // E.g. "A&B" becomes "A&&B".
    std::string text;
    for (char c : name) {
        text += c;
        if (c == '&') {
            text += '&';
        }
    }
    return text;
}

// Walks the tree depth first and puts the device entries into the same level as the MIDI Mapper
// entry, in front of it, so that level ends with the mapper.
void insertPorts(PopupMenu& menu, const CMidiOut& out) {
    for (MenuItem& item : menu) {
        // An entry with a submenu is only searched; it is never taken as the mapper entry itself.
        if (!item.submenu.empty()) {
            insertPorts(item.submenu, out);
            continue;
        }
        if (item.separator || item.id != MIDI_MAPPER_ITEM) {
            continue;
        }
        // The position is taken before the insert, because inserting moves the vector's entries
        // and leaves `item` dangling. The return right after keeps the loop from touching it
        // again.
        const auto at = static_cast<std::size_t>(&item - menu.data());
        PopupMenu ports;
        // Devices are listed up to maxPortDevices, the same limit OnCommand uses for port ids;
        // device i gets id 900 + i.
        for (std::uint32_t i = 0; i < out.deviceCount && i < maxPortDevices; ++i) {
            ports.push_back(MenuItem::command(PORT_ITEM_FIRST + static_cast<int>(i),
                                              literalText(out.portNames[i])));
        }
        menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(at), ports.begin(), ports.end());
        return;
    }
}

void markProgram(PopupMenu& menu, const CSetupDoc& setup, int strip) {
    // A strip outside the measure marks nothing.
    if (strip < 0 || strip >= samplesPerMeasureMax) {
        return;
    }
    const int p = setup.measures[setup.editMeasure].samples[strip].program;
    // A program a settings file may hold beyond the General MIDI range has no entry to mark.
    if (p < -1 || p > 127) {
        return;
    }
    // Position 0 is *None*. For p = 40, the position is 1 + 40 / 32 = 2, the 32-63 submenu, and
    // within it entry 38040 carries the radio mark.
    int position = 0;
    if (p >= 0) {
        position = 1 + p / programsPerSubmenu;
        radio(menu, PROGRAM_ITEM_BASE, PROGRAM_ITEM_BASE + 127, PROGRAM_ITEM_BASE + p);
    }
    // The bound of 5 covers *None* and the four submenus, so the top level shows which range holds
    // the program.
    for (std::size_t i = 0; i < menu.size() && i < 5; ++i) {
        menu[i].mark = MenuItem::Mark::radio;
        menu[i].checked = static_cast<int>(i) == position;
    }
}

}  // namespace

// Builds a fresh tree on every call; any id but these four gives nothing.
std::optional<PopupMenu> loadMenu(int menuId) {
    switch (menuId) {
        case FILE_MENU:
            return fileMenu();
        case EDIT_MENU:
            return editMenu();
        case MIDI_MENU:
            return midiMenu();
        case PROGRAM_MENU:
            return programMenu();
        default:
            return std::nullopt;
    }
}

void prepareMenu(int menuId, PopupMenu& menu, const CSetupDoc& setup, const MenuContext& context) {
    const CMidiOut& out = setup.midiOut;
    // Ports go in first so the port radio rule below finds the inserted entries.
    insertPorts(menu, out);

    // Undo is offered only while the undo copy belongs to the measure being edited.
    enable(menu, CMD_UNDO, setup.undoMeasureIndex == setup.editMeasure);
    // A non-zero clipboard format means a measure can be pasted.
    enable(menu, CMD_PASTE_MEASURE, context.clipboardFormat != 0);
    enable(menu, CMD_PASTE_VISIBLE, context.clipboardFormat != 0);
    enable(menu, ID_SAVE_SETUP, setup.modified != 0);

    // Tempo unit 1 marks Samples Per Measure, and any other value marks Beats Per Minute.
    radio(menu, CMD_SAMPLES_PER_MEASURE, CMD_BEATS_PER_MINUTE,
          setup.tempoUnit == 1 ? CMD_SAMPLES_PER_MEASURE : CMD_BEATS_PER_MINUTE);
    // Capped like insertPorts, so a device id the menu does not list is not turned into an entry
    // id.
    const int ports = static_cast<int>(std::min<std::uint32_t>(out.deviceCount, maxPortDevices));
    // A port that was not found marks nothing.
    int markedPort = 0;
    if (out.deviceId == MIDI_MAPPER_ID) {
        markedPort = MIDI_MAPPER_ITEM;
    } else if (out.deviceId >= 0 && out.deviceId < ports) {
        markedPort = PORT_ITEM_FIRST + out.deviceId;
    }
    // The range 900..999 covers the device entries and the mapper at its end; markedPort 0 lies
    // outside it and checks none.
    radio(menu, PORT_ITEM_FIRST, MIDI_MAPPER_ITEM, markedPort);
    check(menu, CMD_POLYPHONIC, setup.polyphonic != 0);
    check(menu, CMD_MUTE, setup.mute != 0);
    // Channel c marks CHANNEL_ITEM_BASE + c; a channel outside 1..channelCount finds no entry and
    // marks nothing.
    radio(menu, CHANNEL_ITEM_BASE + 1, CHANNEL_ITEM_BASE + channelCount,
          CHANNEL_ITEM_BASE + setup.midiOut.channel);
    check(menu, CMD_USE_HIRES_TIMER, setup.useHighResTimer != 0);

    // Expand Visible is offered only while the visible length is at most half the maximum, e.g. 8
    // or less when the maximum is 16.
    enable(menu, CMD_EXPAND_VISIBLE, setup.measureLength <= samplesPerMeasureMax / 2);

    // Only the program menu has the top-level shape markProgram relies on; in another menu it
    // would set marks on the first five entries.
    if (menuId == PROGRAM_MENU) {
        markProgram(menu, setup, context.programMenuStrip);
    }
}

// Searches depth first and returns the first match. An entry with a submenu is only searched and
// never matches itself, and separators never match.
const MenuItem* findMenuItem(const PopupMenu& menu, int id) {
    for (const MenuItem& item : menu) {
        if (!item.submenu.empty()) {
            if (const MenuItem* found = findMenuItem(item.submenu, id)) {
                return found;
            }
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}
