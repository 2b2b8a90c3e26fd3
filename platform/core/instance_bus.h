#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/bus_datagram.h"
#include "platform/core/bus_message.h"

namespace platform {

// The start of every main window title, by which running copies find each other; "÷" is
// U+00F7.
inline constexpr std::string_view kDiscoveryKey = " -  +  \u00f7  x";

// Whether the UTF-8 title's first eleven characters are the discovery key.
bool titleHasDiscoveryKey(std::string_view utf8Title);

// This copy's place among the running copies of the program. Each copy keeps three files in
// the per-user runtime folder, named "bus-<pid>-<random>" with the endings
//   .lock   held with flock while the copy lives, so that the kernel lets go of it when the
//           copy dies, however it dies; whoever then takes it removes the copy's files
//   .sock   the Unix datagram socket the copy receives on
//   .title  the copy's window title, UTF-8, replaced whole by a rename
// Other files in the folder are left alone.
//
// One thread (the window thread) uses an object at a time.
class InstanceBusSocket {
public:
    // The most copies one broadcast reaches, this one included.
    static constexpr int kMaxCopies = 100;

    // Joins the copies that keep their files in `folder`, which must be a private folder of
    // this user (see userRuntimeDir). Null, with a one-line reason in *whyNot, when that
    // cannot be done; the program then runs on its own.
    static std::unique_ptr<InstanceBusSocket> open(const std::string& folder, std::string* whyNot);
    // Removes this copy's files.
    ~InstanceBusSocket();
    InstanceBusSocket(const InstanceBusSocket&) = delete;
    InstanceBusSocket& operator=(const InstanceBusSocket&) = delete;

    // Makes `utf8` the title the other copies see. Until the first call they see none and post
    // nothing here. False when the file could not be written; the old title then stays.
    bool publishTitle(const std::string& utf8);

    // Posts `message` to every live copy whose title has the discovery key, this one first
    // (so this copy receives its own broadcast, queued behind what it had been sent before),
    // and returns how many copies it counted: at most kMaxCopies. Never waits: what a busy
    // copy's full queue refuses is kept, in order, for resendPending(); the copy is counted
    // all the same. -1, with nothing sent, for a message that cannot travel (see
    // encodeBusDatagram). Copies found dead have their files removed.
    int broadcast(const BusMessage& message);

    // Whether messages refused by a full queue wait to be sent again. While they do, call
    // resendPending() now and then (every few milliseconds); it never waits either. A copy
    // that reads nothing for long loses the oldest of them beyond kMaxPending; one that has
    // gone loses them all.
    bool hasPending() const { return !pending_.empty(); }
    void resendPending();
    static constexpr std::size_t kMaxPending = 256;

    // Readable while messages wait; watch it and call receive().
    int fd() const { return socket_; }
    // The messages waiting, in arrival order. Drops anything that is not a well-formed
    // message or that comes from a process of another user.
    std::vector<BusMessage> receive();

    // "bus-<pid>-<random>", the start of this copy's file names.
    const std::string& name() const { return name_; }

private:
    InstanceBusSocket(std::string folder, std::string name, int lockFd, int socket);
    std::string path(std::string_view name, std::string_view ending) const;
    enum class Posted { sent, busy, gone };
    Posted post(const std::string& socketPath, const BusDatagram& datagram) const;
    // Posts behind what waits for that copy already; false when the copy is gone.
    bool deliver(const std::string& socketPath, const BusDatagram& datagram);
    void removeFilesOf(const std::string& name) const;

    const std::string folder_;
    const std::string name_;
    const int lockFd_;
    const int socket_;
    std::string title_;
    bool titlePublished_ = false;
    // Per socket of a busy copy: what its full queue refused, oldest first.
    std::map<std::string, std::deque<BusDatagram>> pending_;
};

}  // namespace platform
