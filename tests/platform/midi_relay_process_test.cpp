// The relay across processes: a copy that dies however it dies, and processes of another user.
// Each child is forked before this process starts a thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/relay_record.h"
#include "platform/core/relay_socket.h"
#include "relay_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::kBuiltinSynthId;
using platform::kNoMidiOutHandle;
using platform::MidiOutHandle;
using relay_test::borrowers;
using relay_test::Heard;
using relay_test::lost;
using relay_test::Played;

constexpr uid_t kNobody = 65534;

// One line through a pipe, from a child to its parent or back.
class Pipe {
public:
    Pipe() {
        int fds[2] = {-1, -1};
        EXPECT_EQ(pipe(fds), 0);
        read_ = fds[0];
        write_ = fds[1];
    }
    ~Pipe() {
        ::close(read_);
        ::close(write_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void put(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(write_, text.data(), text.size()), ssize_t(text.size()));
    }
    // Empty when the other end has closed (its process died) before a whole line.
    std::string get() {
        std::string line;
        char c = 0;
        while (::read(read_, &c, 1) == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return {};
    }

private:
    int read_ = -1;
    int write_ = -1;
};

// A forked process running `body`, killed and reaped at the end of the test at the latest.
class Child {
public:
    explicit Child(const std::function<int()>& body) {
        pid_ = fork();
        if (pid_ == 0) {
            _exit(body());
        }
        EXPECT_GT(pid_, 0);
    }
    ~Child() {
        if (pid_ > 0) {
            kill();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }
    // The child's exit status, -1 if it did not exit by itself.
    int wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

int sleepUntilKilled() {
    for (;;) {
        pause();
    }
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename());
    }
    return names;
}

class RelayProcesses : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

    std::unique_ptr<platform::MidiPortTable> table(relay_test::SynthLog& log) {
        return relay_test::synthTable(log, platform::systemClock(), folder_.path());
    }

    relay_test::PrivateFolder folder_;
};

// A borrower killed mid-note: it is no longer counted, and its note does not sound on.
TEST_F(RelayProcesses, ABorrowerThatIsKilledIsNoLongerCounted) {
    Pipe toChild;
    Pipe fromChild;
    Child borrower([&] {
        const std::string token = toChild.get();
        relay_test::SynthLog log;
        auto output = table(log);
        const MidiOutHandle handle = output->borrow(token);
        output->send(handle, 0x643C92, 0);  // a note it never ends
        fromChild.put(handle != kNoMidiOutHandle ? "borrowed" : "refused");
        return sleepUntilKilled();
    });

    relay_test::SynthLog log;
    relay_test::HeardLog heard;
    auto lender = table(log);
    lender->setShareListener(&heard);
    const MidiOutHandle synth = lender->open(kBuiltinSynthId);
    toChild.put(lender->shareToken(synth));
    ASSERT_EQ(fromChild.get(), "borrowed");
    ASSERT_TRUE(heard.waitForLast(borrowers(synth, 1)));

    ASSERT_TRUE(log.waitForPlayed(1));

    borrower.kill();
    ASSERT_TRUE(heard.waitForLast(borrowers(synth, 0)));
    EXPECT_EQ(heard.heard(), (std::vector<Heard>{borrowers(synth, 1), borrowers(synth, 0)}));
    // Its note ends with it.
    const auto played = log.playedNow();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].packed, 0x643C92u);
    EXPECT_EQ(played[1].packed, 0x003C82u);
    lender.reset();
}

// A lender killed leaves its socket behind; the next relay made in the folder removes it.
TEST_F(RelayProcesses, ALenderThatIsKilledIsLostToItsBorrower) {
    Pipe fromChild;
    Child lenderProcess([&] {
        relay_test::SynthLog log;
        auto output = table(log);
        fromChild.put(output->shareToken(output->open(kBuiltinSynthId)));
        return sleepUntilKilled();
    });
    const std::string token = fromChild.get();
    ASSERT_TRUE(platform::isRelayToken(token)) << token;

    relay_test::SynthLog log;
    relay_test::HeardLog heard;
    auto output = table(log);
    output->setShareListener(&heard);
    const MidiOutHandle borrowed = output->borrow(token);
    ASSERT_NE(borrowed, kNoMidiOutHandle);
    output->send(borrowed, 0x643C90, 0);

    lenderProcess.kill();
    ASSERT_TRUE(heard.waitForLast(lost(borrowed)));
    EXPECT_TRUE(filesIn(folder_.path()).contains(token));

    const std::string own = output->shareToken(output->open(kBuiltinSynthId));
    EXPECT_EQ(filesIn(folder_.path()), std::set<std::string>{own});
    EXPECT_EQ(output->borrow(token), kNoMidiOutHandle);
    output.reset();
}

// Our folder keeps other users out; should one get in all the same (root can let it), the
// kernel's word on who connected decides. Root only: it takes another user to try.
TEST_F(RelayProcesses, AnotherUsersConnectionIsDropped) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "connecting as another user needs root";
    }
    relay_test::SynthLog log;
    relay_test::HeardLog heard;
    // The child is forked before the lender's table starts a thread; it waits for the path.
    Pipe toChild;
    Child stranger([&] {
        const std::string path = toChild.get();
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            return 3;
        }
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return 2;
        }
        platform::sendRelayRecord(fd, {0x643C90, 0});
        // The relay hangs up without a hello.
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 30'000) != 1) {
                return 4;
            }
            std::optional<platform::RelayRecord> record;
            const auto read = platform::readRelayRecord(fd, record);
            if (read == platform::RelayRead::Closed) {
                return 0;
            }
            if (read == platform::RelayRead::Record) {
                return 1;
            }
        }
    });

    auto lender = table(log);
    lender->setShareListener(&heard);
    const MidiOutHandle synth = lender->open(kBuiltinSynthId);
    const std::string token = lender->shareToken(synth);
    const std::string path = folder_.path() + "/" + token;
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    toChild.put(path);
    EXPECT_EQ(stranger.wait(), 0);
    ASSERT_EQ(chmod(folder_.path().c_str(), 0700), 0);

    // A borrower of our own after it: by the time its message plays, the stranger's
    // connection has been dealt with.
    relay_test::SynthLog borrowerLog;
    auto borrower = table(borrowerLog);
    const MidiOutHandle borrowed = borrower->borrow(token);
    ASSERT_NE(borrowed, kNoMidiOutHandle);
    borrower->send(borrowed, 0x7F7F99, 0);
    ASSERT_TRUE(log.waitForPlayed(1));
    ASSERT_EQ(log.playedNow().size(), 1u);
    EXPECT_EQ(log.playedNow()[0].packed, 0x7F7F99u);
    EXPECT_EQ(heard.heard(), std::vector<Heard>{borrowers(synth, 1)});
    borrower.reset();
    lender.reset();
}

// A relay's socket in our folder that a process of another user listens on (root made it and
// let go of its rights) is not borrowed from; the same relay of our own user is.
TEST_F(RelayProcesses, ARelayOfAnotherUserIsNotBorrowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    struct Case {
        const char* what;
        bool stranger;
        bool borrowed;
    };
    const std::vector<Case> cases = {{"our own user", false, true}, {"another user", true, false}};
    std::vector<std::pair<std::string, std::unique_ptr<Child>>> relays;
    for (const Case& c : cases) {
        Pipe fromChild;
        auto child = std::make_unique<Child>([&] {
            const std::string token =
                "relay-" + std::to_string(getpid()) + "-00000000000000aa.sock";
            const std::string path = folder_.path() + "/" + token;
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                return 2;
            }
            if (c.stranger && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                return 3;
            }
            if (listen(fd, 4) != 0) {
                return 4;
            }
            fromChild.put(token);
            for (;;) {
                const int peer = accept(fd, nullptr, nullptr);
                if (peer >= 0) {
                    platform::sendRelayRecord(peer, {platform::kRelayHello, 1'000'000});
                }
            }
        });
        const std::string token = fromChild.get();
        ASSERT_FALSE(token.empty()) << c.what;
        relays.emplace_back(token, std::move(child));
    }

    relay_test::SynthLog log;
    auto output = table(log);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const MidiOutHandle handle = output->borrow(relays[i].first);
        EXPECT_EQ(handle != kNoMidiOutHandle, cases[i].borrowed) << cases[i].what;
        if (handle != kNoMidiOutHandle) {
            EXPECT_EQ(output->latencyNs(handle), 1'000'000) << cases[i].what;
        }
    }
    output.reset();
}

}  // namespace
