/*
 * Runs the user's Open, Save and Save As flows over the document, using the host for file side
 * effects and SetupFileDialogs for every question. The Open command and openFromPath both pass
 * through confirmDiscard before a read replaces the setup. Saving falls back to Save As when the
 * document has no path. Errors from the file layer are shown as notes, and focus goes back to the
 * main window after each dialog or read.
 */
#include "document/setup_files.h"

#include "document/file_commands.h"
#include "document/setup_file_names.h"
#include "platform/core/shell_paths.h"

bool SetupFiles::execute(int commandId) {
    switch (commandId) {
        case ID_OPEN_SETUP:
            if (confirmDiscard()) {
                readSetupFile();
            }
            return true;
        case ID_SAVE_SETUP:
            saveSetup();
            return true;
        case ID_SAVE_SETUP_AS:
            saveSetupAs();
            return true;
        default:
            return false;
    }
}

bool SetupFiles::confirmDiscard() {
    if (doc_.modified == 0) {
        return true;
    }
    const bool untitled = doc_.path.empty();
    switch (dialogs_.askSaveChanges(saveChangesMessage(untitled ? untitledName : doc_.path))) {
        case SaveChangesAnswer::save: {
            const bool saved = untitled ? saveSetupAs() : writeSetupFile(doc_.path);
            // A Save answer allows discarding only if the write succeeded and left modified at 0.
            // A cancelled Save As keeps the setup.
            return saved && doc_.modified == 0;
        }
        case SaveChangesAnswer::dontSave:
            return true;
        case SaveChangesAnswer::cancel:
        case SaveChangesAnswer::notShown:
            break;
    }
    return false;
}

bool SetupFiles::saveSetup() {
    return doc_.path.empty() ? saveSetupAs() : writeSetupFile(doc_.path);
}

bool SetupFiles::saveSetupAs() {
    const auto chosen = dialogs_.chooseFileToSave(doc_.path.empty() ? untitledName : doc_.path);
    // An empty chosen name counts as a cancel. Short-circuiting means no write is attempted then.
    const bool saved = chosen && !chosen->empty() && writeSetupFile(*chosen);
    // Focus returns after the dialog whether or not anything was written.
    dialogs_.giveFocusBack();
    return saved;
}

bool SetupFiles::writeSetupFile(const std::string& path) {
    if (auto error = ::writeSetupFile(doc_, path, host_)) {
        dialogs_.showNote(*error);
        return false;
    }
    return true;
}

void SetupFiles::readSetupFile() {
    const auto chosen = dialogs_.chooseFileToOpen();
    if (chosen && !chosen->empty()) {
        readSetupFile(*chosen);
    } else {
        dialogs_.giveFocusBack();
    }
}

bool SetupFiles::readSetupFile(const std::string& path) {
    const auto error = ::readSetupFile(doc_, path, host_);
    if (error) {
        dialogs_.showNote(*error);
    }
    // Focus is given back after a failed read as well as a successful one.
    dialogs_.giveFocusBack();
    return !error;
}

void SetupFiles::openFromPath(const std::string& path) {
    std::string name = path;
    if (isShellLinkName(name)) {
        const platform::ShellLinkTarget link = platform::resolveShellLink(name);
        // Only an unknown target shows a note. Any other unresolved status returns silently.
        if (link.status == platform::ShellLinkTarget::Status::targetUnknown) {
            dialogs_.showNote("GetPath failed!");
            return;
        }
        if (link.status != platform::ShellLinkTarget::Status::resolved) {
            return;
        }
        name = link.path;
    }
    // The ending is checked on the resolved target's name, not on the link's name.
    if (!hasAcceptedEnding(name)) {
        return;
    }
    const auto full = platform::canonicalPath(name);
    if (!full) {
        dialogs_.showNote("Path not found.");
        return;
    }
    // The save-changes question comes only after the file is known to be openable and its full
    // path is found.
    if (confirmDiscard()) {
        readSetupFile(*full);
    }
}
