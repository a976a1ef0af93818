// What a writer and its readers say on the kick socket. The changes themselves are in shared
// memory; the socket only tells a reader when to look, and the writer how far each reader has come.
//
// 1. A reader's first report registers it, and is acknowledged once. From then on the writer keeps
//    every change after the reader's last report, for as long as the connection lasts.
// 2. A reader that is behind gets one kick, and no further one until it reports again.
// 3. A report below the writer's sequence earns another kick, so no wake-up is lost.

#pragma once

#include <sys/socket.h>

#include <cerrno>

#include "base/Types.h"

namespace Mem::Kick {

/// Messages arrive whole or not at all.
inline constexpr int kSocketType = SOCK_SEQPACKET;

/// From the writer.
enum class Signal : char { acknowledge = 'A', kick = 'K' };

/// From a reader.
struct Report {
  /// Of the last change it has dealt with.
  U64 sequence;
  /// Padded with NULs.
  char name[16];
};
static_assert(sizeof(Report) == 24);

template <class Message>
bool send(int socket, const Message& message) {
  return ::send(socket, &message, sizeof message, MSG_NOSIGNAL) == sizeof message;
}

enum class Received { message, nothing, hangUp };

/// A packet of any other size counts as a hang-up.
template <class Message>
Received receive(int socket, Message& message) {
  const ssize_t length = ::recv(socket, &message, sizeof message, MSG_TRUNC);
  if (length == sizeof message) return Received::message;
  return length < 0 && (errno == EAGAIN || errno == EINTR) ? Received::nothing : Received::hangUp;
}

}  // namespace Mem::Kick
