#include "platform/Kel/AttrLog/MountResolver.h"

#include "platform/Kel/AttrLog/Protocol.h"

namespace Kel::NboAttrLog {

std::vector<Name> splitPath(std::string_view path) {
  std::vector<Name> names;
  while (!path.empty()) {
    const std::string_view name = Dravo::takeItem(path, "/");
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

Ptr<Entity> entityAt(Ptr<Entity> start, std::span<const Name> names) {
  for (const Name& name : names) {
    const Ptr<Dir> dir = dynamicCast<Dir>(start);
    start = dir ? dir->entityRef(name) : nullptr;
  }
  return start;
}

/// Tries a request again when one entry of one directory changes.
class MountResolver::Step final : public Dir::NotifieeConst {
 public:
  Step(MountResolver& resolver, const MountRequest& request, const Ptr<Dir>& dir, const Name& name)
      : resolver_(resolver), request_(request), name_(name) {
    notifierIs(dir);
    isRegisteredNotifieeIs(true);
  }

 private:
  void onEntry(const Name& name) override {
    // With a copy, because the retry destroys this step.
    if (name == name_) resolver_.resolve(MountRequest(request_), true);
  }

  MountResolver& resolver_;
  const MountRequest request_;
  const Name name_;
};

MountResolver::MountResolver(Ptr<Dir> root, Listener& listener)
    : root_(std::move(root)), listener_(listener) {}

MountResolver::~MountResolver() = default;

void MountResolver::resolve(const MountRequest& request) { resolve(request, false); }

void MountResolver::resolve(const MountRequest& request, bool isRetry) {
  waiting_.erase(request.id);
  const auto fail = [&](const auto&... text) {
    listener_.handleMountFailed(request, Dravo::concat(text...));
  };
  const std::vector<Name> names = splitPath(request.path);
  const KelType* const type = typeNode(request.typeName);
  if (!type) return fail("unknown type ", request.typeName);
  if (names.size() >= kMaxDepth) return fail("the path is too deep");

  std::vector<Ptr<Dir>> dirs;  // Each holds, or lacks, the name of the same index.
  Ptr<Entity> entity = root_;
  while (entity && dirs.size() < names.size()) {
    dirs.push_back(dynamicCast<Dir>(entity));
    if (!dirs.back()) return fail(entity->fullName(), " is not a directory");
    entity = dirs.back()->entityRef(names[dirs.size() - 1]);
  }

  if (entity && entity->fwkType()->isA(*type)) return listener_.handleMounted(request, *entity);
  if (entity) return fail("the entity is a ", entity->fwkType()->name, ", not a ", type->name);
  if (request.options & MountRequest::kCreate) {
    if (!type->newEntityForDir) return fail("a ", type->name, " cannot be a directory's entry");
    return create(request, dirs.back(), std::span(names).subspan(dirs.size() - 1));
  }
  if (!(request.options & MountRequest::kWait)) return fail("no such entity");

  for (std::size_t i = 0; i < dirs.size(); ++i) {
    waiting_[request.id].push_back(std::make_unique<Step>(*this, request, dirs[i], names[i]));
  }
  if (!isRetry) listener_.handleMountWaiting(request);
}

void MountResolver::create(const MountRequest& request, Ptr<Dir> dir, std::span<const Name> names) {
  for (const Name& name : names.first(names.size() - 1)) dir = dir->subdirIs(name);
  listener_.handleMounted(request, *dir->entryIs(names.back(), request.typeName)->ptr());
}

}  // namespace Kel::NboAttrLog
