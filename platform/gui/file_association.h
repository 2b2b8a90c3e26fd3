#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program as this user's opener of settings files, the way the desktop registers file
// types: under the user's data folder (see userDataDir)
//   mime/packages/thrumbleworx.xml         the type application/x-thrumbleworx for *.ozk,
//                                          "Thrumbleworx Settings File"
//   applications/thrumbleworx.desktop      an entry that opens such a file with the program
//   icons/hicolor/NxN/apps/thrumbleworx.png  the program icon at each of its sizes
// Done at every start, so the entry always names the copy of the program that started last.
// A file is written only when its contents change, and atomically (never left half written).
// After a change, or while a cache is missing, the desktop's caches are refreshed by
// update-mime-database and update-desktop-database, started in the background and never waited
// for; a tool that is not installed is no error. Every failure is silent and leaves the other files
// to be written.
void registerFileAssociation();

// Starts a desktop tool (argv[0], looked up on the PATH) without waiting for it.
using ToolLauncher = std::function<void(const std::vector<std::string>& argv)>;

// The same for a given program path and way of starting the tools.
void registerFileAssociation(const std::string& programPath, const ToolLauncher& launch);

// The program path as one quoted argument of a desktop entry's Exec key: in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash and '%' doubled, then escaped once more as the
// entry's string values are (so a backslash becomes four). A path with spaces or any other
// character stays one argument.
std::string desktopExecArgument(std::string_view path);

}  // namespace platform
