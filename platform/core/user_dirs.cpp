/*
 * Derives the per-user config and data folders from the XDG variables. Where a variable gives no
 * absolute path, the folder falls back to one under the home folder, which comes from HOME or else
 * the effective user's password entry.
 */
#include "platform/core/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

std::optional<std::string> homeDir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home);
    }
    const passwd* entry = getpwuid(geteuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return std::string(entry->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::string> baseDir(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return std::string(value);
    }
    const std::optional<std::string> home = homeDir();
    if (!home) {
        return std::nullopt;
    }
    // Example: with XDG_DATA_HOME unset and HOME=/home/u, this gives /home/u/.local/share.
    return *home + underHome;
}

}  // namespace

std::optional<std::string> userConfigDir() {
    return baseDir("XDG_CONFIG_HOME", "/.config");
}

std::optional<std::string> userDataDir() {
    return baseDir("XDG_DATA_HOME", "/.local/share");
}

}  // namespace platform
