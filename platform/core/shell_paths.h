#pragma once

#include <optional>
#include <string>

// What the desktop's shell does with file names before a program opens them: following a
// shortcut to the file it stands for, and naming a file by its full path.

namespace platform {

// What following a shortcut gave.
struct ShellLinkTarget {
    enum class Status {
        resolved,       // `path` names the target
        notALink,       // the name is no symbolic link (or does not exist)
        targetUnknown,  // a symbolic link whose target cannot be read or is too long a path
    };
    Status status = Status::notALink;
    std::string path;
};

// A shortcut is a symbolic link. Its target is taken as the link names it (one step, so that a
// target which is itself a link keeps the user's name for the file); a relative target is
// taken from the link's folder.
ShellLinkTarget resolveShellLink(const std::string& linkPath);

// The full path of `path`: the folder with every link, "." and ".." resolved, then the file's
// own name unchanged (a file that is a link keeps its name, and its title with it). Nothing
// when the folder does not exist.
std::optional<std::string> canonicalPath(const std::string& path);

}  // namespace platform
