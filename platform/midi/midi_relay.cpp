#include "platform/midi/midi_relay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/clock.h"
#include "platform/core/relay_socket.h"
#include "platform/midi/sounding_notes.h"

namespace platform {

MidiRelay::Link::Link(int socket, std::int64_t helloLatencyNs)
    : fd(socket), latencyNs(helloLatencyNs) {}

MidiRelay::Link::~Link() {
    ::close(fd);
}

MidiRelay::MidiRelay(Host& host, std::string folder) : host_(host), folder_(std::move(folder)) {}

MidiRelay::~MidiRelay() {
    stop();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

bool MidiRelay::start() {
    if (thread_.joinable()) {
        return true;
    }
    if (wakeFd_ < 0) {
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0) {
            return false;
        }
    }
    stopping_.store(false);
    thread_ = std::thread([this] { run(); });
    return true;
}

std::string MidiRelay::listen() {
    if (listenFd_.load() < 0) {
        const int fd = listenRelaySocket(folder_, token_);
        if (fd < 0) {
            return {};
        }
        listenFd_.store(fd);
        wakeThread();
    }
    return token_;
}

void MidiRelay::watch(std::shared_ptr<Link> link) {
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(link));
    }
    wakeThread();
}

void MidiRelay::hangUp(Link& link) {
    link.hungUp.store(true);
    // The relay sees the end at once; the descriptor itself stays open while it is watched.
    ::shutdown(link.fd, SHUT_RDWR);
    wakeThread();
}

void MidiRelay::reportBorrowersSoon() {
    recount_.store(true);
    wakeThread();
}

void MidiRelay::wakeThread() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter already wakes the thread.
        (void)!::write(wakeFd_, &one, sizeof one);
    }
}

void MidiRelay::stop() {
    if (thread_.joinable()) {
        stopping_.store(true);
        wakeThread();
        thread_.join();
    }
    {
        std::lock_guard lock(pendingMutex_);
        pending_.clear();
    }
    const int fd = listenFd_.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
        ::unlink((folder_ + "/" + token_).c_str());
    }
}

void MidiRelay::run() {
    // The borrowers' steps pass through here on their way to the device: this thread keeps
    // time as the step timer does, where the system allows it.
    raiseThreadPriority(kTimingThreadPriority);

    struct Borrower {
        int fd;
        SoundingNotes notes;  // ended for it should it go without ending them
    };
    std::vector<Borrower> borrowers;
    std::vector<std::shared_ptr<Link>> links;
    std::vector<pollfd> fds;
    std::int64_t announced = -1;  // the delay the borrowers were last told

    auto hello = [](int fd, std::int64_t latency) { sendRelayRecord(fd, {kRelayHello, latency}); };
    // Reads what waits on a borrower's connection; false once it has hung up.
    auto serveBorrower = [this](Borrower& borrower) {
        for (int i = 0; i < kRecordsPerTurn; ++i) {
            std::optional<RelayRecord> record;
            const RelayRead read = readRelayRecord(borrower.fd, record);
            if (read == RelayRead::Closed) {
                return false;
            }
            if (read == RelayRead::Nothing) {
                break;
            }
            if (const auto message = record ? relayedMessage(*record) : std::nullopt) {
                borrower.notes.follow(*message);
                host_.playRelayed(*message, record->valueNs);
            }
        }
        return true;
    };
    // Reads what waits on a connection to a lender; false once it has hung up.
    auto serveLender = [](Link& link) {
        for (int i = 0; i < kRecordsPerTurn; ++i) {
            std::optional<RelayRecord> record;
            const RelayRead read = readRelayRecord(link.fd, record);
            if (read == RelayRead::Closed) {
                return false;
            }
            if (read == RelayRead::Nothing) {
                break;
            }
            if (const auto latency = record ? helloLatency(*record) : std::nullopt) {
                link.latencyNs.store(*latency, std::memory_order_relaxed);
            }
        }
        return true;
    };

    while (!stopping_.load()) {
        {
            std::lock_guard lock(pendingMutex_);
            for (auto& link : pending_) {
                links.push_back(std::move(link));
            }
            pending_.clear();
        }
        if (recount_.exchange(false)) {
            host_.reportBorrowers();
        }
        // Links this copy hung up go without a word.
        std::erase_if(links, [](const auto& link) { return link->hungUp.load(); });

        const int listenFd = listenFd_.load();
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});  // a negative descriptor is left out by poll
        for (const Borrower& borrower : borrowers) {
            fds.push_back({borrower.fd, POLLIN, 0});
        }
        for (const auto& link : links) {
            fds.push_back({link->fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(wakeFd_, &count, sizeof count);
        }

        // What was polled: the borrowers and links of this turn, in order, after the two.
        std::size_t at = 2;
        for (Borrower& borrower : borrowers) {
            const short events = fds[at++].revents;
            if (events == 0 || serveBorrower(borrower)) {
                continue;
            }
            // A copy that died mid-note would leave it sounding for good.
            borrower.notes.endAll([this](std::uint32_t noteOff) { host_.playRelayed(noteOff, 0); });
            ::close(borrower.fd);
            borrower.fd = -1;
            host_.borrowerLeft();
        }
        std::erase_if(borrowers, [](const Borrower& borrower) { return borrower.fd < 0; });
        std::vector<std::shared_ptr<Link>> kept;
        kept.reserve(links.size());
        for (auto& link : links) {
            const short events = fds[at++].revents;
            if (events == 0 || serveLender(*link)) {
                kept.push_back(std::move(link));
            } else if (!link->hungUp.load()) {
                host_.lenderLost(link->handle);
            }
        }
        links.swap(kept);

        if (listenFd >= 0 && fds[1].revents != 0) {
            for (int fd = acceptRelayPeer(listenFd); fd >= 0; fd = acceptRelayPeer(listenFd)) {
                const auto latency =
                    borrowers.size() < kMaxBorrowers ? host_.borrowerJoined() : std::nullopt;
                if (!latency) {
                    ::close(fd);  // the borrower sees the end instead of a hello
                    continue;
                }
                hello(fd, *latency);
                borrowers.push_back({fd, {}});
            }
        }

        // A device's delay may grow once its audio has started; the borrowers show their steps
        // by it.
        if (!borrowers.empty()) {
            const std::int64_t latency = host_.lentLatencyNs();
            if (latency != announced) {
                for (const Borrower& borrower : borrowers) {
                    hello(borrower.fd, latency);
                }
                announced = latency;
            }
        }
    }

    for (const Borrower& borrower : borrowers) {
        ::close(borrower.fd);
    }
}

}  // namespace platform
