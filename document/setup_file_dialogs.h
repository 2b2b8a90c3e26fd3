#pragma once

#include <optional>
#include <string>

// What opening and saving ask of the user. The program answers through the platform's dialogs
// (document_ui); tests answer it themselves.

enum class SaveChangesAnswer {
    save,
    cancel,
    dontSave,
    notShown,  // the question could not be put: nothing may be dropped
};

class SetupFileDialogs {
public:
    virtual ~SetupFileDialogs() = default;

    // The save-changes question with `message`, owned by the main window.
    virtual SaveChangesAnswer askSaveChanges(const std::string& message) = 0;
    // The Open dialog: the file chosen, or nothing when the user cancels.
    virtual std::optional<std::string> chooseFileToOpen() = 0;
    // The Save dialog, starting at `initialName`: the file chosen (the user has agreed to
    // replace it if it exists), or nothing when the user cancels.
    virtual std::optional<std::string> chooseFileToSave(const std::string& initialName) = 0;
    // The program's notice box.
    virtual void showNote(const std::string& text) = 0;
    // After a file dialog or a read the main window's own control takes the keyboard focus
    // back and the window's caption shows it active.
    virtual void giveFocusBack() = 0;
};
