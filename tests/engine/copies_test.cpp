// What one copy does with the messages of the others: sharing a device and starting together.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace {

platform::BusMessage about(int message, std::int64_t first, std::int64_t second, std::string device,
                           std::string token = {}) {
    platform::BusMessage m = platform::busMessage(message, first, second);
    m.device = std::move(device);
    m.token = std::move(token);
    return m;
}

// A copy whose built-in synth was busy when it started, as a second copy's is.
struct Borrower : SimulatedEngine {
    Borrower() {
        midi.setFailingDevices({-1});
        engine.releasePort();
        bus.messages.clear();
        engine.openPort();
    }
};

}  // namespace

TEST(Copies, AHolderOffersOnlyADeviceAnotherProcessCanReach) {
    struct Case {
        const char* what;
        bool onSynth;  // else on device 1, a device each copy opens for itself
        platform::BusMessage wanted;
        bool answers;
    };
    const Case cases[] = {
        {"the synth, asked for by id and name", true, about(MSG_PORT_WANTED, 0, -1, "MIDI Mapper"),
         true},
        {"another id", true, about(MSG_PORT_WANTED, 0, 1, "MIDI Mapper"), false},
        {"the same id, another device's name", true, about(MSG_PORT_WANTED, 0, -1, "Synth B"),
         false},
        {"a device nobody lends", false, about(MSG_PORT_WANTED, 0, 1, "Synth B"), false},
    };
    for (const Case& c : cases) {
        SimulatedEngine e;
        if (!c.onSynth) {
            e.engine.releasePort();
            e.engine.selectPort("Synth B");
        }
        e.bus.messages.clear();
        e.engine.handleMessage(c.wanted);
        if (!c.answers) {
            EXPECT_TRUE(e.bus.messages.empty()) << c.what;
            continue;
        }
        const MidiOutHandle handle = e.setup.midiOut.handle;
        ASSERT_EQ(e.bus.messages.size(), 2u) << c.what;
        EXPECT_EQ(e.bus.messages[0], about(MSG_SHARE_COUNT, 1, -1, "MIDI Mapper")) << c.what;
        EXPECT_EQ(e.bus.messages[1], about(MSG_PORT_HANDLE, static_cast<std::int64_t>(handle), -1,
                                           "MIDI Mapper", e.midi.shareToken(handle)))
            << c.what;
    }
}

TEST(Copies, ACopyWithoutAHandleBorrowsTheFirstOneOffered) {
    Borrower b;
    CMidiOut& out = b.setup.midiOut;
    ASSERT_EQ(out.handle, noMidiOutHandle);
    EXPECT_EQ(b.bus.messages, std::vector{about(MSG_PORT_WANTED, 0, -1, "MIDI Mapper")});
    b.bus.messages.clear();

    // Offers for another device, and from a lender gone meanwhile, leave it waiting.
    b.midi.setUnreachableTokens({"relay-gone"});
    b.engine.handleMessage(about(MSG_PORT_HANDLE, 5, -1, "Synth A", "relay-5"));
    b.engine.handleMessage(about(MSG_PORT_HANDLE, 6, -1, "MIDI Mapper", "relay-gone"));
    EXPECT_EQ(out.handle, noMidiOutHandle);

    b.engine.handleMessage(about(MSG_SHARE_COUNT, 2, -1, "MIDI Mapper"));
    b.engine.handleMessage(about(MSG_PORT_HANDLE, 7, -1, "MIDI Mapper", "relay-7"));
    const MidiOutHandle borrowed = out.handle;
    ASSERT_NE(borrowed, noMidiOutHandle);
    EXPECT_EQ(b.midi.borrowedToken(borrowed), "relay-7");
    EXPECT_EQ(out.shareCount, 3);
    EXPECT_EQ(b.setup.ownsPort, 0);
    EXPECT_EQ(b.bus.messages, std::vector{about(MSG_SHARE_COUNT, 3, -1, "MIDI Mapper")});

    // The second offer finds it served; a reopening everywhere leaves the lender's device be.
    const std::size_t closed = b.midi.closedHandles().size();
    b.engine.handleMessage(about(MSG_PORT_HANDLE, 8, -1, "MIDI Mapper", "relay-8"));
    b.engine.handleMessage(MSG_REOPEN_PORT, 0, 0);
    EXPECT_EQ(out.handle, borrowed);
    EXPECT_EQ(b.midi.closedHandles().size(), closed);

    // It passes on what it borrowed to a copy that asks.
    b.bus.messages.clear();
    b.engine.handleMessage(about(MSG_PORT_WANTED, 0, -1, "MIDI Mapper"));
    ASSERT_EQ(b.bus.messages.size(), 2u);
    EXPECT_EQ(b.bus.messages[1].token, "relay-7");
}

TEST(Copies, TheLenderTellsTheTrueCount) {
    SimulatedEngine e;
    CMidiOut& out = e.setup.midiOut;
    out.shareCount = 5;  // too high: a borrower ended without a word
    e.engine.borrowersChanged(out.handle, 1);
    EXPECT_EQ(out.shareCount, 2);
    EXPECT_EQ(e.bus.messages.back(), about(MSG_SHARE_COUNT, 2, -1, "MIDI Mapper"));

    // Left for another port, it still lends the synth to those who have it.
    const MidiOutHandle lent = out.handle;
    e.engine.releasePort();
    e.engine.selectPort("Synth A");
    e.engine.borrowersChanged(lent, 2);
    EXPECT_EQ(out.shareCount, 1);
    EXPECT_EQ(e.bus.messages.back(), about(MSG_SHARE_COUNT, 2, -1, "MIDI Mapper"));
}

TEST(Copies, ABorrowerWhoseLenderWentTakesTheDeviceOrAsksForIt) {
    for (const bool free : {true, false}) {
        Borrower b;
        CMidiOut& out = b.setup.midiOut;
        b.setup.midiOut.channel = 5;
        b.engine.handleMessage(about(MSG_PORT_HANDLE, 7, -1, "MIDI Mapper", "relay-7"));
        const MidiOutHandle borrowed = out.handle;
        b.bus.messages.clear();
        b.midi.clearMessages();

        b.engine.borrowedPortLost(borrowed + 100);  // not its handle: nothing happens
        EXPECT_EQ(out.handle, borrowed);

        if (free) {
            b.midi.setFailingDevices({});
        }
        b.engine.borrowedPortLost(borrowed);
        EXPECT_FALSE(b.midi.isOpen(borrowed)) << free;
        if (free) {
            // It holds the synth now and offers it to every copy still without one.
            ASSERT_NE(out.handle, noMidiOutHandle);
            EXPECT_EQ(out.shareCount, 1);
            EXPECT_EQ(b.setup.ownsPort, 1);
            EXPECT_EQ(b.bus.messages,
                      std::vector{about(MSG_PORT_HANDLE, static_cast<std::int64_t>(out.handle), -1,
                                        "MIDI Mapper", b.midi.shareToken(out.handle))});
            EXPECT_EQ(b.sent(), (std::vector<std::vector<int>>{{0xB4, 123, 0}}));
        } else {
            EXPECT_EQ(out.handle, noMidiOutHandle);
            EXPECT_EQ(b.bus.messages, std::vector{about(MSG_PORT_WANTED, 0, -1, "MIDI Mapper")});
        }
    }
}

TEST(Copies, AStartWithinAStepOfAnotherCopysStartKeepsItsTimeBase) {
    struct Case {
        const char* what;
        double msBefore;  // the other copy started this long before the message is handled
        bool together;
    };
    const Case cases[] = {
        {"a few milliseconds late", 3, true},
        {"most of a step late", 120, true},
        {"more than a step late", 130, false},
        {"an instant still to come", -20, false},
    };
    for (const Case& c : cases) {
        SimulatedEngine e;
        e.setup.tempoBpm = 120;  // a step every 125 ms
        e.clock.advanceMs(1000);
        const std::int64_t now = e.clock.monotonicNs();
        platform::BusMessage start = platform::busMessage(MSG_START, 0, 0);
        start.instantNs = now - std::llround(c.msBefore * 1e6);
        e.engine.handleMessage(start);
        ASSERT_TRUE(e.engine.isPlaying()) << c.what;
        // The first step goes out at once in every case, stamped with its due instant.
        const std::int64_t first = e.engine.lastStepStampNs();
        EXPECT_EQ(first == start.instantNs, c.together) << c.what;
        if (!c.together) {
            EXPECT_NEAR(static_cast<double>(first - now), 0.0, 1e6) << c.what;
        }
        // It starts the others with the instant it keeps.
        EXPECT_EQ(e.bus.messages.back().instantNs, first) << c.what;
        e.runSteps(1);
        EXPECT_NEAR(static_cast<double>(e.engine.lastStepStampNs() - first), 125e6, 1e6) << c.what;
    }
}
