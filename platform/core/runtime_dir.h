#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The per-user folder for this program's sockets and lock files: $XDG_RUNTIME_DIR/thrumbleworx,
// or /tmp/thrumbleworx-<uid> where there is no runtime folder. It is made with mode 0700 if
// missing. A folder of that name that is not a real directory owned by this user, or that
// others can enter, is never used (another user could otherwise plant or read our files).
std::optional<std::string> userRuntimeDir();

// The same checks and creation for a folder chosen by the caller.
bool ensurePrivateDir(const std::string& path);

// Checks without changing anything that `path` is such a folder: a real directory (not a link)
// owned by this user that no one else may enter. Returns what is wrong, in words, or nullopt.
std::optional<std::string> privateDirProblem(const std::string& path);

// A name for a file of this process in such a folder: `prefix`, the process id, "-" and 16
// random lower-case hex digits. The id tells whose it is; the random part keeps a name apart
// from one a process of the same id had before.
std::string processUniqueName(std::string_view prefix);

}  // namespace platform
