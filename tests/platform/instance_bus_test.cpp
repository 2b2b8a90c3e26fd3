#include "platform/core/instance_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/bus_datagram.h"

namespace {

namespace fs = std::filesystem;
using platform::BusMessage;
using platform::InstanceBusSocket;
using platform::kDiscoveryKey;

const std::string kKey(kDiscoveryKey);

std::vector<int> numbersOf(const std::vector<BusMessage>& messages) {
    std::vector<int> numbers;
    for (const auto& m : messages) {
        numbers.push_back(m.message);
    }
    return numbers;
}

// An unbound datagram socket, as any process of the user could make.
class RawSender {
public:
    RawSender() : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~RawSender() { close(fd_); }
    bool connectTo(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool send(std::span<const std::byte> bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
};

class InstanceBus : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/thrumbleworx-bus-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<InstanceBusSocket> join(const std::string& title) {
        std::string whyNot;
        auto bus = InstanceBusSocket::open(folder_, &whyNot);
        EXPECT_NE(bus, nullptr) << whyNot;
        if (bus != nullptr) {
            EXPECT_TRUE(bus->publishTitle(title));
        }
        return bus;
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename());
        }
        return names;
    }
    void touch(const std::string& name) const { std::ofstream(folder_ / name) << "x"; }
    std::string socketOf(const InstanceBusSocket& bus) const {
        return folder_ / (bus.name() + ".sock");
    }

    fs::path folder_;
};

TEST_F(InstanceBus, EveryCopyWithTheKeyReceivesEveryBroadcastInOrder) {
    auto a = join(kKey);
    auto b = join(kKey + " :   drums.ozk");
    auto c = join(kKey + " :   bass.ozk");
    ASSERT_TRUE(a && b && c);

    EXPECT_EQ(a->broadcast({1124, 0, 0, 42, "", ""}), 3);
    EXPECT_EQ(b->broadcast({1224, 0, 0, 0, "", ""}), 3);
    EXPECT_EQ(a->broadcast({1036, 0, -1, 0, "MIDI Mapper", ""}), 3);

    for (auto* bus : {a.get(), b.get(), c.get()}) {
        const auto got = bus->receive();
        EXPECT_EQ(numbersOf(got), (std::vector<int>{1124, 1224, 1036}));
        if (got.size() == 3) {
            EXPECT_EQ(got[0].instantNs, 42);
            EXPECT_EQ(got[2], (BusMessage{1036, 0, -1, 0, "MIDI Mapper", ""}));
        }
        EXPECT_TRUE(bus->receive().empty());
    }
}

TEST_F(InstanceBus, ALoneCopyReachesItself) {
    auto a = join(kKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->broadcast({}), 1);
    EXPECT_EQ(numbersOf(a->receive()), std::vector<int>{0});
}

// The sender always comes first, so a copy hears its own broadcast however many run.
TEST_F(InstanceBus, ABroadcastReachesAtMostAHundredCopies) {
    std::vector<std::unique_ptr<InstanceBusSocket>> copies;
    for (int i = 0; i < InstanceBusSocket::kMaxCopies + 1; ++i) {
        copies.push_back(join(kKey));
        ASSERT_TRUE(copies.back());
    }
    auto& last = *copies.back();
    EXPECT_EQ(last.broadcast({1124, 0, 0, 0, "", ""}), 100);
    EXPECT_EQ(numbersOf(last.receive()), std::vector<int>{1124});
    int reached = 0;
    for (auto& copy : copies) {
        reached += static_cast<int>(copy->receive().size());
    }
    EXPECT_EQ(reached, 99);
}

// A title in another encoding, one without the key, or none at all: the copy can send but is
// not reached.
TEST_F(InstanceBus, ACopyWhoseTitleLacksTheKeyIsNotReached) {
    auto a = join(kKey);
    auto latin1 = join(" -  +  \xF7  x");
    auto other = join("Thrumbleworx");
    std::string whyNot;
    auto untitled = InstanceBusSocket::open(folder_, &whyNot);
    ASSERT_TRUE(a && latin1 && other && untitled);

    EXPECT_EQ(a->broadcast({1124, 0, 0, 0, "", ""}), 1);
    EXPECT_EQ(latin1->broadcast({1224, 0, 0, 0, "", ""}), 1);
    EXPECT_EQ(untitled->broadcast({1624, 0, 0, 0, "", ""}), 1);
    EXPECT_EQ(numbersOf(a->receive()), (std::vector<int>{1124, 1224, 1624}));
    for (auto* bus : {latin1.get(), other.get(), untitled.get()}) {
        EXPECT_TRUE(bus->receive().empty());
    }

    // A title changed to one with the key is seen from then on.
    ASSERT_TRUE(other->publishTitle(kKey + " :   keys.ozk"));
    EXPECT_EQ(a->broadcast({}), 2);
    EXPECT_EQ(numbersOf(other->receive()), std::vector<int>{0});
}

TEST(DiscoveryKey, IsComparedAsCharacters) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {" -  +  \u00f7  x", true},
        {" -  +  \u00f7  x :   drums.ozk", true},
        {" -  +  \u00f7  x\xFF", true},  // what follows the key does not matter
        {" -  +  \xF7  x", false},       // the division sign in Windows-1252
        {" -  +  \xC3\xB7  ", false},    // ten characters
        {" -  +  ", false},
        {"", false},
        {"-  +  \u00f7  x", false},
        {" -  +  /  x", false},
        {" -  +  \u00f7  X", false},
    };
    for (const auto& [title, matches] : cases) {
        EXPECT_EQ(platform::titleHasDiscoveryKey(title), matches) << title;
    }
}

// A copy that dies without closing leaves its files; the kernel frees its lock, and the next
// broadcast removes them. Files that are not a copy's stay.
TEST_F(InstanceBus, ADeadCopysFilesAreRemovedByTheNextBroadcast) {
    const std::vector<std::string> unrelated = {"synth.lock", "relay-1.sock", "bus-12.lock",
                                                "bus-1-0123456789ABCDEF.lock", "notes.title"};
    for (const auto& name : unrelated) {
        touch(name);
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto dying = InstanceBusSocket::open(folder_, nullptr);
        if (dying && dying->publishTitle(kKey)) {
            const auto name = dying->name();
            (void)!write(pipeFds[1], name.data(), name.size());
        }
        _exit(0);  // no destructor: as if the copy had crashed
    }
    close(pipeFds[1]);
    char name[64] = {};
    const ssize_t got = read(pipeFds[0], name, sizeof name - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    const std::string dead = name;
    ASSERT_TRUE(files().contains(dead + ".lock"));
    ASSERT_TRUE(files().contains(dead + ".sock"));
    ASSERT_TRUE(files().contains(dead + ".title"));

    auto a = join(kKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->broadcast({}), 1);
    std::set<std::string> expected(unrelated.begin(), unrelated.end());
    for (const char* ending : {".lock", ".sock", ".title"}) {
        expected.insert(a->name() + ending);
    }
    EXPECT_EQ(files(), expected);

    // Closing removes the copy's own files and nothing else.
    a.reset();
    EXPECT_EQ(files(), std::set<std::string>(unrelated.begin(), unrelated.end()));
}

TEST_F(InstanceBus, AFolderThatCannotServeIsRefused) {
    struct Case {
        const char* what;
        fs::path folder;
    };
    const fs::path real = folder_ / "real";
    fs::create_directory(real);
    chmod(real.c_str(), 0700);
    fs::create_directory_symlink(real, folder_ / "link");
    fs::create_directory(folder_ / "open");
    chmod((folder_ / "open").c_str(), 0755);
    touch("file");
    // A socket's path has room for about a hundred bytes.
    const fs::path deep = folder_ / std::string(100, 'd');
    fs::create_directory(deep);
    chmod(deep.c_str(), 0700);
    std::vector<Case> cases = {
        {"missing", folder_ / "missing"}, {"a link to a private folder", folder_ / "link"},
        {"a file", folder_ / "file"},     {"others may enter", folder_ / "open"},
        {"too deep for a socket", deep},
    };
    if (geteuid() == 0) {
        fs::create_directory(folder_ / "theirs");
        chmod((folder_ / "theirs").c_str(), 0700);
        ASSERT_EQ(chown((folder_ / "theirs").c_str(), 65534, 65534), 0);
        cases.push_back({"another user's", folder_ / "theirs"});
    }
    for (const auto& c : cases) {
        std::string whyNot;
        EXPECT_EQ(InstanceBusSocket::open(c.folder, &whyNot), nullptr) << c.what;
        EXPECT_FALSE(whyNot.empty()) << c.what;
        EXPECT_EQ(whyNot.find('\n'), std::string::npos) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(real));
    EXPECT_TRUE(fs::is_empty(folder_ / "open"));
    EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(InstanceBus, AMessageThatCannotTravelIsNotSent) {
    auto a = join(kKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->broadcast({1324, 0, 0, 0, "", std::string(BusMessage::kMaxToken + 1, 't')}), -1);
    EXPECT_EQ(a->broadcast({1074, 0, 0, 0, "", ""}), -1);
    EXPECT_TRUE(a->receive().empty());
}

// Posting never waits: a copy that does not read misses messages once its queue is full, is
// still counted, and hears the next ones once it has read.
// A copy busy for a while (its queue holds only a few datagrams) gets everything later, in
// order, without the sender ever waiting; one that reads nothing for long keeps the newest.
TEST_F(InstanceBus, ABusyCopyGetsEveryMessageLaterAndInOrder) {
    struct Case {
        int sent;
        std::size_t kept;  // what the busy copy receives in the end
    };
    for (const Case c : {Case{200, 200}, Case{600, 0}}) {
        SCOPED_TRACE(c.sent);
        auto a = join(kKey);
        auto busy = join(kKey);
        ASSERT_TRUE(a && busy);
        for (int i = 0; i < c.sent; ++i) {
            ASSERT_EQ(a->broadcast({1424, i, 0, 0, "", ""}), 2);
            a->receive();
        }
        EXPECT_TRUE(a->hasPending());
        std::vector<BusMessage> got;
        for (int round = 0; round < 10'000 && a->hasPending(); ++round) {
            for (BusMessage& m : busy->receive()) {
                got.push_back(std::move(m));
            }
            a->resendPending();
        }
        for (BusMessage& m : busy->receive()) {
            got.push_back(std::move(m));
        }
        EXPECT_FALSE(a->hasPending());
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 1; i < got.size(); ++i) {
            ASSERT_LT(got[i - 1].first, got[i].first) << "out of order at " << i;
        }
        EXPECT_EQ(got.back().first, c.sent - 1);
        if (c.kept != 0) {
            EXPECT_EQ(got.size(), c.kept);
        } else {
            EXPECT_LT(got.size(), static_cast<std::size_t>(c.sent));
            EXPECT_GE(got.size(), InstanceBusSocket::kMaxPending);
        }
        // Whatever came later goes behind what waited.
        EXPECT_EQ(a->broadcast({1124, 0, 0, 0, "", ""}), 2);
        EXPECT_EQ(numbersOf(busy->receive()), std::vector<int>{1124});
    }
}

// What waits for a copy that has gone is dropped with it.
TEST_F(InstanceBus, WhatWaitsForACopyThatWentIsDropped) {
    auto a = join(kKey);
    auto gone = join(kKey);
    ASSERT_TRUE(a && gone);
    for (int i = 0; i < 50; ++i) {
        a->broadcast({1424, i, 0, 0, "", ""});
        a->receive();
    }
    ASSERT_TRUE(a->hasPending());
    gone.reset();
    a->resendPending();
    EXPECT_FALSE(a->hasPending());
}

// What any process of the user may throw at a copy: random bytes, and well-formed datagrams
// spoiled in a byte or two. Only what decodes arrives, and the copy goes on working.
TEST_F(InstanceBus, RandomDatagramsDeliverOnlyWhatDecodes) {
    auto a = join(kKey);
    ASSERT_TRUE(a);
    RawSender sender;
    ASSERT_TRUE(sender.connectTo(socketOf(*a)));
    const auto good = platform::encodeBusDatagram({1324, 1, 2, 3, "MIDI Mapper", "relay"});
    ASSERT_TRUE(good);

    std::mt19937_64 random(20240611);
    std::vector<BusMessage> expected;
    std::vector<BusMessage> delivered;
    std::vector<std::byte> bytes;
    constexpr int kDatagrams = 1'000'000;
    constexpr int kBatch = 8;  // below the kernel's smallest queue of datagrams
    for (int i = 0; i < kDatagrams; ++i) {
        if (i % 2 == 0) {
            bytes.resize(random() % (platform::kBusDatagramSize + 40));
            for (auto& b : bytes) {
                b = std::byte(random());
            }
        } else {
            bytes.assign(good->begin(), good->end());
            for (int flips = 1 + int(random() % 2); flips > 0; --flips) {
                bytes[random() % bytes.size()] = std::byte(random());
            }
        }
        if (auto decoded = platform::decodeBusDatagram(bytes)) {
            expected.push_back(*decoded);
        }
        ASSERT_TRUE(sender.send(bytes));
        if (i % kBatch == kBatch - 1) {
            for (auto& m : a->receive()) {
                delivered.push_back(std::move(m));
            }
        }
    }
    for (auto& m : a->receive()) {
        delivered.push_back(std::move(m));
    }
    EXPECT_EQ(delivered, expected);
    EXPECT_GT(expected.size(), 0u);  // the spoiled ones include harmless changes

    EXPECT_EQ(a->broadcast({1224, 0, 0, 0, "", ""}), 1);
    EXPECT_EQ(numbersOf(a->receive()), std::vector<int>{1224});
}

// The folder keeps other users out; should one get a datagram through all the same (root can),
// the kernel's word on who sent it decides.
TEST_F(InstanceBus, AnotherUsersDatagramIsDropped) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "sending as another user needs root";
    }
    auto a = join(kKey);
    ASSERT_TRUE(a);
    const auto ours = platform::encodeBusDatagram({1124, 1, 0, 0, "", ""});
    const auto theirs = platform::encodeBusDatagram({1224, 2, 0, 0, "", ""});
    ASSERT_TRUE(ours && theirs);
    const std::string target = socketOf(*a);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RawSender sender;
        // Connected while still root: nobody could not reach the private folder.
        const bool sent = sender.connectTo(target) && sender.send(*ours) && setgid(65534) == 0 &&
                          setuid(65534) == 0 && sender.send(*theirs);
        _exit(sent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(numbersOf(a->receive()), std::vector<int>{1124});
}

}  // namespace
