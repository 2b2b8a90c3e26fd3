#pragma once

#include <cstdint>
#include <string>

#include "platform/core/bus_message.h"

// What the engine needs of the window around it. The panel fulfils it in the program; the
// command-line tool and the tests have plain ones.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Queues a message for the main window, which hands it back to CPlayEngine::handleMessage
    // on the window thread. The engine calls it on the window thread only: what the steps post
    // on their own thread waits in the engine until the window collects it
    // (CPlayEngine::deliverPosts).
    virtual void post(int message, std::intptr_t first, std::intptr_t second) = 0;

    // Window thread.
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setPlayingLight(int strip, bool on) = 0;
    virtual void setPlayingMeasure(int measure) = 0;  // -1: none
    virtual void setPlayButtonState(int state) = 0;
    virtual void showNote(const std::string& text) = 0;
    virtual bool isCtrlDown() = 0;
};

// A window that shows nothing and has no keys down, for benchmarks and tools; override what
// you need.
class SilentEngineHost : public EngineHost {
public:
    void post(int, std::intptr_t, std::intptr_t) override {}
    void setStatusText(const std::string&) override {}
    void setPlayingLight(int, bool) override {}
    void setPlayingMeasure(int) override {}
    void setPlayButtonState(int) override {}
    void showNote(const std::string&) override {}
    bool isCtrlDown() override { return false; }
};

// Messages to every running copy, this one included. What arrives goes to
// CPlayEngine::handleMessage on the receiving copy's window thread, in the order it was posted.
class InstanceBus {
public:
    virtual ~InstanceBus() = default;
    // Returns how many copies the message was posted to.
    virtual int broadcast(const platform::BusMessage& message) = 0;
    int broadcast(int message, std::intptr_t first, std::intptr_t second) {
        return broadcast(platform::busMessage(message, first, second));
    }
};

// While a copy knows of no other: a broadcast reaches this copy alone. What only another
// process needs (the device's name, a relay) stays behind.
class LoneInstanceBus final : public InstanceBus {
public:
    explicit LoneInstanceBus(EngineHost& host) : host_(host) {}
    using InstanceBus::broadcast;
    int broadcast(const platform::BusMessage& m) override {
        host_.post(m.message, static_cast<std::intptr_t>(m.first),
                   static_cast<std::intptr_t>(m.second));
        return 1;
    }

private:
    EngineHost& host_;
};
