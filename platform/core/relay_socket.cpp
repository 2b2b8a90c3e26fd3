/*
 * Lets one running copy offer a device to the others through a listening Unix seqpacket socket in
 * the user's private runtime folder, named "relay-<pid>-<16 hex digits>.sock"; that file name is
 * the token other copies connect by. listenRelaySocket first removes sockets left by dead copies,
 * then binds under a fresh name, and acceptRelayPeer hands over only connections from this user's
 * processes. connectRelay checks the token and the file, connects, and waits up to a timeout for
 * the lender's hello, which gives the device's delay. After that, records travel one per packet
 * through sendRelayRecord and readRelayRecord, which never wait.
 */
#include "platform/core/relay_socket.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/runtime_dir.h"
#include "platform/core/unix_address.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = "relay-";
constexpr std::string_view kEnding = ".sock";
constexpr std::size_t kHexDigits = 16;
constexpr std::size_t kMaxPidDigits = 10;
constexpr int kBacklog = 32;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLowerHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

// The pid in a token's name (isRelayToken holds).
pid_t pidOf(std::string_view token) {
    // The digits before the dash are summed left to right: "relay-123-…" gives 1, then 12, then
    // 123.
    token.remove_prefix(kPrefix.size());
    pid_t pid = 0;
    for (const char c : token.substr(0, token.find('-'))) {
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool peerIsThisUser(int fd) {
    // SO_PEERCRED reports the credentials the peer had when it connected; the size check turns a
    // short answer into a refusal.
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == geteuid();
}

int newSocket() {
    // Seqpacket keeps each record's boundaries, so a record arrives whole or not at all.
    // Nonblocking, so that no call here waits.
    return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// The relay sockets left behind by copies that died: the process named in the file is gone
// and nothing listens there. (A copy in another pid namespace still answers a connect.)
void removeStaleRelaySockets(const std::string& folder) {
    std::vector<std::string> stale;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // This process's own sockets are alive, so they are skipped.
            if (!isRelayToken(name) || pidOf(name) == getpid()) {
                continue;
            }
            // Signal 0 only checks whether the pid exists. ESRCH means no such process; EPERM
            // means a process of another user has the pid, so its file is kept.
            if (::kill(pidOf(name), 0) != 0 && errno == ESRCH) {
                stale.emplace_back(name);
            }
        }
        ::closedir(dir);
    }
    for (const std::string& name : stale) {
        const std::string path = folder + "/" + name;
        sockaddr_un address{};
        const int fd = newSocket();
        if (fd < 0 || !unixSocketAddress(path, address)) {
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        // Only a refused connect proves that nothing listens; a file that still answers belongs to
        // a live copy.
        const bool refused =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno == ECONNREFUSED;
        ::close(fd);
        if (refused) {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace

bool isRelayToken(std::string_view token) {
    if (!token.starts_with(kPrefix) || !token.ends_with(kEnding)) {
        return false;
    }
    token.remove_prefix(kPrefix.size());
    token.remove_suffix(kEnding.size());
    const auto dash = token.find('-');
    // dash 0 is an empty pid, npos is no dash at all, and a pid may have at most ten digits.
    if (dash == 0 || dash == std::string_view::npos || dash > kMaxPidDigits ||
        token.size() - dash - 1 != kHexDigits) {
        return false;
    }
    const auto pid = token.substr(0, dash);
    const auto hex = token.substr(dash + 1);
    // A leading zero is refused, so each pid has one spelling.
    return std::all_of(pid.begin(), pid.end(), isDigit) && pid[0] != '0' &&
           std::all_of(hex.begin(), hex.end(), isLowerHex);
}

int listenRelaySocket(const std::string& folder, std::string& token) {
    // The folder is made first if missing, then checked to be private.
    if (!ensurePrivateDir(folder) || privateDirProblem(folder)) {
        return -1;
    }
    removeStaleRelaySockets(folder);
    // EADDRINUSE means a file of that name already exists, so a new name is tried; every other
    // failure ends the attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = processUniqueName(kPrefix) + std::string(kEnding);
        sockaddr_un address{};
        if (!unixSocketAddress(folder + "/" + name, address)) {
            return -1;
        }
        const int fd = newSocket();
        if (fd < 0) {
            return -1;
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const bool taken = errno == EADDRINUSE;
            ::close(fd);
            if (taken) {
                continue;
            }
            return -1;
        }
        if (::listen(fd, kBacklog) != 0) {
            ::close(fd);
            ::unlink(address.sun_path);
            return -1;
        }
        token = std::move(name);
        return fd;
    }
    return -1;
}

int acceptRelayPeer(int listenFd) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED is a peer that left before being accepted; the next one is taken. With
            // the queue empty, accept4 fails with EAGAIN and -1 is returned.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return -1;
        }
        if (peerIsThisUser(fd)) {
            return fd;
        }
        ::close(fd);
    }
}

int connectRelay(const std::string& folder, std::string_view token, std::int64_t& latencyNs,
                 int timeoutMs) {
    if (!isRelayToken(token) || privateDirProblem(folder)) {
        return -1;
    }
    const std::string path = folder + "/" + std::string(token);
    struct stat st {};
    // lstat does not follow a link, so the token must name a socket owned by this user.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
        return -1;
    }
    sockaddr_un address{};
    if (!unixSocketAddress(path, address)) {
        return -1;
    }
    const int fd = newSocket();
    if (fd < 0) {
        return -1;
    }
    // Room for the records of a busy moment in the kernel, so that a lender held up for a
    // while drops nothing (see kRelaySendBufferBytes).
    const int buffer = kRelaySendBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // A local connect completes at once or not at all (EAGAIN: the relay's queue is full).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !peerIsThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    // With timeoutMs 200, the deadline is 200,000,000 ns after now.
    const std::int64_t deadline = monotonicNs() + std::int64_t{timeoutMs} * 1'000'000;
    for (;;) {
        std::optional<RelayRecord> record;
        const RelayRead read = readRelayRecord(fd, record);
        if (read == RelayRead::Closed) {
            break;
        }
        if (read == RelayRead::Record) {
            const auto latency = record ? helloLatency(*record) : std::nullopt;
            if (!latency) {
                break;  // a relay speaks first, and says hello
            }
            latencyNs = *latency;
            return fd;
        }
        const std::int64_t left = deadline - monotonicNs();
        if (left <= 0) {
            break;
        }
        // The wait is rounded up to whole milliseconds: 1,500,000 ns left gives 2 ms, not 1, so
        // the poll cannot wake early and spin.
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>((left + 999'999) / 1'000'000));
    }
    ::close(fd);
    return -1;
}

bool sendRelayRecord(int fd, const RelayRecord& record) {
    const RelayRecordBytes bytes = encodeRelayRecord(record);
    // A full send buffer or a gone peer gives false; the record is not kept for later.
    return ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

RelayRead readRelayRecord(int fd, std::optional<RelayRecord>& record) {
    // Room for more than a record, so that a longer one shows for what it is. Descriptors
    // someone might pass along are closed by the kernel: there is no room to receive them.
    std::array<std::byte, kRelayRecordSize * 2> buffer{};
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return RelayRead::Nothing;
        }
        // An empty record reads as the end, which is what a peer sending one gets.
        if (got <= 0) {
            return RelayRead::Closed;
        }
        // A packet of any length other than 12, 13 to 24 bytes or longer, still reports Record,
        // but with an empty record that the caller must check.
        record = decodeRelayRecord(std::span(buffer.data(), static_cast<std::size_t>(got)));
        return RelayRead::Record;
    }
}

int relaySendBufferBytes(int fd) {
    int bytes = 0;
    socklen_t size = sizeof bytes;
    // 0 when the size cannot be read. On Linux the kernel reports twice the size asked for with
    // SO_SNDBUF.
    return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, &size) == 0 ? bytes : 0;
}

}  // namespace platform
