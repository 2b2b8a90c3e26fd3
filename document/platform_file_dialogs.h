#pragma once

#include <QPointer>
#include <QWidget>

#include "document/setup_file_dialogs.h"

// Opening and saving put their questions through the platform's dialogs: the save-changes
// question and the Save dialog owned by the main window (no owner before there is one), the
// Open dialog with no owner, both file dialogs with the default extension "ozk" and the
// settings-file filter, and notes in the program's notice box.
class PlatformFileDialogs final : public SetupFileDialogs {
public:
    // `focusControl` takes the keyboard focus back after a file dialog or a read; without one
    // the main window takes it.
    void setMainWindow(QWidget* mainWindow, QWidget* focusControl = nullptr);

    SaveChangesAnswer askSaveChanges(const std::string& message) override;
    std::optional<std::string> chooseFileToOpen() override;
    std::optional<std::string> chooseFileToSave(const std::string& initialName) override;
    void showNote(const std::string& text) override;
    void giveFocusBack() override;

private:
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> focusControl_;
};
