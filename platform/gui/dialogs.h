#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "platform/core/popup_menu.h"
#include "platform/gui/color.h"

class QWidget;

namespace platform {

inline constexpr int IDOK = 1;

// How the save-changes question ends: its three buttons (Escape and closing the window count as
// Cancel), or DIALOG_NOT_SHOWN when it could not be put at all.
inline constexpr int SAVE_CHANGES_SAVE = 1;
inline constexpr int SAVE_CHANGES_CANCEL = 0;
inline constexpr int SAVE_CHANGES_DONT_SAVE = 2;
inline constexpr int DIALOG_NOT_SHOWN = -1;

// The Open and Save dialogs' settings.
struct FileDialogOptions {
    std::string defaultExtension;  // without the dot; given to a name chosen without an ending
    std::string initialName;       // empty for none
    std::string filter;            // "description|pattern|...|" pairs, ended by another "|"
};

// The standard dialogs and popup menus, behind an interface so that tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box with one OK button; returns the button pressed.
    virtual int messageBox(QWidget* owner, const std::string& text, const std::string& caption) = 0;

    // The same box with the exclamation icon, for a failure the user should notice. Dialogs that
    // have no icons put it as a plain messageBox.
    virtual int warningBox(QWidget* owner, const std::string& text, const std::string& caption);

    // The exclamation sound that goes with a warning. Dialogs that make no sound do nothing.
    virtual void beep();

    // The colour chooser with its custom-colour part open, starting at `initial`. The user may
    // change the custom colours; they are written back. Nothing when the user cancels.
    virtual std::optional<Color> chooseColor(QWidget* owner, Color initial,
                                             std::array<Color, 16>& customColors) = 0;

    // The program's save-changes question ("SAVECHANGESDLG") showing `message`; returns one of
    // the SAVE_CHANGES_ results or DIALOG_NOT_SHOWN. Dialogs that do not put it (a test's that
    // answers something else) return DIALOG_NOT_SHOWN.
    virtual int saveChanges(QWidget* owner, const std::string& message);

    // The file Open dialog: the file chosen, or nothing when the user cancels (and from dialogs
    // that do not show it).
    virtual std::optional<std::string> openFileName(QWidget* owner,
                                                    const FileDialogOptions& options);

    // The file Save dialog: the file chosen, given the default extension when it was chosen
    // without an ending; the user has agreed to replace it if it exists. Nothing when the user
    // cancels (and from dialogs that do not show it).
    virtual std::optional<std::string> saveFileName(QWidget* owner,
                                                    const FileDialogOptions& options);

    // Shows the menu with its top-left corner at the screen point (x, y), owned by `owner`, and
    // waits until it closes: the id of the entry chosen with either mouse button or the keys,
    // or 0 when none was (and from dialogs that do not show it). Only enabled entries can be
    // chosen.
    virtual int trackPopupMenu(QWidget* owner, const PopupMenu& menu, int x, int y);
};

// The dialogs in use: the window system's, unless a test has put its own in place.
Dialogs& dialogs();

// Puts `d` in place of the window system's dialogs; null puts those back.
void setDialogs(Dialogs* d);

// A filter of "description|pattern|" pairs in the file dialog's own form: "ozk files
// (*.ozk)|*.ozk|All Files (*.*)|*.*||" becomes "ozk files (*.ozk);;All Files (*)". Patterns
// separated by ";" are listed with spaces; "*.*" means every file, with an ending or without.
QString qtFileFilter(const std::string& filter);

// `path` with "." and the extension added when its file name has no ending (a dot that starts
// the name does not count as one). Some desktops' Save dialogs leave this to the program.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace platform
