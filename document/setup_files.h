#pragma once

#include <string>

#include "document/setup_file_dialogs.h"
#include "document/setup_file_io.h"

// Opening and saving the setup as the user does it: the Open, Save and Save As commands, a file
// named on the command line or dropped on the window, and the save-changes question before
// anything replaces or drops a setup with unsaved changes.
//
// Nothing is lost on any path: the question is asked only once the named file is known to be
// one the program would open; when it cannot be asked, or a save it leads to fails or is
// cancelled, the setup stays. A file that cannot be read leaves the setup as it was.
//
// Window thread only.
class SetupFiles {
public:
    SetupFiles(CSetupDoc& doc, SetupFileHost& host, SetupFileDialogs& dialogs)
        : doc_(doc), host_(host), dialogs_(dialogs) {}

    // The Open, Save and Save As commands (file_commands.h). Returns false for any other id;
    // Exit is the main window's close request.
    bool execute(int commandId);

    // True when the caller may go on and replace or drop the setup: nothing unsaved, or the
    // user answered Don't Save, or Save and the setup was saved.
    bool confirmDiscard();

    // Save: under the setup's own name without a dialog, or through Save As when untitled.
    // Returns whether the setup was written.
    bool saveSetup();
    // The Save dialog, starting at the setup's name (or the untitled name), then the write.
    // Returns whether the setup was written.
    bool saveSetupAs();
    // Writes the setup to `path`; a failure is shown and leaves `modified` set.
    bool writeSetupFile(const std::string& path);

    // The Open dialog, then the read of the file chosen.
    void readSetupFile();
    // Reads `path` (already checked and made full by the caller); a failure is shown and
    // leaves the setup as it was. Returns whether it was read.
    bool readSetupFile(const std::string& path);

    // A file named on the command line or dropped on the window. A shortcut (a symbolic link
    // whose name ends in "lnk" or "LNK") stands for its target. A name without an accepted
    // ending is ignored without a word; a link whose target cannot be read gives "GetPath
    // failed!" and a folder that does not exist "Path not found.". Only then is the user asked
    // about unsaved changes, and the file read under its full path.
    void openFromPath(const std::string& path);

private:
    CSetupDoc& doc_;
    SetupFileHost& host_;
    SetupFileDialogs& dialogs_;
};
