/*
 * Sends bus messages over the joined socket, or through the lone bus before joining or when
 * sending fails, and signals while messages wait unsent.
 */
#include "app/copies_bus.h"

bool CopiesBus::join(const std::string& folder, std::string* whyNot) {
    socket_ = platform::InstanceBusSocket::open(folder, whyNot);
    return socket_ != nullptr;
}

int CopiesBus::broadcast(const platform::BusMessage& message) {
    if (!socket_) {
        return lone_.broadcast(message);
    }
    const int copies = socket_->broadcast(message);
    if (socket_->hasPending() && pendingNotice_) {
        pendingNotice_();
    }
    return copies >= 0 ? copies : lone_.broadcast(message);
}
