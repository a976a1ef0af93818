// A server in the test's own process, and a peer of it that is spoken for record by record.

#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Kel/AttrLog/In.h"
#include "platform/Kel/AttrLog/MountResolver.h"
#include "platform/Kel/AttrLog/Out.h"
#include "platform/Kel/AttrLog/Server.h"
#include "support/Orvel.h"

namespace Kel::NboAttrLog {

struct Received {
  RecordContext context;
  std::string items;

  In in() const { return In(items); }
  bool is(EntityId entity, S32 attr) const {
    return context.entityId == entity && context.attrId == attr;
  }
};

/// Reads only when it is told to, so the server finds it stalled in between.
class RawPeer {
 public:
  explicit RawPeer(Dravo::FileDescriptor socket) : socket_(std::move(socket)) {}

  template <class... Items>
  void send(const RecordContext& context, const Items&... items) {
    Out out;
    out.record(context, items...);
    sendBytes(out.pending());
  }
  /// Lets the server read them.
  void sendBytes(std::string_view bytes);
  void hello(std::string_view sysname = "lab");
  void requestMount(std::string_view path, std::string_view type, U8 options);
  /// Discards what has been received up to the completion.
  EntityId mount(std::string_view path, std::string_view type, U8 options = MountRequest::kWrite);
  void stopSending();

  /// What the socket holds after one turn of the loop.
  std::vector<Received> readSome();
  /// Everything until the server has no more to say.
  std::vector<Received> readAll();
  /// The same as "entity attribute/qualifier items in hexadecimal".
  std::vector<std::string> readLines();

  const std::string& bytesReceived() const { return stream_; }
  bool hungUpOn() const { return hungUpOn_; }

 private:
  Dravo::FileDescriptor socket_;
  std::string stream_;
  std::size_t parsed_ = 0;
  bool hungUpOn_ = false;
};

class ServedTree : public testing::Test {
 protected:
  template <class T>
  Ptr<T> add(const Name& name) {
    return staticCast<T>(root_->entryIs(allocate<T>(name))->ptr());
  }

  /// The other end of a connection that the server has taken over. The buffers are tiny.
  Dravo::FileDescriptor connect();
  RawPeer rawPeer();
  OrvelClient client();

  const Ptr<Dir> systems_ = allocate<Dir>("");
  const Ptr<Dir> root_ = systems_->subdirIs("lab");
  Server server_{systems_};
};

}  // namespace Kel::NboAttrLog
