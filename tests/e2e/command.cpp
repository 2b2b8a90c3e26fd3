/*
 * Helpers for the end-to-end tests that run an outside program to its end and search PATH.
 * runCommand names a fresh file with temporaryFile and hands it to ChildProcess::spawn as the
 * child's output. It then waits up to the timeout and reads the file back with readWholeFile. It
 * removes that file on each of its three returns.
 */
#include "command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "jack_server.h"

namespace e2e {

std::string temporaryFile(const std::string& what) {
    std::string pattern = "/tmp/thrumbleworx-" + what + "-XXXXXX";
    // mkstemp rewrites the six X's in place, which is why the pattern is a mutable string and is
    // what gets returned; the descriptor is closed at once because only the name is wanted, and
    // the file stays for the caller.
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::close(fd);
    }
    return pattern;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<CommandResult> runCommand(const std::vector<std::string>& argv,
                                        std::chrono::milliseconds timeout) {
    const std::string outputPath = temporaryFile("command");
    auto child = testsupport::ChildProcess::spawn(argv, outputPath);
    if (!child) {
        std::remove(outputPath.c_str());
        return std::nullopt;
    }
    const std::optional<int> status = child->wait(timeout);
    if (!status) {
        // A child that outlasted the timeout is stopped before its output file is removed, so it
        // is not left running.
        child->stop(1000);
        std::remove(outputPath.c_str());
        return std::nullopt;
    }
    CommandResult result;
    // A child ended by a signal reports -1, the same value CommandResult starts with.
    result.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.output = readWholeFile(outputPath);
    std::remove(outputPath.c_str());
    return result;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry, as in "a::b" or a leading colon, stands for the current folder,
        // hence ".".
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace e2e
