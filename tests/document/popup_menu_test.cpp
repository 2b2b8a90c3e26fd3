// A prepared menu as the window system shows it.
#include "platform/gui/popup_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "document/edit_command_ids.h"
#include "document/menus.h"

namespace {

// Searches submenus depth first and matches on the id held in the action's data. Separators are
// skipped, so they never match an id.
QAction* actionWithId(QMenu& menu, int id) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = actionWithId(*sub, id)) {
                return found;
            }
        } else if (!action->isSeparator() && action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

TEST(PopupMenu, EntriesKeepTheirIdsStatesAndMarks) {
    CSetupDoc setup;
    setup.midiOut.deviceCount = 2;
    setup.midiOut.portNames[0] = "Drums & Bass";
    setup.midiOut.portNames[1] = "Keys";
    setup.midiOut.deviceId = 1;
    setup.midiOut.channel = 10;
    setup.mute = 1;
    // A length of 12 leaves expand disabled, since doubling is only offered up to 8 shown samples.
    setup.measureLength = 12;
    auto menu = loadMenu(MIDI_MENU);
    prepareMenu(MIDI_MENU, *menu, setup, {});

    QMenu shown;
    platform::FillMenu(shown, *menu);
    const QList<QAction*> top = shown.actions();
    // One action is made per top-level entry, with the port submenu first.
    ASSERT_EQ(top.size(), static_cast<qsizetype>(menu->size()));
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_EQ(top[0]->text(), "Select Port");

    QAction* port = actionWithId(shown, PORT_ITEM_FIRST);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->text(), "Drums && Bass");  // shown as "Drums & Bass", no access key
    EXPECT_FALSE(port->isChecked());
    QAction* keys = actionWithId(shown, PORT_ITEM_FIRST + 1);
    EXPECT_TRUE(keys->isChecked());
    // The ports share one exclusive group, so checking one port unchecks the others. Mute is
    // checkable but has no group.
    ASSERT_NE(keys->actionGroup(), nullptr);
    EXPECT_TRUE(keys->actionGroup()->isExclusive());
    EXPECT_EQ(keys->actionGroup(), port->actionGroup());

    EXPECT_TRUE(actionWithId(shown, CHANNEL_ITEM_BASE + 10)->isChecked());
    QAction* mute = actionWithId(shown, CMD_MUTE);
    EXPECT_TRUE(mute->isCheckable());
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(mute->actionGroup(), nullptr);
    EXPECT_FALSE(actionWithId(shown, CMD_EXPAND_VISIBLE)->isEnabled());
    // The key is shown, but no shortcut competes with the program's own key handling.
    EXPECT_EQ(actionWithId(shown, CMD_RANDOMIZE)->text(), "Randomize\tCtrl+R");
    EXPECT_TRUE(actionWithId(shown, CMD_RANDOMIZE)->shortcut().isEmpty());
    // The stored separator at position 4 becomes a separator action.
    EXPECT_TRUE(top[4]->isSeparator());
}

}  // namespace
