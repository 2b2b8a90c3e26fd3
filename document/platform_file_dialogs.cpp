/*
 * Answers the setup-file questions through platform::dialogs(). The save-changes and Save dialogs
 * are owned by the stored main window; the Open dialog has no owner. Notes go through ShowNote.
 * setMainWindow supplies the owner; until it is called, the owned dialogs get a null owner. Both
 * widgets are held in QPointers, so a destroyed widget reads as null instead of dangling.
 */
#include "document/platform_file_dialogs.h"

#include "controls/utilities.h"
#include "document/setup_file_names.h"
#include "platform/gui/dialogs.h"

namespace {

platform::FileDialogOptions fileDialogOptions(const std::string& initialName) {
    return {defaultExtension, initialName, setupFileFilter};
}

}  // namespace

void PlatformFileDialogs::setMainWindow(QWidget* mainWindow, QWidget* focusControl) {
    mainWindow_ = mainWindow;
    focusControl_ = focusControl;
}

// Any platform result other than the three answers becomes notShown, which confirmDiscard treats
// like Cancel, so nothing is dropped.
SaveChangesAnswer PlatformFileDialogs::askSaveChanges(const std::string& message) {
    switch (platform::dialogs().saveChanges(mainWindow_, message)) {
        case platform::SAVE_CHANGES_SAVE:
            return SaveChangesAnswer::save;
        case platform::SAVE_CHANGES_CANCEL:
            return SaveChangesAnswer::cancel;
        case platform::SAVE_CHANGES_DONT_SAVE:
            return SaveChangesAnswer::dontSave;
        default:
            return SaveChangesAnswer::notShown;
    }
}

std::optional<std::string> PlatformFileDialogs::chooseFileToOpen() {
    return platform::dialogs().openFileName(nullptr, fileDialogOptions({}));
}

std::optional<std::string> PlatformFileDialogs::chooseFileToSave(const std::string& initialName) {
    return platform::dialogs().saveFileName(mainWindow_, fileDialogOptions(initialName));
}

void PlatformFileDialogs::showNote(const std::string& text) {
    ShowNote(text);
}

void PlatformFileDialogs::giveFocusBack() {
    if (mainWindow_ != nullptr) {
        mainWindow_->activateWindow();
    }
    // The focus control is preferred, with the main window as the fallback. With neither set, only
    // the activation above can happen.
    QWidget* control = focusControl_ != nullptr ? focusControl_.data() : mainWindow_.data();
    if (control != nullptr) {
        control->setFocus(Qt::OtherFocusReason);
    }
}
