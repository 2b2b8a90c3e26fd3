#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/midi_output.h"

// The relay of one MIDI output: the thread through which this copy lends its device to other
// running copies and hears of the lenders of the devices it borrowed. It listens on one socket
// (relay_socket.h), reads every borrower's records and hands them to the output (ending the
// notes a borrower leaves sounding when it goes), and watches every connection to another
// copy's relay for its hello and its end.
namespace platform {

class MidiRelay {
public:
    // The output the relay serves. Called from the relay's thread only.
    class Host {
    public:
        virtual ~Host() = default;
        // A borrower has connected. The delay of the device it will play on, to be told in
        // the hello; nothing to turn it away (no device is lent).
        virtual std::optional<std::int64_t> borrowerJoined() = 0;
        // A borrower that joined has hung up or died.
        virtual void borrowerLeft() = 0;
        // A borrower's message (a channel message, relay_record.h) stamped on its sender's
        // clock, 0 for "now".
        virtual void playRelayed(std::uint32_t packed, std::int64_t stampNs) = 0;
        // The lent device's delay now.
        virtual std::int64_t lentLatencyNs() = 0;
        // The lender of the borrowed `handle` has hung up or died.
        virtual void lenderLost(MidiOutHandle handle) = 0;
        // Tell the listener how many borrow now (asked for by reportBorrowersSoon()).
        virtual void reportBorrowers() = 0;
    };

    // A connection to another copy's relay, shared by the port that sends through it and the
    // relay that watches it, so that its descriptor stays open until neither uses it.
    struct Link {
        Link(int socket, std::int64_t helloLatencyNs);
        ~Link();
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;

        const int fd;
        std::atomic<std::int64_t> latencyNs;      // the lender's last hello
        std::atomic<bool> hungUp{false};          // by this copy: the relay drops it without a word
        MidiOutHandle handle = kNoMidiOutHandle;  // set before the relay watches it
    };

    // The relay's socket goes in `folder`, a private folder of this user.
    MidiRelay(Host& host, std::string folder);
    // Stops the thread; see stop().
    ~MidiRelay();
    MidiRelay(const MidiRelay&) = delete;
    MidiRelay& operator=(const MidiRelay&) = delete;

    // The thread runs from here on; false if it cannot start.
    bool start();
    // This relay's token, its socket opened on the first call; empty when it cannot be.
    std::string listen();
    // Watches the connection of a borrowed handle from now on.
    void watch(std::shared_ptr<Link> link);
    // This copy hangs up `link`; the relay lets go of it.
    void hangUp(Link& link);
    // The relay calls Host::reportBorrowers() soon, from its thread.
    void reportBorrowersSoon();
    // Ends the thread (no Host call is made after it returns), hangs up every borrower and
    // every lender, and removes the socket. Not from the relay's thread.
    void stop();

    // Borrowers one relay serves at once; further ones are turned away.
    static constexpr std::size_t kMaxBorrowers = 128;
    // The most records taken from one connection in a row, so that none waits on a busy one.
    static constexpr int kRecordsPerTurn = 64;

private:
    void run();
    void wakeThread();

    Host& host_;
    const std::string folder_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> recount_{false};
    std::atomic<int> listenFd_{-1};
    std::string token_;  // the window thread's

    std::mutex pendingMutex_;  // the window thread and the relay's, never a sender's
    std::vector<std::shared_ptr<Link>> pending_;
};

}  // namespace platform
