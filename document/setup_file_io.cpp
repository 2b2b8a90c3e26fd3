/*
 * Saves and loads the setup file. Only on success does the document move onto that file: it takes
 * the new path and title, the host is updated, and modified is cleared. A failure returns one
 * message of the form Could not save/open "path": reason. It leaves the path, the title and the
 * flag as they were.
 */
#include "setup_file_io.h"

#include <cstdint>
#include <vector>

#include "platform/core/file_io.h"

namespace {

std::string failure(const char* action, const std::string& path, const std::string& why) {
    return std::string("Could not ") + action + " \"" + path + "\": " + why + ".";
}

}  // namespace

std::string setupTitle(const std::string& path) {
    return titlePrefix + platform::displayFileName(path);
}

std::optional<std::string> writeSetupFile(CSetupDoc& doc, const std::string& path,
                                          SetupFileHost& host) {
    // The current document and the host's window placement are captured together, encoded to bytes
    // and written in one durable write.
    const auto bytes = encodeSetupFile(captureSetupFile(doc, host.windowPlacement()));
    if (auto error = platform::writeFileDurably(path, bytes)) {
        return failure("save", path, *error);
    }
    doc.path = path;
    doc.title = setupTitle(path);
    host.showTitle(doc);
    doc.modified = 0;
    return std::nullopt;
}

std::optional<std::string> readSetupFile(CSetupDoc& doc, const std::string& path,
                                         SetupFileHost& host) {
    std::vector<std::uint8_t> bytes;
    if (auto error = platform::readFileBytes(path, bytes, maxSetupFileBytes)) {
        return failure("open", path, *error);
    }
    // The contents start as a capture of the current document and window placement. The document
    // is changed only by commitSetupFile, after the decode has succeeded, so a bad file leaves it
    // untouched.
    SetupFileContents contents = captureSetupFile(doc, host.windowPlacement());
    if (auto error = decodeSetupFile(bytes, contents)) {
        return failure("open", path, *error);
    }
    commitSetupFile(contents, doc);
    doc.path = path;
    doc.title = setupTitle(path);
    host.refreshAfterRead(doc, contents);
    // modified is cleared after refreshAfterRead, so any edit the host's refresh marks does not
    // leave the freshly read setup flagged as unsaved.
    doc.modified = 0;
    return std::nullopt;
}
