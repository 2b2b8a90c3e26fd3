/*
 * Finds and guards the per-user folder that holds this program's sockets and lock files, and names
 * files within it. userRuntimeDir picks the path from the environment and hands it to
 * ensurePrivateDir. That function creates the folder, or accepts an existing one only after lstat
 * shows a directory owned by the effective user. privateDirProblem runs the same checks without
 * changing anything and words the first one that fails. processUniqueName builds file names from
 * the process id and 64 random bits.
 */
#include "platform/core/runtime_dir.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

bool ensurePrivateDir(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // EEXIST is accepted because an existing entry is judged by the lstat below; lstat does not
    // follow links, so a link, even one to a fitting directory, fails the S_ISDIR test.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    // On a directory that is our own, group or other permission bits are removed rather than
    // refused.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

std::optional<std::string> privateDirProblem(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) {
        return "the folder \"" + path + "\" cannot be found";
    }
    if (S_ISLNK(st.st_mode)) {
        return "the folder \"" + path + "\" is a link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "\"" + path + "\" is not a folder";
    }
    if (st.st_uid != geteuid()) {
        return "the folder \"" + path + "\" belongs to another user";
    }
    if ((st.st_mode & 077) != 0) {
        return "others may enter the folder \"" + path + "\"";
    }
    return std::nullopt;
}

std::optional<std::string> userRuntimeDir() {
    std::string path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        path = std::string(runtime) + "/thrumbleworx";
    } else {
        path = "/tmp/thrumbleworx-" + std::to_string(geteuid());
    }
    if (!ensurePrivateDir(path)) {
        return std::nullopt;
    }
    return path;
}

std::string processUniqueName(std::string_view prefix) {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // Only uniqueness matters: the process id in the name, and the caller's refusal to take
        // a name already there, do the rest.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
               static_cast<std::uint64_t>(now.tv_sec);
    }
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(bits));
    return std::string(prefix) + std::to_string(getpid()) + "-" + random;
}

}  // namespace platform
