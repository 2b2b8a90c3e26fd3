/*
 * Turns the names the shell hands over into paths a program can open. resolveShellLink follows a
 * symbolic link by exactly one readlink step. canonicalPath resolves every folder part of a path
 * through realpath and keeps the last name as given. The helper realFolder accepts a folder only
 * if realpath succeeds and stat says the result is a directory. Nothing is cached, so each call
 * sees the file system as it is at that moment.
 */
#include "platform/core/shell_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace platform {

namespace {

std::optional<std::string> realFolder(const std::string& folder) {
    // realpath allocates its result, so it is held with free as the deleter; a failed realpath
    // leaves it null, which the check below catches.
    std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
    struct stat st {};
    if (real == nullptr || ::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return std::string(real.get());
}

}  // namespace

ShellLinkTarget resolveShellLink(const std::string& linkPath) {
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return {};
    }
    // The size lstat reports may be 0 (some file systems) or grow before readlink runs.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    for (;;) {
        const ssize_t n = ::readlink(linkPath.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            return {ShellLinkTarget::Status::targetUnknown, {}};
        }
        // readlink adds no terminator and fills at most the buffer, so a count equal to the buffer
        // size may mean the target was cut; the buffer is then doubled and read again.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string target(buffer.data(), static_cast<std::size_t>(n));
            if (target.empty()) {
                return {ShellLinkTarget::Status::targetUnknown, {}};
            }
            if (target.front() != '/') {
                const auto slash = linkPath.rfind('/');
                if (slash != std::string::npos) {
                    // Example: the link /home/u/Desktop/doc with target ../notes.txt gives
                    // /home/u/Desktop/../notes.txt, with the .. left in the path.
                    target = linkPath.substr(0, slash + 1) + target;
                }
            }
            // A target no file call would take is as unknown as one that cannot be read.
            if (target.size() >= PATH_MAX) {
                return {ShellLinkTarget::Status::targetUnknown, {}};
            }
            return {ShellLinkTarget::Status::resolved, target};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> canonicalPath(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return realFolder(path.empty() ? "." : path);  // the path names a folder
    }
    // Examples: "notes.txt" gives the folder ".", "/notes.txt" gives "/", and "a/b/c.txt" gives
    // "a/b", with "c.txt" joined back on afterwards.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    auto real = realFolder(folder);
    if (!real) {
        return std::nullopt;
    }
    return (*real == "/" ? *real : *real + "/") + name;
}

}  // namespace platform
