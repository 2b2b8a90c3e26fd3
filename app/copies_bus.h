#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "platform/core/instance_bus.h"

// The main window's way to the other running copies: the socket in the per-user runtime
// folder once joined, and until then (or when the folder cannot be used) this copy alone.
class CopiesBus final : public InstanceBus {
public:
    explicit CopiesBus(EngineHost& host) : lone_(host) {}

    // Joins the copies whose files are in `folder`. False, with a one-line reason, when that
    // cannot be done: the copy then plays on its own.
    bool join(const std::string& folder, std::string* whyNot);
    // The socket to watch and read, null while alone.
    platform::InstanceBusSocket* socket() { return socket_.get(); }
    // Called after a broadcast that left messages waiting for a busy copy: the caller then
    // resends them now and then (InstanceBusSocket::resendPending) until none wait.
    void setPendingNotice(std::function<void()> notice) { pendingNotice_ = std::move(notice); }

    using InstanceBus::broadcast;
    // A message that cannot travel (a device name too long for a datagram, which no other copy
    // could match anyway) still reaches this copy.
    int broadcast(const platform::BusMessage& message) override;

private:
    LoneInstanceBus lone_;
    std::unique_ptr<platform::InstanceBusSocket> socket_;
    std::function<void()> pendingNotice_;
};
