/*
 * Connects a server to its clients through socket pairs inside one process. Since one thread plays
 * both sides, whoever waits for the other must run the event loop. A raw peer greets the server,
 * requests a mount and then collects whatever arrives, cutting the byte stream into records and
 * keeping an incomplete one for the next read.
 */
#include "platform/Kel/AttrLog/ServedTree.h"

#include <sys/socket.h>

#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/EventLoop.h"
#include "support/Loop.h"

namespace Kel::NboAttrLog {

void RawPeer::sendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A full buffer is no failure: the loop below runs the server, which makes room. After another
    // error the rest is dropped without a word.
    if (sent < 0 && errno != EAGAIN) return;
    if (sent > 0) bytes.remove_prefix(static_cast<std::size_t>(sent));
    runPending();
  }
}

void RawPeer::hello(std::string_view sysname) {
  send({EntityId::kConnection, kHello}, kMagic, kVersion, sysname, "raw");
}

void RawPeer::requestMount(std::string_view path, std::string_view type, U8 options) {
  send({EntityId::kConnection, kMountRequest}, U32{7}, path, type, options);
}

EntityId RawPeer::mount(std::string_view path, std::string_view type, U8 options) {
  requestMount(path, type, options);
  for (const Received& record : readAll()) {
    if (!record.is(EntityId::kConnection, kMountBound)) continue;
    In in = record.in();
    in.next<U32>();
    return in.nextEntityId();
  }
  ADD_FAILURE() << "cannot mount " << path;
  return EntityId::kNone;
}

void RawPeer::stopSending() { ::shutdown(socket_.get(), SHUT_WR); }

std::vector<Received> RawPeer::readSome() {
  eventLoop().runOnce(0);
  char bytes[4096];
  ssize_t count;
  while ((count = ::recv(socket_.get(), bytes, sizeof bytes, 0)) > 0) stream_.append(bytes, count);
  // The loop above ends with zero or a negative count, and errno has a meaning just for the
  // latter.
  hungUpOn_ = count == 0 || errno == ECONNRESET;

  std::vector<Received> records;
  std::string_view rest = std::string_view(stream_).substr(parsed_);
  constexpr std::size_t kOverhead = 23;
  while (std::optional<Record> record = takeRecord(rest)) {
    // With 100 bytes received, 40 parsed and 30 left over, the record took 30, of which 7 are
    // items. They are copied because the stream may move when it grows.
    const std::size_t size = stream_.size() - rest.size() - parsed_;
    records.push_back({record->context, std::string(record->items.nextBytes(size - kOverhead))});
    parsed_ += size;
  }
  return records;
}

std::vector<Received> RawPeer::readAll() {
  std::vector<Received> records;
  // The start value differs from any real size, so at least one round runs. A round without new
  // bytes ends the loop.
  for (std::size_t before = std::string::npos; before != stream_.size();) {
    before = stream_.size();
    runPending();
    for (Received& record : readSome()) records.push_back(std::move(record));
  }
  return records;
}

std::vector<std::string> RawPeer::readLines() {
  std::vector<std::string> lines;
  for (const auto& [context, items] : readAll()) {
    lines.push_back(Dravo::concat(context.entityId, ' ', context.attrId, '/', context.qualifier,
                                  ' ', Dravo::dumpHex(items.data(), items.size())));
  }
  return lines;
}

Dravo::FileDescriptor ServedTree::connect() {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  // The kernel raises this to its own minimum, which is still small enough to split larger
  // transfers.
  const int smallest = 1;
  for (const int end : ends) ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
  server_.serve(Dravo::FileDescriptor(ends[0]));
  return Dravo::FileDescriptor(ends[1]);
}

RawPeer ServedTree::rawPeer() {
  RawPeer peer(connect());
  peer.hello();
  return peer;
}

OrvelClient ServedTree::client() {
  // The descriptor must be in place before the client is constructed. Releasing it keeps the
  // temporary from closing it.
  externallySetSocket = connect().release();
  return OrvelClient("lab");
}

}  // namespace Kel::NboAttrLog
