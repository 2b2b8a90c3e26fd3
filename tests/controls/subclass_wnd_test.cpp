// The window hook chain: the order hooks see an event in, Default handing it on to the hooks
// attached before and to the window, detaching from anywhere in the chain, nested events, and
// the window's end.
#include "platform/gui/subclass_wnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::CSubclassWnd;

const auto pingType = static_cast<QEvent::Type>(QEvent::User + 101);
const auto echoType = static_cast<QEvent::Type>(QEvent::User + 102);

using Log = std::vector<std::string>;

// A window that writes down the test events its own handling gets.
class LoggingWindow : public QWidget {
public:
    explicit LoggingWindow(Log& log) : log_(log) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == pingType) {
            log_.push_back("window");
            return true;
        }
        if (e->type() == echoType) {
            log_.push_back("window echo");
            return true;
        }
        return QWidget::event(e);
    }

private:
    Log& log_;
};

// A hook that writes down the test events it sees, before and after handing them on; with
// passOn false it keeps them.
class LoggingHook : public CSubclassWnd {
public:
    LoggingHook(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    bool passOn = true;
    // Runs when the hook sees a ping, before it hands it on.
    std::function<void()> onPing;

protected:
    bool WindowProc(QEvent* e) override {
        if (e->type() != pingType) {
            return CSubclassWnd::WindowProc(e);
        }
        log_.push_back(name_);
        if (onPing) {
            onPing();
        }
        if (!passOn) {
            return true;
        }
        const bool handled = Default();
        log_.push_back(name_ + " after");
        return handled;
    }

private:
    std::string name_;
    Log& log_;
};

void Ping(QWidget& window) {
    QEvent ping(pingType);
    QCoreApplication::sendEvent(&window, &ping);
}

class HookChain : public ::testing::Test {
protected:
    LoggingHook& Hook(const std::string& name) {
        auto& slot = hooks[name];
        if (!slot) {
            slot = std::make_unique<LoggingHook>(name, log);
        }
        return *slot;
    }
    Log PingLog() {
        log.clear();
        Ping(*window);
        return log;
    }

    Log log;
    std::unique_ptr<LoggingWindow> window = std::make_unique<LoggingWindow>(log);
    std::map<std::string, std::unique_ptr<LoggingHook>> hooks;
};

TEST_F(HookChain, TheHookAttachedLastSeesTheEventFirstAndDefaultReachesTheWindowOnce) {
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    EXPECT_EQ(CSubclassWnd::ChainHead(window.get()), &Hook("b"));
    EXPECT_EQ(PingLog(), (Log{"b", "a", "window", "a after", "b after"}));
}

TEST_F(HookChain, AHookThatDoesNotPassTheEventOnKeepsItFromEverythingBehindIt) {
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    Hook("b").passOn = false;
    EXPECT_EQ(PingLog(), (Log{"b"}));
    Hook("b").passOn = true;
    Hook("a").passOn = false;
    EXPECT_EQ(PingLog(), (Log{"b", "a", "b after"}));
}

struct DetachCase {
    const char* name;
    std::vector<std::string> detached;
    Log expected;
};

void PrintTo(const DetachCase& c, std::ostream* os) {
    *os << c.name;
}

class DetachingHooks : public HookChain, public ::testing::WithParamInterface<DetachCase> {};

// Hooks a, b and c are attached in that order: c is the head, a the end of the chain.
TEST_P(DetachingHooks, TheOthersKeepTheirOrderAndTheLastOneLeavesTheWindowAsItWas) {
    for (const char* name : {"a", "b", "c"}) {
        Hook(name).HookWindow(window.get());
    }
    for (const std::string& name : GetParam().detached) {
        ASSERT_TRUE(Hook(name).HookWindow(nullptr));
        EXPECT_EQ(Hook(name).HookedWindow(), nullptr);
    }
    EXPECT_EQ(PingLog(), GetParam().expected);
    // Detached hooks can be attached again, in front.
    for (const std::string& name : GetParam().detached) {
        Hook(name).HookWindow(window.get());
    }
    EXPECT_EQ(CSubclassWnd::ChainHead(window.get()), &Hook(GetParam().detached.back()));
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, DetachingHooks,
    ::testing::Values(DetachCase{"head", {"c"}, {"b", "a", "window", "a after", "b after"}},
                      DetachCase{"middle", {"b"}, {"c", "a", "window", "a after", "c after"}},
                      DetachCase{"endOfChain", {"a"}, {"c", "b", "window", "b after", "c after"}},
                      DetachCase{"endThenHead", {"a", "c"}, {"b", "window", "b after"}},
                      // No hook left: the window alone gets the event, once.
                      DetachCase{"all", {"b", "a", "c"}, {"window"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HookChain, AllDetachedTheWindowHasNoChain) {
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    Hook("a").HookWindow(nullptr);
    Hook("b").HookWindow(nullptr);
    EXPECT_EQ(CSubclassWnd::ChainHead(window.get()), nullptr);
    // Detaching a detached hook changes nothing.
    EXPECT_TRUE(Hook("b").HookWindow(nullptr));
    EXPECT_EQ(PingLog(), (Log{"window"}));
}

TEST_F(HookChain, AHookDestroyedWhileAttachedLeavesTheChain) {
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    hooks.erase("b");
    EXPECT_EQ(PingLog(), (Log{"a", "window", "a after"}));
    hooks.erase("a");
    EXPECT_EQ(CSubclassWnd::ChainHead(window.get()), nullptr);
    EXPECT_EQ(PingLog(), (Log{"window"}));
}

TEST_F(HookChain, AHookMayDetachTheLastHookWhileItHandlesAnEvent) {
    Hook("a").HookWindow(window.get());
    Hook("a").onPing = [this] { Hook("a").HookWindow(nullptr); };
    // Detached before handing the ping on: the chain it left no longer reaches the window.
    EXPECT_EQ(PingLog(), (Log{"a", "a after"}));
    EXPECT_EQ(CSubclassWnd::ChainHead(window.get()), nullptr);
    EXPECT_EQ(PingLog(), (Log{"window"}));
}

TEST_F(HookChain, MovingAHookToAnotherWindowTakesItOutOfTheFirstChain) {
    Log otherLog;
    LoggingWindow other(otherLog);
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    Hook("b").HookWindow(&other);
    EXPECT_EQ(PingLog(), (Log{"a", "window", "a after"}));
    EXPECT_EQ(Hook("b").HookedWindow(), &other);
    EXPECT_EQ(CSubclassWnd::ChainHead(&other), &Hook("b"));
}

TEST_F(HookChain, ANestedEventHasItsOwnCurrentRecordAndTheOuterOneComesBack) {
    EXPECT_EQ(CSubclassWnd::Current().event, nullptr) << "outside any hooked event";
    Log otherLog;
    LoggingWindow other(otherLog);
    LoggingHook& outer = Hook("outer");
    outer.HookWindow(window.get());
    LoggingHook inner("inner", otherLog);
    inner.HookWindow(&other);

    QEvent* seenByInner = nullptr;
    QWidget* innerWindow = nullptr;
    inner.onPing = [&] {
        seenByInner = CSubclassWnd::Current().event;
        innerWindow = CSubclassWnd::Current().window;
    };
    QEvent* outerBefore = nullptr;
    QEvent* outerAfter = nullptr;
    // The outer hook sends a ping to the other window, and one more to its own window through
    // the chain, before it hands its own event on: each sees only its own record.
    bool sentOwn = false;
    outer.onPing = [&] {
        if (sentOwn) {
            return;
        }
        sentOwn = true;
        outerBefore = CSubclassWnd::Current().event;
        Ping(other);
        QEvent echo(echoType);
        QCoreApplication::sendEvent(window.get(), &echo);
        outerAfter = CSubclassWnd::Current().event;
    };

    QEvent ping(pingType);
    log.clear();
    QCoreApplication::sendEvent(window.get(), &ping);
    EXPECT_EQ(outerBefore, &ping);
    EXPECT_EQ(outerAfter, &ping);
    ASSERT_NE(seenByInner, nullptr);
    EXPECT_NE(seenByInner, &ping);
    EXPECT_EQ(innerWindow, &other);
    EXPECT_EQ(otherLog, (Log{"inner", "window", "inner after"}));
    // The echo went through the chain to the window; Default afterwards still handed on the ping.
    EXPECT_EQ(log, (Log{"outer", "window echo", "window", "outer after"}));
    EXPECT_EQ(CSubclassWnd::Current().event, nullptr);
}

TEST_F(HookChain, DestroyingTheWindowDetachesEveryHook) {
    Hook("a").HookWindow(window.get());
    Hook("b").HookWindow(window.get());
    const QWidget* gone = window.get();
    window.reset();
    EXPECT_EQ(CSubclassWnd::ChainHead(gone), nullptr);
    EXPECT_EQ(Hook("a").HookedWindow(), nullptr);
    EXPECT_EQ(Hook("b").HookedWindow(), nullptr);
    // The hooks outlive their window; destroying them afterwards touches nothing of it.
    hooks.clear();
}

TEST_F(HookChain, DefaultOutsideTheHookedWindowsEventDoesNothing) {
    // A hook that hands on an event of another window would feed it to the wrong chain.
    class Probe : public CSubclassWnd {
    public:
        bool CallDefault() { return Default(); }
    } probe;
    probe.HookWindow(window.get());
    EXPECT_FALSE(probe.CallDefault()) << "no event at all";
    Log otherLog;
    LoggingWindow other(otherLog);
    LoggingHook hook("other", otherLog);
    hook.HookWindow(&other);
    bool result = true;
    hook.onPing = [&] { result = probe.CallDefault(); };
    log.clear();
    Ping(other);
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.empty()) << "the probe's window got nothing";
}

}  // namespace
