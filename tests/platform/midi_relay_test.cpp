// One process, two or three outputs over synths that keep what they are sent, each with a relay
// in a private folder of the test's own: one lends its synth, the others borrow it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/manual_clock.h"
#include "platform/core/relay_record.h"
#include "platform/core/relay_socket.h"
#include "relay_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::kBuiltinSynthId;
using platform::kNoMidiOutHandle;
using platform::MidiOutHandle;
using platform::RelayRecord;
using relay_test::borrowers;
using relay_test::Heard;
using relay_test::lost;
using relay_test::Played;

constexpr std::int64_t kNow = 50'000'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;

class Relay : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        lender_ = relay_test::synthTable(lenderSynth_, clock_, folder_.path());
        borrower_ = relay_test::synthTable(borrowerSynth_, clock_, folder_.path());
        lender_->setShareListener(&lenderHeard_);
        borrower_->setShareListener(&borrowerHeard_);
    }
    void TearDown() override {
        // Before the listeners they tell.
        borrower_.reset();
        lender_.reset();
    }

    // The lender opens its synth and lends it; the borrower borrows it.
    void lendAndBorrow() {
        synth_ = lender_->open(kBuiltinSynthId);
        ASSERT_NE(synth_, kNoMidiOutHandle);
        token_ = lender_->shareToken(synth_);
        ASSERT_TRUE(platform::isRelayToken(token_)) << token_;
        borrowed_ = borrower_->borrow(token_);
        ASSERT_NE(borrowed_, kNoMidiOutHandle);
        ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 1)));
    }
    // A connection of our own to the lender's relay, as any process of the user could make.
    int rawPeer() {
        std::int64_t latency = -1;
        const int fd = platform::connectRelay(folder_.path(), token_, latency, 10'000);
        EXPECT_EQ(latency, relay_test::kSynthLatencyNs);
        return fd;
    }
    // Sends one message through the borrowed handle and waits until the lender played it, so
    // that everything sent before has been dealt with.
    void drain(std::size_t playedBefore) {
        borrower_->send(borrowed_, 0x7F7F99, kNow);
        ASSERT_TRUE(lenderSynth_.waitForPlayed(playedBefore + 1));
        ASSERT_EQ(lenderSynth_.playedNow().back(), (Played{0x7F7F99, kNow}));
    }

    relay_test::PrivateFolder folder_;
    platform::ManualClock clock_{kNow};
    relay_test::SynthLog lenderSynth_;
    relay_test::SynthLog borrowerSynth_;
    relay_test::HeardLog lenderHeard_;
    relay_test::HeardLog borrowerHeard_;
    std::unique_ptr<platform::MidiPortTable> lender_;
    std::unique_ptr<platform::MidiPortTable> borrower_;
    MidiOutHandle synth_ = kNoMidiOutHandle;
    std::string token_;
    MidiOutHandle borrowed_ = kNoMidiOutHandle;
};

// The layout two copies built apart must agree on.
TEST(RelayRecord, HasOneLittleEndianLayout) {
    const auto bytes = platform::encodeRelayRecord({0x00643C91, -2});
    const std::vector<int> expected = {0x91, 0x3C, 0x64, 0x00, 0xFE, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<int> got;
    for (const std::byte b : bytes) {
        got.push_back(std::to_integer<int>(b));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(platform::decodeRelayRecord(bytes), (RelayRecord{0x00643C91, -2}));
}

TEST_F(Relay, ABorrowersMessagesPlayOnTheLendersSynthInOrderAtTheirStamps) {
    lendAndBorrow();
    EXPECT_EQ(borrower_->shareToken(borrowed_), token_);  // passed on as it was borrowed
    EXPECT_EQ(borrower_->latencyNs(borrowed_), relay_test::kSynthLatencyNs);
    EXPECT_EQ(borrowerSynth_.madeNow(), 0);

    std::vector<Played> expected;
    for (int i = 0; i < 500; ++i) {
        const std::uint32_t packed = 0x90 | (i % 16) | std::uint32_t(i % 128) << 8 | 0x400000;
        const std::int64_t stamp = i % 5 == 0 ? 0 : kNow + i * 1'000'000;
        borrower_->send(borrowed_, packed, stamp);
        expected.push_back({packed, stamp == 0 ? kNow : stamp});  // "now" on the sender's clock
    }
    // The lender's own messages go on beside them.
    lender_->send(synth_, 0x7BB0, 0);
    ASSERT_TRUE(lenderSynth_.waitForPlayed(expected.size() + 1));

    std::vector<Played> relayed;
    for (const Played& p : lenderSynth_.playedNow()) {
        if (p.packed != 0x7BB0) {
            relayed.push_back(p);
        }
    }
    EXPECT_EQ(relayed, expected);
    const auto counts = borrower_->deliveryStats(borrowed_).device;
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->written, expected.size());
    EXPECT_EQ(counts->dropped, 0u);
    // What the borrowers send counts among the lender's hand-over figures.
    EXPECT_EQ(lender_->deliveryStats(synth_).stamped, expected.size());
}

// The synth's delay grows once its audio has started; the borrowers show their steps by it.
TEST_F(Relay, ABorrowerLearnsWhenTheLendersDelayChanges) {
    lendAndBorrow();
    lenderSynth_.latencyNs.store(11'000'000);
    // The relay looks again whenever it has something to do.
    for (int i = 0; i < 3000 && borrower_->latencyNs(borrowed_) != 11'000'000; ++i) {
        borrower_->send(borrowed_, 0x007BB0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(borrower_->latencyNs(borrowed_), 11'000'000);
}

// Whatever another process of the user sends: only channel messages are played, their stamps
// within a second of the lender's now; the connection goes on serving.
TEST_F(Relay, WhatAPeerSendsIsCheckedBeforeItIsPlayed) {
    lendAndBorrow();
    const int peer = rawPeer();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 2)));

    struct Case {
        const char* what;
        RelayRecord record;
        std::optional<Played> played;
    };
    const std::vector<Case> cases = {
        {"note on ahead", {0x643C90, kNow + 5'000'000}, Played{0x643C90, kNow + 5'000'000}},
        {"late note off", {0x003C80, kNow - 30'000'000}, Played{0x003C80, kNow - 30'000'000}},
        {"now", {0x007BB3, 0}, Played{0x007BB3, kNow}},
        {"program change", {0x0005C9, kNow}, Played{0x0005C9, kNow}},
        {"pitch bend", {0x7F00EF, kNow}, Played{0x7F00EF, kNow}},
        {"far ahead", {0x643C90, kNow + 60 * kSecond}, Played{0x643C90, kNow + kSecond}},
        {"long past", {0x643C90, kNow - 60 * kSecond}, Played{0x643C90, kNow - kSecond}},
        {"largest stamp", {0x643C90, LLONG_MAX}, Played{0x643C90, kNow + kSecond}},
        {"smallest stamp", {0x643C90, LLONG_MIN}, Played{0x643C90, kNow - kSecond}},
        {"data byte first", {0x643C10, kNow}, std::nullopt},
        {"data byte with top bit", {0x64BC90, kNow}, std::nullopt},
        {"velocity with top bit", {0xE43C90, kNow}, std::nullopt},
        {"top byte used", {0x01643C90, kNow}, std::nullopt},
        {"program change with a third byte", {0x0105C0, kNow}, std::nullopt},
        {"system reset", {0x0000FF, kNow}, std::nullopt},
        {"system exclusive", {0x0000F0, kNow}, std::nullopt},
        {"song position", {0x0101F2, kNow}, std::nullopt},
        {"hello from a borrower", {platform::kRelayHello, 1000}, std::nullopt},
        {"nothing", {0, 0}, std::nullopt},
    };
    std::vector<Played> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::sendRelayRecord(peer, c.record)) << c.what;
        if (c.played) {
            expected.push_back(*c.played);
        }
    }
    // Records of the wrong size, and one with descriptors attached.
    const auto good = platform::encodeRelayRecord({0x643C90, kNow});
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{11}, std::size_t{13}, std::size_t{100}}) {
        std::vector<std::byte> bytes(size);
        std::memcpy(bytes.data(), good.data(), std::min(size, good.size()));
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(size));
    }
    {
        iovec part{const_cast<std::byte*>(good.data()), good.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* item = CMSG_FIRSTHDR(&header);
        item->cmsg_level = SOL_SOCKET;
        item->cmsg_type = SCM_RIGHTS;
        item->cmsg_len = CMSG_LEN(sizeof(int));
        const int passed = STDIN_FILENO;
        std::memcpy(CMSG_DATA(item), &passed, sizeof passed);
        ASSERT_EQ(::sendmsg(peer, &header, MSG_NOSIGNAL), ssize_t(good.size()));
        expected.push_back({0x643C90, kNow});  // the record plays; the descriptor is not taken
    }
    ASSERT_TRUE(platform::sendRelayRecord(peer, {0x7F7F99, kNow}));
    expected.push_back({0x7F7F99, kNow});

    ASSERT_TRUE(lenderSynth_.waitForPlayed(expected.size()));
    EXPECT_EQ(lenderSynth_.playedNow(), expected);
    // Its notes are ended as it goes (see below), before it is no longer counted.
    ::close(peer);
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 1)));
    drain(lenderSynth_.playedNow().size());
}

TEST_F(Relay, TheLenderHearsEveryBorrowerComeAndGo) {
    lendAndBorrow();
    relay_test::SynthLog secondSynth;
    auto second = relay_test::synthTable(secondSynth, clock_, folder_.path());
    const MidiOutHandle secondHandle = second->borrow(token_);
    ASSERT_NE(secondHandle, kNoMidiOutHandle);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 2)));
    const int peer = rawPeer();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 3)));

    second->close(secondHandle);  // hangs up
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 2)));
    ::close(peer);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 1)));
    borrower_.reset();  // a borrower that goes away altogether
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 0)));
    EXPECT_EQ(
        lenderHeard_.heard(),
        (std::vector<Heard>{borrowers(synth_, 1), borrowers(synth_, 2), borrowers(synth_, 3),
                            borrowers(synth_, 2), borrowers(synth_, 1), borrowers(synth_, 0)}));
    // Hanging up is not losing the lender.
    EXPECT_TRUE(borrowerHeard_.heard().empty());
    second.reset();
    EXPECT_EQ(lenderSynth_.destroyedNow(), 0);  // the lender still has it open
}

// A borrower that goes without ending its notes (it died, or hung up mid-note) would leave
// them sounding on the lender's synth for good: the relay ends them, and only them.
TEST_F(Relay, TheNotesABorrowerLeavesSoundingEndWhenItGoes) {
    lendAndBorrow();
    const std::vector<std::uint32_t> sent = {
        0x643C91,            // channel 1, key 60 on: left sounding
        0x644091, 0x004081,  // on and off
        0x644391, 0x004391,  // on and off by a velocity of 0
        0x643095, 0x007BB5,  // on and all notes off on its channel
        0x643296, 0x0078B6,  // on and all sound off on its channel
        0x647F9F,            // channel 15, key 127: left sounding
        0x640090,            // channel 0, key 0: left sounding
        0x0040B0, 0x0005C0,  // neither notes
    };
    for (const std::uint32_t packed : sent) {
        borrower_->send(borrowed_, packed, kNow);
    }
    ASSERT_TRUE(lenderSynth_.waitForPlayed(sent.size()));
    borrower_->close(borrowed_);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 0)));

    const auto played = lenderSynth_.playedNow();
    ASSERT_EQ(played.size(), sent.size() + 3);
    EXPECT_EQ(std::vector<Played>(played.begin() + std::ptrdiff_t(sent.size()), played.end()),
              (std::vector<Played>{{0x000080, kNow}, {0x003C81, kNow}, {0x007F8F, kNow}}));
}

// The lender leaves the synth (another device chosen, its window closed) while others borrow it:
// they play on, and the synth closes, freeing its lock, when the last of them goes.
TEST_F(Relay, AClosedSynthStaysOpenUntilTheLastBorrowerGoes) {
    lendAndBorrow();
    platform::DeviceCycleClient* client = reinterpret_cast<platform::DeviceCycleClient*>(0x1);
    ASSERT_TRUE(lender_->attachCycleClient(synth_, client));

    lender_->close(synth_);
    EXPECT_EQ(lenderSynth_.destroyedNow(), 0);
    {
        std::lock_guard lock(lenderSynth_.signal.mutex());
        EXPECT_EQ(lenderSynth_.cycleClient, nullptr);  // the device no longer calls this copy
    }
    lender_->send(synth_, 0x643C90, 0);  // this copy's own handle is closed
    EXPECT_EQ(lender_->shareToken(synth_), "");
    drain(0);

    borrower_->close(borrowed_);
    // Heard by the handle this copy had, though it is closed.
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 0)));
    EXPECT_EQ(lenderSynth_.destroyedNow(), 1);

    // Nothing is lent now: the relay turns a borrower away, and the next synth is a new one.
    EXPECT_EQ(borrower_->borrow(token_), kNoMidiOutHandle);
    const MidiOutHandle again = lender_->open(kBuiltinSynthId);
    ASSERT_NE(again, kNoMidiOutHandle);
    EXPECT_EQ(lenderSynth_.madeNow(), 2);
    EXPECT_EQ(lender_->shareToken(again), token_);  // the same relay
    const MidiOutHandle reborrowed = borrower_->borrow(token_);
    EXPECT_NE(reborrowed, kNoMidiOutHandle);
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(again, 1)));
}

// Choosing the synth again while it is still lent takes it back without making a new one; the
// listener hears the borrowers under the new handle.
TEST_F(Relay, OpeningTheSynthAgainTakesBackTheOneStillLent) {
    lendAndBorrow();
    lender_->close(synth_);
    const MidiOutHandle again = lender_->open(kBuiltinSynthId);
    ASSERT_NE(again, kNoMidiOutHandle);
    EXPECT_NE(again, synth_);
    EXPECT_EQ(lenderSynth_.madeNow(), 1);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(again, 1)));
    EXPECT_EQ(lender_->shareToken(again), token_);

    lender_->send(again, 0x7BB0, kNow);
    ASSERT_TRUE(lenderSynth_.waitForPlayed(1));
    drain(1);

    borrower_->close(borrowed_);
    ASSERT_TRUE(lenderHeard_.waitForLast(borrowers(again, 0)));
    EXPECT_EQ(lenderSynth_.destroyedNow(), 0);  // this copy holds it again
    lender_->close(again);
    EXPECT_EQ(lenderSynth_.destroyedNow(), 1);
}

TEST_F(Relay, ALenderThatGoesAwayIsLostToItsBorrowers) {
    lendAndBorrow();
    relay_test::SynthLog secondSynth;
    relay_test::HeardLog secondHeard;
    auto second = relay_test::synthTable(secondSynth, clock_, folder_.path());
    second->setShareListener(&secondHeard);
    const MidiOutHandle secondHandle = second->borrow(token_);
    ASSERT_NE(secondHandle, kNoMidiOutHandle);

    // One borrower keeps sending from another thread meanwhile, as a step timer would.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done.load()) {
            second->send(secondHandle, 0x643C90, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    lender_.reset();
    EXPECT_TRUE(borrowerHeard_.waitForLast(lost(borrowed_)));
    EXPECT_TRUE(secondHeard.waitForLast(lost(secondHandle)));
    done = true;
    sender.join();
    EXPECT_EQ(lenderSynth_.destroyedNow(), 1);
    // Its socket has gone with it.
    EXPECT_TRUE(fs::is_empty(folder_.path()));

    // Sends now go nowhere and count as dropped; closing the lost handle is quiet.
    borrower_->send(borrowed_, 0x643C90, 0);
    const auto counts = borrower_->deliveryStats(borrowed_).device;
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->dropped, 1u);
    borrower_->close(borrowed_);
    second->close(secondHandle);
    EXPECT_EQ(borrowerHeard_.heard(), std::vector<Heard>{lost(borrowed_)});
    second.reset();
}

// A token comes from another process: only a live relay of this user in our own private folder
// is ever connected to.
TEST_F(Relay, ATokenThatNamesNoRelayOfOursIsRefused) {
    lendAndBorrow();
    const std::string folder = folder_.path();
    const std::string spare = "relay-4242-00000000000000aa.sock";

    // A file, a link to the live relay, a datagram socket and a socket that never says hello,
    // each under a name a relay could have.
    const std::string file = "relay-4242-00000000000000f1.sock";
    std::ofstream(folder + "/" + file) << "x";
    const std::string link = "relay-4242-00000000000000f2.sock";
    fs::create_symlink(folder + "/" + token_, folder + "/" + link);
    auto bound = [&](int type, const std::string& name, bool listening) {
        const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder + "/" + name).c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd, 4), 0);
        }
        return fd;
    };
    const std::string datagram = "relay-4242-00000000000000f3.sock";
    const int datagramFd = bound(SOCK_DGRAM, datagram, false);
    const std::string silent = "relay-4242-00000000000000f4.sock";
    const int silentFd = bound(SOCK_SEQPACKET, silent, true);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"no such relay", spare},
        {"a path", folder + "/" + token_},
        {"climbing out", "../" + token_},
        {"a folder below", token_ + "/.."},
        {"upper-case digits", "relay-4242-00000000000000AA.sock"},
        {"a pid with a leading zero", "relay-04242-00000000000000aa.sock"},
        {"fifteen digits", "relay-4242-0000000000000aa.sock"},
        {"seventeen digits", "relay-4242-000000000000000aa.sock"},
        {"another ending", "relay-4242-00000000000000aa.sokc"},
        {"another start", "relax-4242-00000000000000aa.sock"},
        {"a pid too long", "relay-12345678901-00000000000000aa.sock"},
        {"long", token_ + std::string(200, 'a')},
        {"a file", file},
        {"a link to the relay", link},
        {"a datagram socket", datagram},
        {"a socket that never says hello", silent},
    };
    for (const auto& [what, token] : cases) {
        EXPECT_EQ(borrower_->borrow(token), kNoMidiOutHandle) << what;
    }
    ::close(datagramFd);
    ::close(silentFd);

    // The live relay itself, once others may enter its folder.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(borrower_->borrow(token_), kNoMidiOutHandle) << "a folder others may enter";
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    const MidiOutHandle second = borrower_->borrow(token_);
    EXPECT_NE(second, kNoMidiOutHandle);
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 2)));
}

TEST_F(Relay, OnlyTheSynthIsLent) {
    std::vector<std::unique_ptr<platform::MidiBackend>> backends;
    struct OneDevice final : platform::MidiBackend {
        std::vector<std::string> deviceNames() override { return {"jack:synth"}; }
        std::unique_ptr<platform::MidiDevicePort> open(const std::string&) override {
            return std::make_unique<relay_test::LoggingSynth>(log);
        }
        relay_test::SynthLog log;
    };
    backends.push_back(std::make_unique<OneDevice>());
    relay_test::SynthLog synthLog;
    platform::MidiPortTable table(
        std::move(backends),
        [&]() -> std::unique_ptr<platform::MidiDevicePort> {
            return std::make_unique<relay_test::LoggingSynth>(synthLog);
        },
        clock_, folder_.path());
    table.deviceNames();
    const MidiOutHandle device = table.open(0);
    const MidiOutHandle synth = table.open(kBuiltinSynthId);
    ASSERT_NE(device, kNoMidiOutHandle);
    ASSERT_NE(synth, kNoMidiOutHandle);

    EXPECT_EQ(table.shareToken(device), "");
    EXPECT_EQ(table.shareToken(kNoMidiOutHandle), "");
    EXPECT_EQ(table.shareToken(12345), "");
    EXPECT_TRUE(fs::is_empty(folder_.path()));  // no relay for nothing
    const std::string token = table.shareToken(synth);
    EXPECT_TRUE(platform::isRelayToken(token));
    EXPECT_EQ(table.shareToken(synth), token);
    table.close(synth);
    EXPECT_EQ(table.shareToken(synth), "");
}

// A copy may be offered its own synth by a copy that borrowed it; borrowing it through its own
// relay must work like any other.
TEST_F(Relay, ACopyCanBorrowFromItsOwnRelay) {
    synth_ = lender_->open(kBuiltinSynthId);
    token_ = lender_->shareToken(synth_);
    const MidiOutHandle own = lender_->borrow(token_);
    ASSERT_NE(own, kNoMidiOutHandle);
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 1)));
    lender_->send(own, 0x643C90, kNow);
    ASSERT_TRUE(lenderSynth_.waitForPlayed(1));
    EXPECT_EQ(lenderSynth_.playedNow(), (std::vector<Played>{{0x643C90, kNow}}));
    lender_->close(synth_);
    lender_->close(own);
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 0)));
    EXPECT_EQ(lenderSynth_.destroyedNow(), 1);
}

// Closing a borrowed handle while another thread sends through it never sends on a descriptor
// that has been closed (and perhaps reused for something else).
TEST_F(Relay, HangingUpWhileAnotherThreadSends) {
    synth_ = lender_->open(kBuiltinSynthId);
    token_ = lender_->shareToken(synth_);
    std::atomic<MidiOutHandle> current{borrower_->borrow(token_)};
    ASSERT_NE(current.load(), kNoMidiOutHandle);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done.load()) {
            borrower_->send(current.load(), 0x643C90, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    for (int i = 0; i < 50; ++i) {
        const MidiOutHandle next = borrower_->borrow(token_);
        ASSERT_NE(next, kNoMidiOutHandle);
        borrower_->close(current.exchange(next));
    }
    done = true;
    sender.join();
    borrower_->close(current.load());
    EXPECT_TRUE(lenderHeard_.waitForLast(borrowers(synth_, 0)));
    EXPECT_TRUE(borrowerHeard_.heard().empty());
}

}  // namespace
