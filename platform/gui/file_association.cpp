/*
 * Writes the files that register the program with the desktop as the opener of *.ozk files under
 * the user's data folder, and starts the cache tools after changes. The public entry builds each
 * file's text in a helper and hands it to writeIfChanged. It then passes whether the file was
 * written, with the file and its cache, to a refresh step that launches the matching tool through
 * the given launcher. The no-argument form supplies the running program's path and a detached
 * process start. The desktop entry is skipped when the path is empty or not UTF-8, while the type
 * and icon files are still written.
 */
#include "platform/gui/file_association.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/user_dirs.h"
#include "platform/gui/artwork.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The same type and icon names go into both the type file and the desktop entry, which is how the
// entry is tied to the type.
const char* const mimeType = "application/x-thrumbleworx";
const char* const iconName = "thrumbleworx";

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the file only when its contents differ; true when it was written.
bool writeIfChanged(const fs::path& path, std::span<const std::uint8_t> bytes) {
    // At most one byte more than the new contents is read, enough to make a longer old file
    // compare unequal. The file is left alone only when readFileBytes gives a false result and the
    // old bytes equal the new ones. Otherwise the folders are made and the file is written, and
    // the answer is true only when writeFileDurably gives a false result.
    std::vector<std::uint8_t> old;
    if (!readFileBytes(path, old, bytes.size() + 1) &&
        std::equal(old.begin(), old.end(), bytes.begin(), bytes.end())) {
        return false;
    }
    std::error_code ignored;
    // Errors here are ignored; the write's result decides the answer.
    fs::create_directories(path.parent_path(), ignored);
    return !writeFileDurably(path, bytes);
}

bool isThere(const fs::path& path) {
    std::error_code ignored;
    // A failed check counts as absent.
    return fs::exists(path, ignored);
}

std::string mimeTypeXml() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           mimeType +
           "\">\n"
           "    <comment>Thrumbleworx Settings File</comment>\n"
           "    <icon name=\"" +
           iconName +
           "\"/>\n"
           "    <glob pattern=\"*.ozk\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// NoDisplay: the entry opens settings files; it adds no item to the desktop's menus.
std::string desktopEntry(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Thrumbleworx\n"
           "Exec=" +
           desktopExecArgument(programPath) +
           " %f\n"
           "Icon=" +
           iconName +
           "\n"
           "MimeType=" +
           mimeType +
           ";\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

// A desktop entry is UTF-8 text; a path that is not cannot be named in one.
bool isUtf8(const std::string& text) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Round trip: bytes that are not valid UTF-8 come back altered, so the comparison fails.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::optional<std::string> runningProgramPath() {
    std::error_code error;
    // On Linux the link's target is the running executable's full path; any error or an empty
    // result gives nothing.
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path.string();
}

// argv[0] is the program and the rest are its arguments, so argv must not be empty. The start's
// success is not checked, so a missing tool raises no error.
void launchDetached(const std::vector<std::string>& argv) {
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        arguments << QString::fromStdString(argv[i]);
    }
    QProcess::startDetached(QString::fromStdString(argv[0]), arguments);
}

}  // namespace

std::string desktopExecArgument(std::string_view path) {
    std::string quoted = "\"";
    // Example: the path /a b/$x%y becomes "/a b/\\$x%%y" in quotes. A backslash in the path
    // becomes four backslashes, and control characters are written as \n, \t or \r.
    for (char c : path) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";  // the quoting's backslash, escaped for the string value
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

void registerFileAssociation(const std::string& programPath, const ToolLauncher& launch) {
    // With no data folder, nothing is registered.
    const std::optional<std::string> base = userDataDir();
    if (!base) {
        return;
    }
    const fs::path data = *base;

    // A cache is refreshed after a change, and also while it is missing: a tool installed
    // after an earlier start still gets to build it.
    const auto refresh = [&launch](bool written, const fs::path& file, const fs::path& cache,
                                   const char* tool) {
        // Example: if mime/mime.cache is missing while thrumbleworx.xml exists,
        // update-mime-database is started on the data's mime folder even though nothing was
        // written this time.
        if (written || (isThere(file) && !isThere(cache))) {
            launch({tool, cache.parent_path().string()});
        }
    };

    const fs::path mimeFile = data / "mime" / "packages" / "thrumbleworx.xml";
    refresh(writeIfChanged(mimeFile, asBytes(mimeTypeXml())), mimeFile,
            data / "mime" / "mime.cache", "update-mime-database");

    // The entry needs the program's path; without it the type and icons are still registered.
    if (!programPath.empty() && isUtf8(programPath)) {
        const fs::path entry = data / "applications" / "thrumbleworx.desktop";
        refresh(writeIfChanged(entry, asBytes(desktopEntry(programPath))), entry,
                data / "applications" / "mimeinfo.cache", "update-desktop-database");
    }

    // Icons that cannot be read are skipped. Each icon goes into a folder named by its size, such
    // as 48x48 for 48, and icon writes start no cache tool.
    for (int size : programIconSizes()) {
        QFile icon(programIconPath(size));
        if (!icon.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray png = icon.readAll();
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        writeIfChanged(
            data / "icons" / "hicolor" / folder / "apps" / "thrumbleworx.png",
            asBytes(std::string_view(png.constData(), static_cast<std::size_t>(png.size()))));
    }
}

void registerFileAssociation() {
    // When /proc/self/exe cannot be read, the empty path skips only the desktop entry.
    registerFileAssociation(runningProgramPath().value_or(std::string()), launchDetached);
}

}  // namespace platform
