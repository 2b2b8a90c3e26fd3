#include "platform/core/instance_bus.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/bus_datagram.h"
#include "platform/core/runtime_dir.h"
#include "platform/core/unix_address.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = "bus-";
constexpr std::string_view kLock = ".lock";
constexpr std::string_view kSocket = ".sock";
constexpr std::string_view kTitle = ".title";
// Written first and renamed into place, so that no one sees a copy before its lock is held
// or half a title.
constexpr std::string_view kNewLock = ".lock~";
constexpr std::string_view kNewTitle = ".title~";

std::string reasonFrom(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string newCopyName() {
    return processUniqueName(kPrefix);
}

// "bus-<digits>-<16 lower-case hex digits>"; anything else in the folder is not a copy's.
bool isCopyName(std::string_view name) {
    if (!name.starts_with(kPrefix)) {
        return false;
    }
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 16) {
        return false;
    }
    const auto digits = name.substr(0, dash);
    const auto hex = name.substr(dash + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::all_of(hex.begin(), hex.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Enough of a title to compare it with the discovery key.
std::string readTitleStart(const std::string& path) {
    // O_NONBLOCK: a FIFO put in the title's place must not stop the window thread.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string title(kDiscoveryKey.size(), '\0');
    std::size_t have = 0;
    while (have < title.size()) {
        const ssize_t got = ::read(fd, title.data() + have, title.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    title.resize(have);
    return title;
}

}  // namespace

bool titleHasDiscoveryKey(std::string_view utf8Title) {
    // UTF-8 gives every character one encoding and no encoding is the start of another, so
    // the first eleven characters are the key exactly when the title starts with the key's
    // encoding. A title in another encoding (a lone byte F7 for the division sign) does not.
    return utf8Title.starts_with(kDiscoveryKey);
}

std::unique_ptr<InstanceBusSocket> InstanceBusSocket::open(const std::string& folder,
                                                           std::string* whyNot) {
    auto fail = [whyNot](std::string reason) {
        if (whyNot != nullptr) {
            *whyNot = std::move(reason);
        }
        return std::unique_ptr<InstanceBusSocket>();
    };
    if (auto problem = privateDirProblem(folder)) {
        return fail(*problem);
    }

    const auto fileOf = [&folder](const std::string& name, std::string_view ending) {
        return folder + "/" + name + std::string(ending);
    };
    std::string name;
    int lockFd = -1;
    for (int attempt = 0; lockFd < 0; ++attempt) {
        if (attempt == 8) {
            return fail("cannot find a free name for a lock file");
        }
        name = newCopyName();
        lockFd = ::open(fileOf(name, kNewLock).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0 && errno != EEXIST) {
            return fail(reasonFrom("cannot make a lock file"));
        }
    }
    sockaddr_un address{};
    const bool addressFits = unixSocketAddress(fileOf(name, kSocket), address);
    // The lock is taken before the file shows under its own name, so that no one can find it
    // free and take this copy for a dead one.
    if (!addressFits || flock(lockFd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fileOf(name, kNewLock).c_str(), fileOf(name, kLock).c_str()) != 0) {
        const std::string reason = addressFits ? reasonFrom("cannot take a lock file")
                                               : "the folder's path is too long for a socket";
        ::unlink(fileOf(name, kNewLock).c_str());
        ::close(lockFd);
        return fail(reason);
    }
    const auto giveUp = [&](std::string reason) {
        ::unlink(fileOf(name, kLock).c_str());
        ::close(lockFd);
        return fail(std::move(reason));
    };
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return giveUp(reasonFrom("cannot make a socket"));
    }
    // The kernel then tells every datagram's sender, so that other users' are dropped.
    const int on = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const std::string reason = reasonFrom("cannot bind a socket");
        ::close(socket);
        return giveUp(reason);
    }
    return std::unique_ptr<InstanceBusSocket>(
        new InstanceBusSocket(folder, std::move(name), lockFd, socket));
}

InstanceBusSocket::InstanceBusSocket(std::string folder, std::string name, int lockFd, int socket)
    : folder_(std::move(folder)), name_(std::move(name)), lockFd_(lockFd), socket_(socket) {}

InstanceBusSocket::~InstanceBusSocket() {
    ::close(socket_);
    removeFilesOf(name_);
    ::close(lockFd_);
}

std::string InstanceBusSocket::path(std::string_view name, std::string_view ending) const {
    std::string result = folder_;
    result += '/';
    result += name;
    result += ending;
    return result;
}

void InstanceBusSocket::removeFilesOf(const std::string& name) const {
    // The lock goes last: until it is gone, the next one to find it free finishes the work.
    for (const auto ending : {kSocket, kTitle, kNewTitle, kLock}) {
        ::unlink(path(name, ending).c_str());
    }
}

bool InstanceBusSocket::publishTitle(const std::string& utf8) {
    const std::string newTitle = path(name_, kNewTitle);
    const int fd =
        ::open(newTitle.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, utf8);
    if (::close(fd) != 0 || !written ||
        ::rename(newTitle.c_str(), path(name_, kTitle).c_str()) != 0) {
        ::unlink(newTitle.c_str());
        return false;
    }
    title_ = utf8;
    titlePublished_ = true;
    return true;
}

InstanceBusSocket::Posted InstanceBusSocket::post(const std::string& socketPath,
                                                  const BusDatagram& datagram) const {
    sockaddr_un address{};
    if (!unixSocketAddress(socketPath, address)) {
        return Posted::gone;
    }
    const ssize_t sent =
        sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent == static_cast<ssize_t>(datagram.size())) {
        return Posted::sent;
    }
    // A full queue means a running copy that is busy: it gets the message later.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? Posted::busy
                                                                       : Posted::gone;
}

bool InstanceBusSocket::deliver(const std::string& socketPath, const BusDatagram& datagram) {
    auto waiting = pending_.find(socketPath);
    if (waiting == pending_.end()) {
        const Posted posted = post(socketPath, datagram);
        if (posted != Posted::busy) {
            return posted == Posted::sent;
        }
        waiting = pending_.emplace(socketPath, std::deque<BusDatagram>{}).first;
    }
    // The newest wins over the oldest: a count or a stop says how things stand now.
    if (waiting->second.size() == kMaxPending) {
        waiting->second.pop_front();
    }
    waiting->second.push_back(datagram);
    return true;
}

void InstanceBusSocket::resendPending() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        std::deque<BusDatagram>& queue = it->second;
        Posted posted = Posted::sent;
        while (!queue.empty() && (posted = post(it->first, queue.front())) == Posted::sent) {
            queue.pop_front();
        }
        it = queue.empty() || posted == Posted::gone ? pending_.erase(it) : std::next(it);
    }
}

int InstanceBusSocket::broadcast(const BusMessage& message) {
    const auto datagram = encodeBusDatagram(message);
    if (!datagram) {
        return -1;
    }
    int count = 0;
    if (titlePublished_ && titleHasDiscoveryKey(title_) &&
        deliver(path(name_, kSocket), *datagram)) {
        ++count;
    }

    std::vector<std::string> others;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view file = entry->d_name;
            if (!file.ends_with(kLock)) {
                continue;
            }
            file.remove_suffix(kLock.size());
            if (isCopyName(file) && file != name_) {
                others.emplace_back(file);
            }
        }
        ::closedir(dir);
    }
    std::sort(others.begin(), others.end());

    for (const auto& other : others) {
        if (count >= kMaxCopies) {
            break;
        }
        const int lock = ::open(path(other, kLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) {
            continue;
        }
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // Its copy has died: only a live process holds the lock.
            removeFilesOf(other);
            ::close(lock);
            continue;
        }
        const bool alive = errno == EWOULDBLOCK;
        ::close(lock);
        if (alive && titleHasDiscoveryKey(readTitleStart(path(other, kTitle))) &&
            deliver(path(other, kSocket), *datagram)) {
            ++count;
        }
    }
    return count;
}

std::vector<BusMessage> InstanceBusSocket::receive() {
    std::vector<BusMessage> messages;
    const uid_t us = getuid();
    for (;;) {
        // One byte more than a message, so that a longer datagram shows as one.
        std::array<std::byte, kBusDatagramSize + 1> buffer{};
        // Room for the sender's credentials and a few descriptors someone might pass, which
        // are closed at once.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(8 * sizeof(int))];
        iovec part{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        bool fromUs = false;
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr;
             item = CMSG_NXTHDR(&header, item)) {
            if (item->cmsg_level != SOL_SOCKET) {
                continue;
            }
            if (item->cmsg_type == SCM_RIGHTS) {
                const std::size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int passed = -1;
                    std::memcpy(&passed, CMSG_DATA(item) + i * sizeof(int), sizeof passed);
                    ::close(passed);
                }
            } else if (item->cmsg_type == SCM_CREDENTIALS &&
                       item->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred sender{};
                std::memcpy(&sender, CMSG_DATA(item), sizeof sender);
                fromUs = sender.uid == us;
            }
        }
        if (!fromUs || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
            continue;
        }
        if (auto message =
                decodeBusDatagram(std::span(buffer.data(), static_cast<std::size_t>(got)))) {
            messages.push_back(std::move(*message));
        }
    }
    return messages;
}

}  // namespace platform
