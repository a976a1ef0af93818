/*
 * Answers the control records of one peer. The hello has to come first: it selects the root
 * directory and creates resolver_, without which a mount request is a protocol error. A request
 * that passes the checks goes to the resolver, which reports back through the handlers for
 * waiting, mounted and failed. A mounted entity is announced with its id, and a queued Completion
 * reports later that its state has gone out.
 */
#include "platform/Kel/AttrLog/Session.h"

#include "base/Time.h"
#include "base/UnixSocket.h"
#include "platform/Kel/AttrLog/Figures.h"
#include "platform/Kel/AttrLog/Layout.h"
#include "platform/Kel/AttrLog/Server.h"

namespace Kel::NboAttrLog {
namespace {

// These bound what a peer costs that keeps asking and never reads the answers.
constexpr std::size_t kMaxOpenRequests = 1 << 16;
constexpr std::size_t kMaxUnreadBytes = 16 << 20;

}  // namespace

Session::Session(Server& server, Dravo::FileDescriptor socket)
    : server_(server),
      peerName_(Dravo::concat("pid ", Dravo::peerPid(socket.get()))),
      connection_(allocate<Connection>(std::move(socket), Role::kServing,
                                       static_cast<Connection::Owner&>(*this))) {}

Session::~Session() { connection_->close(); }

void Session::handleControl(S32 id, In& in) {
  // A second hello falls through to the error, since resolver_ is set by then.
  if (id == kHello && !resolver_) return handleHello(in);
  if (id == kMountRequest && resolver_) return handleMountRequest(in);
  ProtocolException::throwException("unexpected control record ", id);
}

void Session::handleHello(In& in) {
  if (in.next<U32>() != kMagic || in.next<U32>() != kVersion) {
    ProtocolException::throwException("the peer speaks another protocol");
  }
  const Name sysname = in.nextString();
  const std::string_view name = in.nextString();
  in.finish();
  if (!name.empty()) peerName_ = printable(name);
  const Ptr<Dir> root = server_.systems_->entityRef<Dir>(sysname);
  if (!root) ProtocolException::throwException("no system named \"", sysname, "\" is served here");
  resolver_.emplace(root, static_cast<MountResolver::Listener&>(*this));
}

void Session::handleMountRequest(In& in) {
  // Braces evaluate their items from left to right, so the fields are read in the order of the
  // record. Parentheses would not promise that.
  const MountRequest request{in.next<U32>(), in.nextString(), in.nextString(), in.next<U8>()};
  in.finish();
  while (!completions_.empty() && !completions_.front().queued()) completions_.pop_front();
  // Counts the mounts that still wait in the resolver and the completions not yet dropped from the
  // list. At 65536 of these, or with more than 16 MiB unread, the whole connection ends and not
  // just this request.
  if (completions_.size() + resolver_->waitingCount() >= kMaxOpenRequests ||
      demuxer().out().pending().size() > kMaxUnreadBytes) {
    ProtocolException::throwException("too many mounts are open");
  }

  ++figures().remoteMounts.requests;
  if (request.path.size() > kMaxPathSize) return handleMountFailed(request, "the path is too long");
  const KelType* const type = typeNode(request.typeName);
  // Refuses a known type that cannot travel before any path is resolved. A type name that is not
  // known here passes on to the resolver.
  if (type && !Layout::of(*type).obstacle.empty()) {
    return handleMountFailed(request, Layout::of(*type).obstacle);
  }
  resolver_->resolve(request);
}

void Session::handleMountWaiting(const MountRequest& request) {
  demuxer().sendControl(kMountWaiting, request.id);
}

void Session::handleMounted(const MountRequest& request, Entity& entity) {
  if (!ifItTravels(&entity))
    return handleMountFailed(request, Layout::of(*entity.fwkType()).obstacle);

  std::optional<Introduction> introduction;
  if (!demuxer().adapter(entity)) introduction.emplace(demuxer(), entity);
  StreamAdapter& adapter = *demuxer().adapter(entity);
  // The mount's hold on the adapter, taken while the introduction is still in scope. A second
  // mount of the same entity finds the same id and adds no entry.
  mounted_[adapter.entityId()] = &adapter;
  if (request.options & MountRequest::kWrite) adapter.makeWritable();
  demuxer().sendControl(kMountBound, request.id, adapter.entityId());
  // The deque leaves its other elements in place when it grows or shrinks at an end, so a queued
  // completion keeps its address.
  demuxer().createFlowOut(completions_.emplace_back(*this, request));
}

void Session::handleMountFailed(const MountRequest& request, const std::string& reason) {
  demuxer().sendControl(kMountFailed, request.id, std::string_view(printable(reason)));
}

// The clock starts when the mount is bound, so the time reported leaves out any wait for the path
// to resolve.
Session::Completion::Completion(Session& owner, const MountRequest& mount)
    : session(owner), request(mount), start(Dravo::monotonicTime()) {}

FlowOut::Step Session::Completion::handleAttrFlowOut() {
  session.demuxer().sendControl(kMountComplete, request.id);
  figures().remoteMounts.completed(session.peerName_, Dravo::monotonicTime() - start, request.path);
  return Step::kDone;
}

void Session::handleWritten(Entity& entity) {
  if (server_.observer_) server_.observer_->handleWritten(*this, entity);
}

void Session::handleClosed(const std::string& fault) {
  if (!fault.empty()) report(Dravo::concat("closing the connection of ", peerName_, ": ", fault));
  // Destroys this session, so no member may be touched afterwards.
  server_.end(*this);
}

}  // namespace Kel::NboAttrLog
