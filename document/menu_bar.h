#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controls/color_scheme.h"
#include "document/edit_commands.h"
#include "document/menus.h"
#include "document/system_clipboard.h"
#include "platform/gui/rect.h"

class CMidiOut;
class ControlHost;
class MBmpButton;
class SetupFiles;

// The FILE, EDIT and MIDI buttons at the top of the panel, the menus they open, a strip's
// program menu, and the one entry every command goes through: chosen in a menu, sent by a key
// (menu_accelerators.h) or a menu button's click. It carries out the port, channel and program
// entries, copy and paste with the desktop clipboard, the editing commands (EditCommands) and
// opening and saving (SetupFiles); what the main window does itself (Change Color, About, Exit)
// it hands to the window.
//
// The bar draws nothing and takes no clicks of its own: the buttons are controls of the panel's
// host, and the bar's rectangle is the one around them. Window thread only.
class CMenuBar {
public:
    CMenuBar(CSetupDoc& setup, CSetupEditor& editor, CPlayEngine& engine, CHiResTimer& timer,
             SetupFiles& files);
    ~CMenuBar();
    CMenuBar(const CMenuBar&) = delete;
    CMenuBar& operator=(const CMenuBar&) = delete;

    // Puts the three buttons into `parent` from (x, y) on, 18 pixels apart. The menus are owned
    // by the parent's top-level window.
    void Create(int x, int y, ControlHost* parent);
    // Registers the clipboard formats, fills the staging and undo measures from the edited
    // measure, and keeps the timer choice in the settings store whenever it changes.
    void attach();
    // The buttons take their colours from the scheme of this base colour.
    void applyMenuColors(Color base);

    // Commands the main window carries out: Change Color, About and Exit.
    void setWindowCommands(std::function<void(int id)> run) { windowCommand_ = std::move(run); }

    // Loads the menu, fills it from the setup and shows it with its top-left corner at the
    // screen point; a chosen entry is carried out after the menu has closed. Returns whether
    // one was chosen. A menu id without a menu shows nothing.
    bool showPopupMenu(int menuId, int x, int y);
    // The program menu of strip 0..15, at the mouse.
    void openProgramMenu(int strip);

    // Carries out the command with this id; ids that are no command do nothing.
    void OnCommand(int id);

    // A text field with the keyboard focus and selected text copies its text; otherwise the
    // edited measure goes onto the clipboard in both layouts.
    void copyMeasure();
    // Pastes the measure on the clipboard into samples 0..count-1 of the edited measure; with
    // no measure there, the focused text field pastes text.
    void pasteMeasure(int count);
    int availableClipboardFormat() const { return clipboard_.availableClipboardFormat(); }

    EditCommands& editCommands() { return commands_; }
    const platform::Rect& GetRect() const { return rect_; }
    const ColorScheme& GetColorScheme() const { return scheme_; }
    // The button of FILE_MENU_BUTTON_ID .. MIDI_MENU_BUTTON_ID; null before Create.
    const MBmpButton* GetButton(int id) const;

private:
    void selectPort(int item);
    void selectChannel(int channel);
    void setProgram(int program);
    // While playing, the notes that sound on the channel and port about to be left end there.
    void endNotesBeforeLeaving(int channel);
    QWidget* menuOwner() const;

    CSetupDoc& setup_;
    CSetupEditor& editor_;
    CPlayEngine& engine_;
    SetupFiles& files_;
    EditCommands commands_;
    SystemClipboard clipboard_;
    ColorScheme scheme_;
    std::array<std::unique_ptr<MBmpButton>, 3> buttons_;
    QPointer<ControlHost> parent_;
    platform::Rect rect_;
    int programMenuStrip_ = 0;
    std::function<void(int)> windowCommand_;
};
