#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Small programs the end-to-end tests run to their end: xdotool, ozk, the clipboard peer.
namespace e2e {

struct CommandResult {
    int exitCode = -1;   // -1: ended by a signal
    std::string output;  // standard output and standard error, as written
};

// Runs argv[0] (found on PATH) with the arguments. None if it could not be started or had not
// ended within `timeout` (it is then stopped).
std::optional<CommandResult> runCommand(const std::vector<std::string>& argv,
                                        std::chrono::milliseconds timeout);

// Whether `program` is an executable file in one of PATH's folders.
bool onPath(const std::string& program);

std::string readWholeFile(const std::filesystem::path& path);

// A fresh file under /tmp whose name starts with "thrumbleworx-<what>-"; the caller removes it.
std::string temporaryFile(const std::string& what);

}  // namespace e2e
