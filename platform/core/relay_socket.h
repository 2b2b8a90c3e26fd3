#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/relay_record.h"

// The sockets of a relay (relay_record.h): a Unix sequenced-packet socket named
// "relay-<pid>-<16 hex digits>.sock" in the per-user runtime folder, listening for the other
// copies of the same user. That name is the relay's token: other copies learn it from a message
// between copies, so a token is checked before use and only ever names a socket in our own
// private folder. Every peer is checked by the kernel's word on its user; another user's is
// dropped. All sockets here are non-blocking and closed on exec.
namespace platform {

// Whether `token` has the form of a relay's name (which keeps "/", ".." and anything long out).
bool isRelayToken(std::string_view token);

// How many bytes of records a borrower's socket may have on their way before a send counts as
// dropped (asked of the kernel, which may grant less; see relaySendBufferBytes).
inline constexpr int kRelaySendBufferBytes = 4 << 20;

// A new relay socket in the private folder `folder`, listening; -1 when it cannot be made.
// The relay sockets of copies that died are removed first. `token` receives the socket's name.
int listenRelaySocket(const std::string& folder, std::string& token);

// Takes the next peer waiting on a listening relay socket. A peer of another user is closed at
// once and the next one taken. -1 when none waits.
int acceptRelayPeer(int listenFd);

// Connects to the relay `token` names in `folder` and waits up to `timeoutMs` for its hello.
// -1 when the token or the folder is not sound, no relay of this user listens there, or none
// says hello in time; otherwise the connection, and the lender's delay in `latencyNs`.
int connectRelay(const std::string& folder, std::string_view token, std::int64_t& latencyNs,
                 int timeoutMs);

// One record, without waiting: false when the socket is full or the peer has gone. Never
// allocates, so a real-time thread may call it.
bool sendRelayRecord(int fd, const RelayRecord& record);

enum class RelayRead {
    Record,   // one record arrived (`record` is empty if it had the wrong size)
    Nothing,  // none waits
    Closed,   // the peer has hung up
};
RelayRead readRelayRecord(int fd, std::optional<RelayRecord>& record);

// The send buffer the kernel granted a socket, in bytes.
int relaySendBufferBytes(int fd);

}  // namespace platform
