#include "platform/Orvel/MountTable.h"

#include <algorithm>
#include <cstdlib>

#include "base/Assert.h"
#include "base/Time.h"
#include "platform/Kel/AttrLog/Figures.h"

namespace Orvel {

using namespace Kel::NboAttrLog;

MountTable::MountTable(EntityManager& manager)
    : manager_(manager), control_(Dravo::Platform::getCallbackControl(*this)) {}

MountTable::~MountTable() {
  if (connection_) connection_->close();
}

void MountTable::connect(Dravo::FileDescriptor socket, const Kel::String& peerName,
                         bool deferChanges) {
  DRAVO_ASSERT(!connection_, "an entity manager connects once");
  peerName_ = peerName;
  connection_ = Kel::allocate<Connection>(std::move(socket), Role::kMounting,
                                          static_cast<Connection::Owner&>(*this));
  connection_->demuxer().deferChangesIs(deferChanges);
  connection_->demuxer().sendControl(kHello, kMagic, kVersion, manager_.sysname().view(),
                                     manager_.agentName().view());
}

void MountTable::disconnect(const std::string& reason) {
  noConnection_ = reason;
  for (auto& entry : open_) {
    if (entry.second.state != Open::kEnded) handleMountFailed(entry.second.request, reason);
  }
}

void MountTable::handleClosed(const std::string& fault) {
  const std::string reason = Dravo::concat("lost the connection to the state database at ",
                                           peerName_, fault.empty() ? "" : ": ", fault);
  if (!blocking_ && !connectionLostHandler) {
    report(reason);
    std::exit(EXIT_FAILURE);
  }
  disconnect(reason);
  // Through a copy, because the handler may destroy the manager.
  if (const auto handler = connectionLostHandler) handler(reason);
}

void MountTable::request(const Mount& mount, bool wait, Completion completion) {
  const auto option = [&mount](char letter, U8 bit) {
    return mount.mode.pos(0, letter) == Kel::String::npos ? 0 : bit;
  };
  const auto options =
      static_cast<U8>(option('w', MountRequest::kWrite) | option('c', MountRequest::kCreate) |
                      (wait ? MountRequest::kWait : 0));
  const MountRequest request{nextId_++, mount.path, mount.typeName, options};
  open_.emplace(request.id, Open{request, std::move(completion), Dravo::monotonicTime()});
  ++figures().mounts.requests;

  if (holdsTheEntities()) return resolveLocally(request);
  if (!connection_ || !connection_->isOpen()) return handleMountFailed(request, noConnection_);
  connection_->demuxer().sendControl(kMountRequest, request.id, request.path.view(),
                                     request.typeName.view(), request.options);
}

void MountTable::resolveLocally(MountRequest request) {
  if (!resolver_) {
    resolver_.emplace(Kel::globalDir()->subdirIs(manager_.sysname()),
                      static_cast<MountResolver::Listener&>(*this));
  }
  // Nobody else would create it.
  if (!(request.options & MountRequest::kWait)) request.options |= MountRequest::kCreate;
  resolver_->resolve(request);
}

bool MountTable::mountNow(const Mount& mount, double seconds) {
  const U32 id = nextId_;
  request(mount, false, [](const Kel::Ptr<Kel::Entity>&) {});
  const Open& open = open_.at(id);
  const double deadline = open.start + seconds;
  blocking_ = true;
  for (double now = open.start; open.state != Open::kEnded && now < deadline;
       now = Dravo::monotonicTime()) {
    connection_->poll(deadline - now);
  }
  blocking_ = false;
  if (open.state != Open::kEnded) {
    connection_->close();
    disconnect(Dravo::concat("no answer from the state database at ", peerName_));
  }
  return open_.extract(id).mapped().entity != nullptr;
}

void MountTable::handleControl(S32 id, In& in) {
  const auto found = open_.find(in.next<U32>());
  if (found == open_.end() || found->second.state == Open::kEnded) {
    ProtocolException::throwException("an answer to no mount request");
  }
  Open& open = found->second;
  if (id == kMountWaiting) {
    handleMountWaiting(open.request);
  } else if (id == kMountBound) {
    bind(open, in.nextEntityId());
  } else if (id == kMountComplete && open.entity) {
    handleMounted(open.request, *open.entity);
  } else if (id == kMountComplete) {
    handleMountFailed(open.request, "the entity has been deleted");
  } else if (id == kMountFailed) {
    handleMountFailed(open.request, printable(in.nextString()));
  } else {
    ProtocolException::throwException("unexpected control record ", id);
  }
  in.finish();
}

void MountTable::bind(Open& open, EntityId id) {
  StreamAdapter* const adapter = connection_->demuxer().adapter(id);
  advance(open, Open::kBound);
  if (!adapter) return;  // This process has deleted the entity meanwhile.
  adapters_[id] = adapter;
  if (open.request.options & MountRequest::kWrite) adapter->makeWritable();
  open.entity = &adapter->entity();
}

void MountTable::advance(Open& open, Open::State state) {
  if (open.state == Open::kWaiting) open.start = Dravo::monotonicTime();
  open.state = state;
}

void MountTable::handleMountWaiting(const MountRequest& request) {
  advance(open_.at(request.id), Open::kWaiting);
}

void MountTable::handleMounted(const MountRequest& request, Kel::Entity& entity) {
  Open& open = open_.at(request.id);
  mounted_[splitPath(request.path)] = &entity;
  failed_.erase(request.path);
  end(open, &entity);
  figures().mounts.completed(peerName_, Dravo::monotonicTime() - open.start, request.path);
}

void MountTable::handleMountFailed(const MountRequest& request, const std::string& reason) {
  report(Dravo::concat("cannot mount ", request.path, ": ", reason));
  failed_[request.path] = reason;
  end(open_.at(request.id), nullptr);
}

void MountTable::end(Open& open, Kel::Entity* entity) {
  advance(open, Open::kEnded);
  open.entity = entity;
  post([this, id = open.request.id] {
    if (const auto ended = open_.extract(id)) ended.mapped().completion(ended.mapped().entity);
  });
}

void MountTable::post(std::function<void()> work) {
  posted_.push_back(std::move(work));
  control_->schedule();
}

void MountTable::callback() {
  const Kel::Ptr<EntityManager> alive = &manager_;
  for (std::size_t count = posted_.size(); count != 0 && !posted_.empty(); --count) {
    const std::function<void()> work = std::move(posted_.front());
    posted_.pop_front();
    if (!posted_.empty()) control_->schedule();  // In case the work throws.
    work();
  }
  if (posted_.empty()) control_->cancel();
}

Kel::Ptr<Kel::Entity> MountTable::entityAt(const Kel::String& path) const {
  const std::vector<Kel::Name> names = splitPath(path);
  if (holdsTheEntities()) {
    return Kel::NboAttrLog::entityAt(Kel::globalDir()->entityRef(manager_.sysname()), names);
  }
  for (std::vector<Kel::Name> above = names;; above.pop_back()) {
    if (const auto found = mounted_.find(above); found != mounted_.end()) {
      return Kel::NboAttrLog::entityAt(found->second, std::span(names).subspan(above.size()));
    }
    if (above.empty()) return nullptr;
  }
}

bool MountTable::isSettled() const {
  return std::all_of(open_.begin(), open_.end(),
                     [](const auto& entry) { return entry.second.state == Open::kWaiting; });
}

std::string MountTable::troubleText() const {
  std::string text;
  const auto add = [&text](const Kel::String& path, std::string_view trouble) {
    text += Dravo::concat(text.empty() ? "" : ", ", path, " (", trouble, ')');
  };
  for (const auto& [id, open] : open_) {
    if (open.state == Open::kRequested || open.state == Open::kBound)
      add(open.request.path, "delayed");
  }
  for (const auto& [path, reason] : failed_) add(path, reason);
  return text;
}

void MountTable::print() const {
  for (const auto& [names, entity] : mounted_) {
    std::string path;
    for (const Kel::Name& name : names) path += Dravo::concat('/', name);
    report(Dravo::concat("mounted: ", path, " (", entity->fwkType()->name, ')'));
  }
  for (const auto& [id, open] : open_) {
    if (open.state == Open::kWaiting) report(Dravo::concat("waiting for: ", open.request.path));
  }
  if (const std::string text = troubleText(); !text.empty()) report("not mounted: " + text);
}

}  // namespace Orvel
