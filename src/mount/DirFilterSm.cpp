#include "mount/DirFilterSm.h"

#include <algorithm>

#include "base/Assert.h"
#include "mount/Configured.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Agent::DirFilterStatus);
KEL_DEFINE_TYPE(Agent::DirFilterEntrySm);
KEL_DEFINE_TYPE(Agent::DirFilterEntryStatus);
KEL_DEFINE_TYPE(Agent::DirFilterConfig);
KEL_DEFINE_TYPE(Agent::DirFilterConfigEntry);
KEL_DEFINE_TYPE(Agent::DirFilterSm);

namespace Agent {
namespace {

constinit Kel::TraceHandle trace("DirFilterSm");

/// Holds a key among those in hand for as long as it lives.
class KeyInHand {
 public:
  KeyInHand(std::vector<Kel::String>& keys, const Kel::String& key) : keys_(keys) {
    keys_.push_back(key);
  }
  ~KeyInHand() { keys_.pop_back(); }
  KeyInHand(const KeyInHand&) = delete;
  KeyInHand& operator=(const KeyInHand&) = delete;

 private:
  std::vector<Kel::String>& keys_;
};

}  // namespace

DirFilterConfigEntry::DirFilterConfigEntry(Kel::String key, Kel::Ptr<Kel::Dir> dir,
                                           Kel::Name entityName, Kel::String entityType,
                                           bool deleteOnStandby)
    : key_(std::move(key)),
      dir_(std::move(dir)),
      entityName_(std::move(entityName)),
      entityType_(std::move(entityType)),
      deleteOnStandby_(deleteOnStandby) {}

DirFilterEntrySm::DirFilterEntrySm(Kel::String name, const Kel::Ptr<const Kel::Dir::Entry>& entry,
                                   Kel::Ptr<DirFilterEntryStatus> status)
    : name_(std::move(name)), status_(std::move(status)) {
  DRAVO_ASSERT(status_, "a directory filter's entry needs the pending set to report to");
  entryIs(entry);
  handleInitialized();
}

void DirFilterEntrySm::handleInitialized() {
  KEL_TRACE(trace, 0, "DirFilterEntrySm::handleInitialized");
  initializedIs(true);
  handleStatus();
}

void DirFilterEntrySm::handleStatus() {
  if (!initialized()) return;
  const Kel::Ptr<const Kel::Dir::Entry> watched = entry();
  if (!watched) {
    KEL_TRACE(trace, 0, "DirFilterEntrySm::handleStatus no entry ");
    status()->pendingDel(name());
    return;
  }
  KEL_TRACE(trace, 0, "DirFilterEntrySm::handleStatus status: ", watched->status());
  if (watched->status() == Kel::Dir::Entry::statusComplete) status()->pendingDel(name());
}

DirFilterSm::DirFilterSm(Kel::Ptr<DirFilterConfig> config, Kel::Ptr<DirFilterStatus> status,
                         bool doDelete, bool doCreate, bool isStandby)
    : config_(std::move(config)),
      status_(std::move(status)),
      doDelete_(doDelete),
      doCreate_(doCreate),
      isStandby_(isStandby) {
  DRAVO_ASSERT(config_, "a directory filter needs its configuration");
  DRAVO_ASSERT(status_, "a directory filter needs the status to set ready in");
  handleInitialized();
}

void DirFilterSm::handleInitialized() {
  KEL_TRACE(trace, 0, "DirFilterSm::handleInitialized");
  initPendingStatus();
  initializedIs(true);
  handleConfig();
  handlePending();
}

void DirFilterSm::initPendingStatus() {
  KEL_TRACE(trace, 0, "DirFilterSm::initPendingStatus");
  const auto pending = dirFilterEntryStatusFactory();
  entryStatusIs(pending);
  for (const DirFilterConfigEntry* entry : config()->config())
    pending->pendingIs(entry->key(), true);
}

void DirFilterSm::handleConfig() {
  KEL_TRACE(trace, 0, "DirFilterSm::handleConfig");
  // A key that a handler takes out of the configuration before its turn is not handled, and one
  // that it adds may be.
  for (const DirFilterConfigEntry* entry : config()->config()) handleConfig(entry->key());
}

void DirFilterSm::handleConfig(const Kel::String& key) {
  KEL_TRACE(trace, 0, "DirFilterSm::handleConfig key: ", key, " isStandby: ", isStandby());
  if (entrySm(key) || std::ranges::find(keysInHand_, key) != keysInHand_.end()) return;
  const Kel::Ptr<const DirFilterConfigEntry> configured = config()->config(key);
  if (!configured) return;
  if (doCreate()) requireKnownType("DirFilterSm", "key", key, configured->entityType());

  const Kel::Ptr<const DirFilterSm> alive = this;
  const KeyInHand inHand(keysInHand_, key);
  if (doDelete() && (!isStandby() || configured->deleteOnStandby())) entityDel(key);
  const Kel::Ptr<const Kel::Dir::Entry> created = doCreate() ? entityIs(key) : nullptr;
  entrySmIs(key, created, entryStatus());
}

void DirFilterSm::entityDel(const Kel::String& key) {
  KEL_TRACE(trace, 0, "DirFilterSm::entityDel key: ", key);
  const Kel::Ptr<const DirFilterConfigEntry> configured = config()->config(key);
  if (!configured) return;
  DRAVO_ASSERT(configured->dir(), "the directory of key ", key);
  configured->dir()->entryDel(configured->entityName());
}

Kel::Ptr<const Kel::Dir::Entry> DirFilterSm::entityIs(const Kel::String& key) {
  KEL_TRACE(trace, 0, "DirFilterSm::entityIs key: ", key);
  const Kel::Ptr<const DirFilterConfigEntry> configured = config()->config(key);
  if (!configured) return nullptr;
  const Kel::Ptr<Kel::Dir>& dir = configured->dir();
  DRAVO_ASSERT(dir, "the directory of key ", key);
  return dir->entryIs(configured->entityName(), configured->entityType());
}

void DirFilterSm::handlePending() {
  if (!initialized() || !entryStatus()) return;
  const U32 pending = entryStatus()->pending().size();
  KEL_TRACE(trace, 0, "DirFilterSm::handlePending pending: ", pending);
  if (pending == 0) status()->readyIs(true);
}

}  // namespace Agent
