#include "platform/Kel/AttrLog/Connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Time.h"
#include "runtime/Exception.h"

namespace Kel::NboAttrLog {
namespace {

constexpr std::size_t kReadSize = 64 << 10;
constexpr std::size_t kMaxPrintable = 400;

bool isTransient(int error) { return error == EAGAIN || error == EINTR; }

/// The open connections of the mounting role. Never destroyed, since connections may outlive the
/// static objects.
std::vector<Connection*>& mountingConnections() {
  static auto* const connections = new std::vector<Connection*>;
  return *connections;
}

}  // namespace

Connection::Connection(Dravo::FileDescriptor socket, Role role, Owner& owner)
    : owner_(&owner),
      socket_(std::move(socket)),
      watch_(Dravo::Platform::watchFd(socket_.get(), *this)),
      flush_(Dravo::Platform::getCallbackControl(*this)),
      demuxer_(role, [this] { handleOutput(); }) {
  if (demuxer_.role() == Role::kMounting) mountingConnections().push_back(this);
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (!std::exchange(owner_, nullptr)) return;
  std::erase(mountingConnections(), this);
  while (write() && demuxer_.hasFlowOuts()) demuxer_.serveFlowOuts();
  demuxer_.disableOutput();
  flush_->cancel();
  watch_.reset();
  socket_.reset();
}

void Connection::end(const std::string& fault) {
  Owner* const owner = owner_;
  if (!owner) return;
  close();
  owner->handleClosed(fault);
}

void Connection::refuse(std::string_view fault) {
  const std::string text = printable(fault);
  demuxer_.sendControl(kRefusal, std::string_view(text));
  end(text);
}

void Connection::handleOutput() {
  if (isOpen() && !socketFull_) flush_->schedule();
}

void Connection::flush() {
  demuxer_.serveFlowOuts();
  socketFull_ = !write();
  watch_->writeInterestIs(socketFull_);
  // One logful for each turn, so that a large copy does not keep the other peers waiting.
  if (!socketFull_ && demuxer_.hasFlowOuts()) {
    flush_->schedule();
  } else {
    flush_->cancel();
  }
}

bool Connection::write() {
  Out& out = demuxer_.out();
  const std::string_view bytes = out.pending();
  if (bytes.empty()) return true;
  const ssize_t sent =
      ::send(socket_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent >= 0) {
    out.consume(static_cast<std::size_t>(sent));
  } else if (!isTransient(errno)) {
    // The peer has gone, but its last changes may still be unread. The reading side closes.
    out.consume(bytes.size());
  }
  return out.pending().empty();
}

void Connection::readFdEvent(int) {
  const Ptr<Connection> alive = this;
  char bytes[kReadSize];
  const ssize_t count = ::recv(socket_.get(), bytes, sizeof bytes, MSG_DONTWAIT);
  if (count < 0 && isTransient(errno)) return;
  if (count < 0 && errno != ECONNRESET) return end(std::strerror(errno));
  inbound_.erase(0, std::exchange(dispatched_, 0));
  if (count > 0) {
    inbound_.append(bytes, static_cast<std::size_t>(count));
    return dispatchBuffered();
  }
  // The peer has hung up. Frames that a throwing handler has held up still take effect.
  dispatchBuffered();
  if (isOpen()) end(dispatched_ == inbound_.size() ? "" : "the last frame was cut off");
}

void Connection::callback() {
  const Ptr<Connection> alive = this;
  if (std::exchange(redispatch_, false)) dispatchBuffered();
  if (isOpen()) flush();
}

void Connection::dispatchBuffered() {
  const Ptr<Connection> alive = this;
  try {
    dispatchFrames();
  } catch (const ProtocolException& error) {
    refuse(error.what());
  } catch (const WriteUpdateFromReadOnlyProxyException& error) {
    refuse(error.what());
  } catch (...) {
    // The frames behind the one whose handler has thrown are not to wait for the peer's next bytes.
    if (isOpen()) {
      redispatch_ = true;
      flush_->schedule();
    }
    throw;
  }
}

void Connection::dispatchFrames() {
  while (isOpen()) {
    std::string_view stream = std::string_view(inbound_).substr(dispatched_);
    std::optional<Record> record = takeRecord(stream);
    if (!record) return;
    dispatched_ = inbound_.size() - stream.size();
    dispatch(*record);
  }
}

void Connection::dispatch(Record& record) {
  const S32 id = record.context.attrId;
  const bool isControl =
      record.context.entityId == EntityId::kConnection && id != kOrphan && id != kOrphanRelease;
  if (!isControl && !owner_->acceptsEntities()) {
    ProtocolException::throwException("a record for an entity came before the hello");
  }
  if (record.context.entityId != EntityId::kConnection) {
    const Ptr<Entity> written = demuxer_.handleRecord(record);
    if (written && isOpen()) owner_->handleWritten(*written);
    return;
  }
  switch (id) {
    case kOrphan:
      return demuxer_.handleOrphan(record.items);
    case kOrphanRelease:
      return demuxer_.handleOrphanRelease(record.items);
    case kRefusal:
      return end("refused by the peer: " + printable(record.items.nextString()));
    default:
      return owner_->handleControl(id, record.items);
  }
}

void Connection::poll(double seconds) {
  const Ptr<Connection> alive = this;
  flush();
  const bool hasOutput = socketFull_ || demuxer_.hasFlowOuts();
  pollfd interest{socket_.get(), static_cast<short>(hasOutput ? POLLIN | POLLOUT : POLLIN), 0};
  constexpr double kLongestWait = 60;
  const int milliseconds = static_cast<int>(std::ceil(std::fmin(seconds, kLongestWait) * 1000));
  if (::poll(&interest, 1, milliseconds) > 0) readFdEvent(socket_.get());
}

void Connection::sendQueuedBeforeEnd(double seconds) {
  const double deadline = Dravo::monotonicTime() + seconds;
  std::vector<pollfd> full;
  for (;;) {
    // Every connection is tried before anyone waits, so that a peer that does not read holds up
    // only its own connection.
    full.clear();
    for (Connection* const connection : mountingConnections()) {
      if (!connection->sendBeforeEnd()) full.push_back({connection->socket_.get(), POLLOUT, 0});
    }
    const double left = deadline - Dravo::monotonicTime();
    if (full.empty() || left <= 0) return;
    ::poll(full.data(), full.size(), static_cast<int>(std::ceil(left * 1000)));
  }
}

bool Connection::sendBeforeEnd() {
  try {
    while (write()) {
      if (!demuxer_.hasFlowOuts()) return true;
      demuxer_.serveFlowOuts();
    }
    return false;
  } catch (...) {
    // The process is ending anyway, on an exception that it could not handle: what the log holds
    // still goes.
    return write();
  }
}

std::string printable(std::string_view text) {
  std::string line(text.substr(0, kMaxPrintable));
  for (char& character : line) {
    if (character < ' ' || character > '~') character = '?';
  }
  return line;
}

void report(std::string_view text) {
  std::fputs(Dravo::concat(Dravo::timeStamp(), text, '\n').c_str(), stderr);
}

}  // namespace Kel::NboAttrLog
