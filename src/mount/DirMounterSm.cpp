#include "mount/DirMounterSm.h"

#include "base/Assert.h"
#include "mount/Configured.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

KEL_DEFINE_TYPE(Agent::DirMounterConfigEntry);
KEL_DEFINE_TYPE(Agent::DirMounterSm);
KEL_DEFINE_TYPE(Agent::DirMounterEntrySm);
KEL_DEFINE_TYPE(Agent::DirMounterStatus);
KEL_DEFINE_TYPE(Agent::DirMounterConfig);
KEL_DEFINE_TYPE(Agent::DirMounterEntryStatus);

namespace Agent {
namespace {

constinit Kel::TraceHandle trace("DirMounterSm");

/// Read mode, in the state-database client's letters.
constexpr char kMountFlags[] = "r";

}  // namespace

DirMounterConfigEntry::DirMounterConfigEntry(Kel::String path, Kel::String entityType)
    : path_(std::move(path)), entityType_(std::move(entityType)) {}

DirMounterEntrySm::DirMounterEntrySm(Kel::String path, Kel::String entityType,
                                     Kel::Ptr<Orvel::EntityManager> entityManager,
                                     Kel::Ptr<const Kel::Clock> clock,
                                     Kel::Ptr<DirMounterEntryStatus> entryStatus,
                                     Kel::Ptr<DirMounterStatus> status)
    : DirMounter("", std::move(path), std::move(entityType), kMountFlags, std::move(entityManager),
                 std::move(clock)),
      entryStatus_(std::move(entryStatus)),
      status_(std::move(status)) {
  DRAVO_ASSERT(this->entityManager(),
               "a directory mounter's entry needs the entity manager to mount through");
  DRAVO_ASSERT(entryStatus_, "a directory mounter's entry needs the pending set to report to");
  DRAVO_ASSERT(status_, "a directory mounter's entry needs the status to record entities in");
}

void DirMounterEntrySm::handleComplete(const Kel::Ptr<Kel::Entity>& entity) {
  KEL_TRACE(trace, 0, "DirMounterEntry::handleComplete");
  // In this order, so that whoever `ready` wakes finds every entity.
  status()->entityPtrIs(path(), entity);
  entryStatus()->pendingDel(path());
}

DirMounterSm::DirMounterSm(Kel::Ptr<const DirMounterConfig> config,
                           Kel::Ptr<DirMounterStatus> status,
                           Kel::Ptr<Orvel::EntityManager> entityManager,
                           Kel::Ptr<const Kel::Clock> clock)
    : config_(std::move(config)),
      status_(std::move(status)),
      entityManager_(std::move(entityManager)),
      clock_(std::move(clock)) {
  DRAVO_ASSERT(config_, "a directory mounter needs its configuration");
  DRAVO_ASSERT(status_, "a directory mounter needs the status to record entities in");
  handleInitialized();
}

void DirMounterSm::handleInitialized() {
  KEL_TRACE(trace, 0, "DirMounterSm::handleInitialized");
  initPendingStatus();
  initializedIs(true);
  handleConfig();
  handlePending();
}

void DirMounterSm::initPendingStatus() {
  KEL_TRACE(trace, 0, "DirMounterSm::initPendingStatus");
  entryStatusIs(dirMounterEntryStatusFactory());
  const Kel::Ptr<DirMounterEntryStatus> pending = entryStatus();
  for (const DirMounterConfigEntry* entry : config()->config())
    pending->pendingIs(entry->path(), true);
}

void DirMounterSm::handleConfig() {
  KEL_TRACE(trace, 0, "DirMounterSm::handleConfig");
  for (const DirMounterConfigEntry* entry : config()->config()) handleConfig(entry->path());
}

void DirMounterSm::handleConfig(const Kel::String& path) {
  KEL_TRACE(trace, 0, "DirMounterSm::handleConfig path: ", path);
  if (const Kel::Ptr<const DirMounterConfigEntry> entry = config()->config(path)) {
    insertDirMounterEntry(entry);
  }
}

void DirMounterSm::insertDirMounterEntry(const Kel::Ptr<const DirMounterConfigEntry>& configEntry) {
  KEL_TRACE(trace, 0, "DirMounterSm::insertDirMounterEntry configEntry: ",
            static_cast<const void*>(configEntry.get()));
  DRAVO_ASSERT(configEntry);
  requireKnownType("DirMounterSm", "path", configEntry->path(), configEntry->entityType());
  entrySmIs(configEntry->path(), configEntry->entityType(), entityManager(), clock(), entryStatus(),
            status())
      ->start();
}

void DirMounterSm::handlePending() {
  if (!initialized() || !entryStatus()) return;
  const U32 pending = entryStatus()->pending().size();
  KEL_TRACE(trace, 0, "DirMounterSm::handlePending pending: ", pending);
  if (pending == 0) status()->readyIs(true);
}

}  // namespace Agent
