/*
 * Builds the three menu buttons into a host control, opens the popup menus of menus.h and routes
 * every command id to the code that carries it out. Create places the buttons, and attach sets up
 * the clipboard and the saving of the timer setting. A menu opened by showPopupMenu is loaded
 * fresh and filled from the setup, the clipboard's format and programMenuStrip_; its chosen id
 * then goes to OnCommand, just as a key's id does. OnCommand tests the port, program and channel
 * ranges, then the button ids, then a switch, and hands any other id to EditCommands and then to
 * SetupFiles.
 */
#include "document/menu_bar.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <algorithm>

#include "controls/control_host.h"
#include "controls/mbmp_button.h"
#include "controls/utilities.h"
#include "document/control_ids.h"
#include "document/edit_command_ids.h"
#include "document/file_commands.h"
#include "document/setup_files.h"
#include "document/timer_setting.h"
#include "engine/play_engine.h"
#include "model/shared_value.h"
#include "platform/gui/dialogs.h"

namespace {

struct MenuButton {
    int id;
    const char* name;  // the caption; its bitmaps are name + "UP" and name + "DN"
    const char* cursor;
    int menu;
};

// Index i here is also the button's index in buttons_ and its colour pair's index in
// applyMenuColors; GetButton and OnCommand rely on this order.
constexpr std::array<MenuButton, 3> menuButtons{{
    {FILE_MENU_BUTTON_ID, "FILE", "FCUR", FILE_MENU},
    {EDIT_MENU_BUTTON_ID, "EDIT", "ECUR", EDIT_MENU},
    {MIDI_MENU_BUTTON_ID, "MIDI", "MCUR", MIDI_MENU},
}};
// Button i sits at x + 18 * i: FILE at x, EDIT at x + 18, MIDI at x + 36.
constexpr int menuButtonSpacing = 18;

// The text field that has the keyboard focus, if the focus is in one.
QLineEdit* focusedTextField() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

}  // namespace

CMenuBar::CMenuBar(CSetupDoc& setup, CSetupEditor& editor, CPlayEngine& engine, CHiResTimer& timer,
                   SetupFiles& files)
    : setup_(setup),
      editor_(editor),
      engine_(engine),
      files_(files),
      commands_(setup, editor, engine, timer) {}

CMenuBar::~CMenuBar() = default;

// Each button replaces any earlier one at its index, and rect_ is united with every button's
// rectangle. Bitmap names join the caption and a suffix, e.g. FILE gives FILEUP and FILEDN.
void CMenuBar::Create(int x, int y, ControlHost* parent) {
    parent_ = parent;
    rect_ = {};
    for (std::size_t i = 0; i < menuButtons.size(); ++i) {
        const MenuButton& b = menuButtons[i];
        const std::string name = b.name;
        auto button = std::make_unique<MBmpButton>();
        button->Create(b.id, name, x + menuButtonSpacing * static_cast<int>(i), y, parent,
                       name + "UP", name + "DN");
        button->SetCursorName(b.cursor);
        rect_ = rect_.United(button->GetRect());
        buttons_[i] = std::move(button);
    }
}

void CMenuBar::attach() {
    clipboard_.registerClipboardFormats();
    commands_.fillStagingMeasures();
    // The flag is ignored: the whole timer setting is saved from the setup on each change.
    commands_.onTimerSettingChanged([this](bool) { saveTimerSetting(setup_); });
}

void CMenuBar::applyMenuColors(Color base) {
    scheme_.SetBase(base);
    // FILE gets the light shade over the dark one, EDIT the face colours and MIDI the base pair
    // reversed; buttons not yet created are skipped.
    const std::array<std::pair<Color, Color>, 3> colors{{{scheme_.baseLight, scheme_.baseShade},
                                                         {scheme_.face, scheme_.faceShadow},
                                                         {scheme_.baseShade, scheme_.baseLight}}};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]) {
            buttons_[i]->SetColors(colors[i].first, colors[i].second);
        }
    }
}

const MBmpButton* CMenuBar::GetButton(int id) const {
    for (std::size_t i = 0; i < menuButtons.size(); ++i) {
        if (menuButtons[i].id == id) {
            return buttons_[i].get();
        }
    }
    return nullptr;
}

// Null without a host, and also once the host is destroyed, because parent_ is a QPointer.
QWidget* CMenuBar::menuOwner() const {
    return parent_ ? parent_->window() : nullptr;
}

bool CMenuBar::showPopupMenu(int menuId, int x, int y) {
    auto menu = loadMenu(menuId);
    if (!menu) {
        return false;
    }
    prepareMenu(menuId, *menu, setup_, {availableClipboardFormat(), programMenuStrip_});
    const int chosen = platform::dialogs().trackPopupMenu(menuOwner(), *menu, x, y);
    // 0 is taken to mean the menu closed without a choice.
    if (chosen == 0) {
        return false;
    }
    // The menu has closed: the command runs as if a key had sent it.
    OnCommand(chosen);
    return true;
}

void CMenuBar::openProgramMenu(int strip) {
    // Stored before the menu opens, so prepareMenu marks this strip's program and a later
    // setProgram writes to this strip.
    programMenuStrip_ = strip;
    const QPoint at = QCursor::pos();
    showPopupMenu(PROGRAM_MENU, at.x(), at.y());
}

void CMenuBar::OnCommand(int id) {
    // Only as many port ids count as menus.cpp lists. With 3 devices, ids 900..902 select a port
    // and 903 falls through, so portNames is not indexed past the listed devices.
    const int ports =
        static_cast<int>(std::min<std::uint32_t>(setup_.midiOut.deviceCount, maxPortDevices));
    if (id == MIDI_MAPPER_ITEM || (id >= PORT_ITEM_FIRST && id < PORT_ITEM_FIRST + ports)) {
        selectPort(id);
        return;
    }
    // Ids 37999..38127 give programs -1..127, where -1 comes from *None*.
    if (id >= PROGRAM_NONE_ITEM && id <= PROGRAM_ITEM_BASE + 127) {
        setProgram(id - PROGRAM_ITEM_BASE);
        return;
    }
    // The base id itself is no channel: base + 1 .. base + channelCount give channels
    // 1..channelCount.
    if (id > CHANNEL_ITEM_BASE && id <= CHANNEL_ITEM_BASE + channelCount) {
        selectChannel(id - CHANNEL_ITEM_BASE);
        return;
    }
    for (std::size_t i = 0; i < menuButtons.size(); ++i) {
        if (menuButtons[i].id == id && buttons_[i] && parent_) {
            const platform::Rect& r = buttons_[i]->GetRect();
            // The menu opens below the button, with its corner at the button's bottom-left in
            // screen coordinates.
            const QPoint at = platform::ClientToScreen(parent_, QPoint(r.left, r.bottom));
            showPopupMenu(menuButtons[i].menu, at.x(), at.y());
            return;
        }
    }
    switch (id) {
        case CMD_COPY_MEASURE:
            copyMeasure();
            return;
        case CMD_PASTE_MEASURE:
            // Paste Measure fills every sample a measure can hold, while Paste Visible fills only
            // the length shown now.
            pasteMeasure(samplesPerMeasureMax);
            return;
        case CMD_PASTE_VISIBLE:
            pasteMeasure(setup_.measureLength);
            return;
        case CMD_CHANGE_COLOR:
            if (windowCommand_) {
                windowCommand_(id);
            }
            setup_.modified = 1;
            return;
        case CMD_ABOUT:
        case ID_EXIT_PROGRAM:
            if (windowCommand_) {
                windowCommand_(id);
            }
            return;
        default:
            // EditCommands gets the first chance; SetupFiles gets any id it does not take.
            if (!commands_.execute(id)) {
                files_.execute(id);
            }
            return;
    }
}

void CMenuBar::copyMeasure() {
    // Selected text in a focused field wins over the measure, so the copy key in a text field
    // copies text.
    if (QLineEdit* field = focusedTextField(); field != nullptr && field->hasSelectedText()) {
        field->copy();
        return;
    }
    const CopiedMeasure copied = commands_.copyMeasure();
    if (!clipboard_.put(copied.current, copied.older)) {
        ShowNote("Could not copy to the clipboard...");
    }
}

void CMenuBar::pasteMeasure(int count) {
    // Without a measure on the clipboard, a focused field pastes text instead; with neither,
    // nothing happens.
    if (clipboard_.availableClipboardFormat() == CLIPBOARD_FORMAT_NONE) {
        if (QLineEdit* field = focusedTextField()) {
            field->paste();
        }
        return;
    }
    if (auto taken = clipboard_.take()) {
        commands_.pasteMeasure(count, taken->layout, taken->bytes);
    }
}

void CMenuBar::endNotesBeforeLeaving(int channel) {
    if (!engine_.isPlaying()) {
        return;
    }
    engine_.allNotesOff(channel);
}

void CMenuBar::selectPort(int item) {
    // The notes sounding now would never hear their ends on the port being left.
    endNotesBeforeLeaving(loadShared(setup_.midiOut.channel));
    // The old port is released before the new one is selected by name; the mapper entry uses its
    // fixed name instead of an index into portNames.
    engine_.releasePort();
    const std::string name =
        item == MIDI_MAPPER_ITEM
            ? std::string(MIDI_MAPPER_NAME)
            : setup_.midiOut.portNames[static_cast<std::size_t>(item - PORT_ITEM_FIRST)];
    engine_.selectPort(name);
    setup_.modified = 1;
}

void CMenuBar::selectChannel(int channel) {
    const int old = loadShared(setup_.midiOut.channel);
    // The steps take the new channel first, so no note can start on the old one after the
    // notes there have been ended.
    storeShared(setup_.midiOut.channel, channel);
    // Choosing the current channel again ends no notes.
    if (old != channel) {
        endNotesBeforeLeaving(old);
    }
    setup_.modified = 1;
}

void CMenuBar::setProgram(int program) {
    // The strip is the one the last openProgramMenu stored, or 0 if none was opened; program -1
    // comes from *None*.
    editor_.applyStripValue(programMenuStrip_, ATTR_PROGRAM, program);
}
