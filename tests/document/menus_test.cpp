// The popup menus as they open: the stored entries, the ports inserted before "MIDI Mapper",
// and the enabling and marks that follow the setup.
#include "document/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/edit_command_ids.h"
#include "document/file_commands.h"

namespace {

using platform::MenuItem;
using platform::PopupMenu;
using Mark = MenuItem::Mark;

// Looks through the top level only and returns the first entry whose text matches and which has a
// non-empty submenu, so a plain entry with the same text is passed over. When nothing matches, it
// records a non-fatal failure and returns an empty entry, so the caller reads an empty submenu
// instead of stopping.
const MenuItem& submenu(const PopupMenu& menu, const std::string& text) {
    for (const MenuItem& item : menu) {
        if (item.text == text && !item.submenu.empty()) {
            return item;
        }
    }
    ADD_FAILURE() << "no submenu " << text;
    // Static, so the returned reference stays valid after the call returns.
    static const MenuItem none;
    return none;
}

// The ids of the entries that carry a mark, with the mark's kind, in menu order.
std::vector<int> marked(const PopupMenu& menu) {
    std::vector<int> ids;
    for (const MenuItem& item : menu) {
        // An entry with a submenu is only recursed into and is never counted itself. A checked
        // range in the program menu therefore does not show up here, and the tests check it
        // through `checked` directly.
        if (!item.submenu.empty()) {
            const auto inner = marked(item.submenu);
            ids.insert(ids.end(), inner.begin(), inner.end());
        } else if (item.mark != Mark::none && item.checked) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

// Shared setup: two output ports named "A" and "B", the mapper name stored in the slot after them,
// and the mapper as the open device. Sample 3 of measure 0 holds program 42, which the program
// menu test reads through the context {0, 3}.
class Menus : public ::testing::Test {
protected:
    Menus() {
        CMidiOut& out = setup.midiOut;
        out.deviceCount = 2;
        out.portNames[0] = "A";
        out.portNames[1] = "B";
        // Index 2 equals `deviceCount`, so the mapper's name sits just after the real ports.
        out.portNames[2] = MIDI_MAPPER_NAME;
        out.deviceId = MIDI_MAPPER_ID;
        setup.measures[0].samples[3].program = 42;
    }
    // Loads the stored entries fresh on each call, then prepares them against the fixture's
    // current `setup` and the given context. Changes made to `setup` between calls are therefore
    // seen by the next `open`.
    PopupMenu open(int menuId, MenuContext context = {}) {
        auto menu = loadMenu(menuId);
        EXPECT_TRUE(menu.has_value());
        prepareMenu(menuId, *menu, setup, context);
        return *menu;
    }
    CSetupDoc setup;
};

TEST_F(Menus, StoredEntriesKeepTheirIdsAndTexts) {
    struct Case {
        int menu, id;
        const char* text;
    };
    // The expected texts show the stored form: '&' marks an access key and a tab comes before the
    // key shown. Program numbers are right-aligned to three characters, for example "  0" and "
    // 42".
    const Case cases[] = {
        {FILE_MENU, ID_OPEN_SETUP, "&Open Setup...\tCtrl+O"},
        {FILE_MENU, ID_EXIT_PROGRAM, "E&xit This Program\tCtrl+Q"},
        {FILE_MENU, CMD_ABOUT, "About ozk ..."},
        {EDIT_MENU, CMD_PASTE_VISIBLE, "&Paste Visible\tCtrl+Shift+V"},
        {EDIT_MENU, CMD_SHIFT_LEFT, "Shift &Left\tCtrl+Left"},
        {MIDI_MENU, CHANNEL_ITEM_BASE + 1, "01"},
        {MIDI_MENU, CHANNEL_ITEM_BASE + 10, "10 (GM drums)"},
        {MIDI_MENU, CHANNEL_ITEM_BASE + 16, "16"},
        {MIDI_MENU, CMD_KILL_ALL_SOUND, "Kill All Sound\tCtrl+K"},
        {PROGRAM_MENU, PROGRAM_NONE_ITEM, "*None*"},
        {PROGRAM_MENU, PROGRAM_ITEM_BASE + 0, "  0...Acoustic Grand Piano"},
        {PROGRAM_MENU, PROGRAM_ITEM_BASE + 42, " 42...Cello"},
        {PROGRAM_MENU, PROGRAM_ITEM_BASE + 100, "100...FX 5 (brightness)"},
        {PROGRAM_MENU, PROGRAM_ITEM_BASE + 127, "127...Gunshot"},
    };
    for (const Case& c : cases) {
        const auto menu = loadMenu(c.menu);
        ASSERT_TRUE(menu);
        const MenuItem* item = findMenuItem(*menu, c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->text, c.text);
    }
    // The top level of the program menu is "*None*" followed by four submenus of 32 programs each,
    // which together cover 0 to 127.
    const auto programs = loadMenu(PROGRAM_MENU);
    std::vector<std::string> top;
    for (const MenuItem& item : *programs) {
        top.push_back(item.text);
    }
    EXPECT_EQ(top, (std::vector<std::string>{"*None*", "0-31", "32-63", "64-95", "96-127"}));
    // Asking for an id that has no stored menu gives an empty optional rather than an empty menu.
    EXPECT_FALSE(loadMenu(164).has_value());
}

TEST_F(Menus, PortsComeBeforeTheMapperAndTheOpenOneIsMarked) {
    const auto texts = [](const MenuItem& ports) {
        std::vector<std::pair<int, std::string>> entries;
        for (const MenuItem& item : ports.submenu) {
            entries.emplace_back(item.id, item.text);
        }
        return entries;
    };
    // Preparing the menu inserts one entry per port, with ids counting up from 900, ahead of the
    // stored mapper entry.
    PopupMenu midi = open(MIDI_MENU);
    const std::vector<std::pair<int, std::string>> listed{
        {900, "A"}, {901, "B"}, {MIDI_MAPPER_ITEM, "MIDI Mapper"}};
    EXPECT_EQ(texts(submenu(midi, "Select Port")), listed);

    struct Case {
        int deviceId, markedPort;  // 0: no port marked
    };
    // The mapper id marks the mapper entry, and device ids 0 and 1 mark ports 900 and 901.
    // `PORT_NOT_FOUND_ID` marks nothing, and so does 7, which is past the two ports.
    for (const Case c : {Case{MIDI_MAPPER_ID, MIDI_MAPPER_ITEM}, Case{1, 901}, Case{0, 900},
                         Case{PORT_NOT_FOUND_ID, 0}, Case{7, 0}}) {
        setup.midiOut.deviceId = c.deviceId;
        // Only the port submenu is passed to `marked`, so channel and switch marks elsewhere in
        // the MIDI menu do not count here.
        const auto marks = marked(submenu(open(MIDI_MENU), "Select Port").submenu);
        EXPECT_EQ(marks, c.markedPort ? std::vector<int>{c.markedPort} : std::vector<int>{})
            << "device " << c.deviceId;
    }
    // Menus without the mapper entry get no ports.
    EXPECT_EQ(findMenuItem(open(FILE_MENU), 900), nullptr);
}

TEST_F(Menus, AnAmpersandInADeviceNameIsShownAsItIs) {
    setup.midiOut.portNames[0] = "Drums & Bass";
    // The '&' in the device name is doubled, so the port name is not read as holding an access
    // key.
    EXPECT_EQ(findMenuItem(open(MIDI_MENU), 900)->text, "Drums && Bass");
}

TEST_F(Menus, EntriesAreOfferedWhenTheSetupAllowsThem) {
    struct Case {
        const char* what;
        // Each case changes the setup, opens its menu with its own context, and checks one entry's
        // enabled state.
        std::function<void(CSetupDoc&)> change;
        MenuContext context;
        int menu, id;
        bool enabled;
    };
    // A no-op change, for cases that differ only in their context.
    const auto same = [](CSetupDoc&) {};
    const Case cases[] = {
        {"no snapshot yet", same, {}, EDIT_MENU, CMD_UNDO, false},
        {"snapshot of the edited measure",
         [](CSetupDoc& s) { s.undoMeasureIndex = 0; },
         {},
         EDIT_MENU,
         CMD_UNDO,
         true},
        {"snapshot of another measure",
         [](CSetupDoc& s) {
             // Undo is offered only when the snapshot belongs to the edited measure. Snapshot 0 is
             // enabled with the default edited measure, but snapshot 2 while measure 1 is edited
             // is not.
             s.undoMeasureIndex = 2;
             s.editMeasure = 1;
         },
         {},
         EDIT_MENU,
         CMD_UNDO,
         false},
        {"nothing to paste", same, {0, 0}, EDIT_MENU, CMD_PASTE_MEASURE, false},
        {"older layout to paste", same, {2, 0}, EDIT_MENU, CMD_PASTE_MEASURE, true},
        {"current layout, visible", same, {3, 0}, EDIT_MENU, CMD_PASTE_VISIBLE, true},
        {"nothing to paste, visible", same, {0, 0}, EDIT_MENU, CMD_PASTE_VISIBLE, false},
        {"saved", [](CSetupDoc& s) { s.modified = 0; }, {}, FILE_MENU, ID_SAVE_SETUP, false},
        {"edited", [](CSetupDoc& s) { s.modified = 1; }, {}, FILE_MENU, ID_SAVE_SETUP, true},
        {"8 samples double",
         [](CSetupDoc& s) { s.measureLength = 8; },
         {},
         MIDI_MENU,
         CMD_EXPAND_VISIBLE,
         true},
        {"9 samples do not",
         [](CSetupDoc& s) { s.measureLength = 9; },
         {},
         MIDI_MENU,
         CMD_EXPAND_VISIBLE,
         false},
    };
    for (const Case& c : cases) {
        // The whole setup is copied and put back after each case, so one case's change cannot leak
        // into the next.
        CSetupDoc saved = setup;
        c.change(setup);
        EXPECT_EQ(findMenuItem(open(c.menu, c.context), c.id)->enabled, c.enabled) << c.what;
        setup = saved;
    }
}

TEST_F(Menus, MarksShowTheSetup) {
    // tempoUnit 1 marks samples-per-measure instead of beats-per-minute. Polyphonic 0 leaves
    // polyphonic unmarked, and mute 1 checks mute.
    setup.tempoUnit = 1;
    setup.polyphonic = 0;
    setup.mute = 1;
    setup.useHighResTimer = 1;
    setup.midiOut.channel = 10;
    // The expected ids are in menu order: the mapper entry inside the port submenu comes first,
    // then the channel, timer, tempo unit and mute.
    EXPECT_EQ(marked(open(MIDI_MENU)),
              (std::vector<int>{MIDI_MAPPER_ITEM, CHANNEL_ITEM_BASE + 10, CMD_USE_HIRES_TIMER,
                                CMD_SAMPLES_PER_MEASURE, CMD_MUTE}));

    // Every switch is flipped. Polyphonic and beats-per-minute are now marked, and mute and the
    // high-resolution timer are dropped.
    setup.tempoUnit = 0;
    setup.polyphonic = 1;
    setup.mute = 0;
    setup.useHighResTimer = 0;
    setup.midiOut.channel = 1;
    const PopupMenu midi = open(MIDI_MENU);
    EXPECT_EQ(marked(midi), (std::vector<int>{MIDI_MAPPER_ITEM, CHANNEL_ITEM_BASE + 1,
                                              CMD_POLYPHONIC, CMD_BEATS_PER_MINUTE}));
    // Unchecked switches still show as switches.
    EXPECT_EQ(findMenuItem(midi, CMD_MUTE)->mark, Mark::check);
    // Mute keeps its check kind and the tempo unit keeps its radio kind while unchecked, so the
    // window system still draws them as switches.
    EXPECT_EQ(findMenuItem(midi, CMD_SAMPLES_PER_MEASURE)->mark, Mark::radio);
}

TEST_F(Menus, TheProgramMenuMarksTheStripsProgramAndItsRange) {
    struct Case {
        int program;
        // For example, program 42 checks "32-63", which sits at position 2 after "*None*" at 0.
        // Program 127 checks "96-127" at position 4.
        int markedItem;      // 0: none
        int markedPosition;  // -1: none
    };
    const Case cases[] = {
        {42, PROGRAM_ITEM_BASE + 42, 2},
        {0, PROGRAM_ITEM_BASE, 1},
        {127, PROGRAM_ITEM_BASE + 127, 4},
        {-1, PROGRAM_NONE_ITEM, 0},
        // Beyond the General MIDI range (a settings file may hold it): nothing is marked.
        {128, 0, -1},
        {-2, 0, -1},
        {100000, 0, -1},
    };
    for (const Case& c : cases) {
        setup.measures[0].samples[3].program = c.program;
        // The context {0, 3} points at the sample the loop just changed.
        const PopupMenu menu = open(PROGRAM_MENU, {0, 3});
        std::vector<int> expected;
        if (c.markedItem != 0) {
            expected.push_back(c.markedItem);
        }
        // "*None*" is itself an entry; the ranges are submenus whose own mark is checked below.
        EXPECT_EQ(marked(menu), expected) << "program " << c.program;
        // Positions 0 to 4 are "*None*" and the four ranges. Exactly one is checked for a program
        // in range, and none is checked for -2, 128 or 100000.
        for (int position = 0; position < 5; ++position) {
            EXPECT_EQ(menu[static_cast<std::size_t>(position)].checked,
                      position == c.markedPosition)
                << "program " << c.program << ", position " << position;
        }
    }
}

}  // namespace
