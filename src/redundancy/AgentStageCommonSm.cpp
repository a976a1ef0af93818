#include "redundancy/AgentStageCommonSm.h"

#include "base/Assert.h"
#include "platform/Kel/Define.h"
#include "runtime/Exception.h"

KEL_DEFINE_TYPE(Vantrel::StagesSm::KelCompletionStatus);
KEL_DEFINE_TYPE(Vantrel::StagesSm::KelInstStatus);
KEL_DEFINE_TYPE(Vantrel::StagesSm::KelProgress);
KEL_DEFINE_TYPE(Vantrel::StagesSm);
KEL_DEFINE_TYPE(Vantrel::NotifyStage);
KEL_DEFINE_TYPE(Vantrel::StagesHelperBase);

#define STAGE_TRACE(...) KEL_TRACE(::Vantrel::stageTrace, 0, __VA_ARGS__)

namespace Vantrel {

// The stage machine.

StagesSm::StagesSm(const Kel::Ptr<const Stage::Status>& stageStatus,
                   const Kel::Ptr<const Stage::CompletionStatusDir>& completionStatusDir,
                   const Kel::Ptr<const Stage::ProgressDir>& progressDir, StagesHelperBase* helper)
    : helper_(helper) {
  DRAVO_ASSERT(helper);
  // Binding for the first time looks at no entry.
  stageStatusIs(stageStatus);
  completionStatusDirIs(completionStatusDir);
  progressDirIs(progressDir);
  helper->machineLinked(this);
  try {
    syncCompletionStatus();
    syncInstStatus();
    syncProgress();
  } catch (...) {
    // A callback threw: no destructor will run, so nothing is to know of this machine any more.
    forEachReactor([](auto& reactor) { reactor.ownerDel(); });
    helper->machineUnlinked(this);
    throw;
  }
}

StagesSm::~StagesSm() {
  kelDoZombieReactors(true);
  forEachReactor([](auto& reactor) {
    reactor.ownerDel();
    reactor.hasNotificationActiveIs(false);
  });
  completionStatus_.reactors_.clear();
  instStatus_.reactors_.clear();
  progress_.reactors_.clear();
  if (helper_) helper_->machineUnlinked(this);
}

template <class Operation>
void StagesSm::forEachReactor(Operation operation) {
  // Copies: an operation may lead to a change of the reactors.
  for (const auto& [name, reactor] : std::map(completionStatus_.reactors_)) operation(*reactor);
  for (const auto& [name, reactor] : std::map(instStatus_.reactors_)) operation(*reactor);
  for (const auto& [name, reactor] : std::map(progress_.reactors_)) operation(*reactor);
}

void StagesSm::hasNotificationActiveIs(bool active) {
  if (active == hasNotificationActive()) return;
  Reactor::hasNotificationActiveIs(active);
  forEachReactor([active](auto& reactor) { reactor.hasNotificationActiveIs(active); });
}

void StagesSm::kelDoZombieReactors(bool zombie) {
  if (zombie == kelMarkedForDeletion()) return;
  forEachReactor([zombie](auto& reactor) { reactor.kelDoZombieReactors(zombie); });
  Reactor::kelDoZombieReactors(zombie);
}

template <class R, class Entry>
void StagesSm::reactorIs(Reactors<R>& reactors, const Kel::Ptr<const Entry>& entry) {
  if (!entry) Kel::throwRangeException("a stage machine's reactor needs an entry");
  // A new reactor's first callbacks may lead the helper to let go of this machine.
  const Kel::Ptr<StagesSm> alive = this;
  const Kel::Name name = entry->name();
  if (R* const held = reactors[name]) {
    held->entryIs(entry);
  } else {
    const Kel::Ptr<R> created = Kel::allocate<R>(entry, this);
    // The reactor's first callbacks may have led here for the same name.
    if (!reactors[name]) reactors.reactors_.emplace(name, created);
  }
  if (R* const held = reactors[name]) held->kelDoZombieReactors(kelMarkedForDeletion());
}

template <class R>
auto StagesSm::reactorDel(Reactors<R>& reactors, const Kel::Name& name) {
  const auto found = reactors.reactors_.find(name);
  if (found == reactors.reactors_.end()) return decltype(found->second->entry())();
  const Kel::Ptr<R> removed = found->second;
  reactors.reactors_.erase(found);
  removed->kelDoZombieReactors(true);
  removed->ownerDel();
  removed->hasNotificationActiveIs(false);
  return removed->entry();
}

template <class R, class Members>
void StagesSm::sync(Reactors<R>& reactors, const Members& entries) {
  const Kel::Ptr<StagesSm> alive = this;
  using Entry = std::remove_cvref_t<decltype(*std::declval<R&>().entry())>;
  std::vector<Kel::Ptr<const Entry>> present;
  for (const Entry* entry : entries) present.push_back(entry);
  for (const auto& entry : present) reactorIs(reactors, entry);
  for (const Kel::Name& name : reactors.names()) {
    if (!entries[name]) reactorDel(reactors, name);
  }
}

void StagesSm::completionStatusIs(const Kel::Ptr<const Stage::CompletionStatus>& entry) {
  reactorIs(completionStatus_, entry);
}
Kel::Ptr<const Stage::CompletionStatus> StagesSm::completionStatusDel(const Kel::Name& name) {
  return reactorDel(completionStatus_, name);
}
void StagesSm::completionStatusDelAll() {
  const Kel::Ptr<StagesSm> alive = this;
  for (const Kel::Name& name : completionStatus_.names()) completionStatusDel(name);
}

void StagesSm::instStatusIs(const Kel::Ptr<const Stage::InstanceStatus>& entry) {
  reactorIs(instStatus_, entry);
}
Kel::Ptr<const Stage::InstanceStatus> StagesSm::instStatusDel(const Kel::Name& name) {
  return reactorDel(instStatus_, name);
}
void StagesSm::instStatusDelAll() {
  const Kel::Ptr<StagesSm> alive = this;
  for (const Kel::Name& name : instStatus_.names()) instStatusDel(name);
}

void StagesSm::progressIs(const Kel::Ptr<const Stage::Progress>& entry) {
  reactorIs(progress_, entry);
}
Kel::Ptr<const Stage::Progress> StagesSm::progressDel(const Kel::Name& name) {
  return reactorDel(progress_, name);
}
void StagesSm::progressDelAll() {
  const Kel::Ptr<StagesSm> alive = this;
  for (const Kel::Name& name : progress_.names()) progressDel(name);
}

void StagesSm::handleCompletionStatus(const Kel::Name& name) {
  const auto directory = completionStatusDir();
  if (const Stage::CompletionStatus* entry = directory->status(name)) {
    completionStatusIs(entry);
  } else {
    completionStatusDel(name);
  }
}
void StagesSm::syncCompletionStatus() {
  if (const auto directory = completionStatusDir()) sync(completionStatus_, directory->status());
}

void StagesSm::handleInstStatus(const Kel::Name& name) {
  const auto status = stageStatus();
  if (const Stage::InstanceStatus* entry = status->instStatus(name)) {
    instStatusIs(entry);
  } else {
    instStatusDel(name);
  }
}
void StagesSm::syncInstStatus() {
  if (const auto status = stageStatus()) sync(instStatus_, status->instStatus());
}

void StagesSm::handleProgress(const Kel::Name& name) {
  const auto directory = progressDir();
  if (const Stage::Progress* entry = directory->progress(name)) {
    progressIs(entry);
  } else {
    progressDel(name);
  }
}
void StagesSm::syncProgress() {
  if (const auto directory = progressDir()) sync(progress_, directory->progress());
}

void StagesSm::kel_handleProgress(KelProgress* reactor) { reactor->handleProgressDelete(); }

// The reactors on the entries.

StagesHelperBase* StagesSm::EntryLink::ownerHelper() const {
  return owner_ ? owner_->helper() : nullptr;
}

StagesSm::KelCompletionStatus::KelCompletionStatus(
    const Kel::Ptr<const Stage::CompletionStatus>& entry, StagesSm* owner)
    : EntryLink(owner) {
  entryIs(entry);
}

void StagesSm::KelCompletionStatus::handleStageProgressionComplete() {
  STAGE_TRACE("void Vantrel::StagesSm::KelCompletionStatus::handleStageProgressionComplete()",
              " instanceName=", name());
  StagesHelperBase* const helper = ownerHelper();
  if (!helper) return;
  DRAVO_ASSERT(helper->completionStatusDirInitialized(),
               "a completion status changed, but the helper uses the instance statuses");
  helper->handleStageProgressionComplete(name());
}

StagesSm::KelInstStatus::KelInstStatus(const Kel::Ptr<const Stage::InstanceStatus>& entry,
                                       StagesSm* owner)
    : EntryLink(owner) {
  entryIs(entry);
}

void StagesSm::KelInstStatus::handleStageProgressionComplete() {
  STAGE_TRACE("void Vantrel::StagesSm::KelInstStatus::handleStageProgressionComplete()",
              " instanceName=", name());
  StagesHelperBase* const helper = ownerHelper();
  if (!helper) return;
  DRAVO_ASSERT(!helper->completionStatusDirInitialized(),
               "an instance status changed, but the helper uses the completion statuses");
  helper->handleStageProgressionComplete(name());
}

StagesSm::KelProgress::KelProgress(const Kel::Ptr<const Stage::Progress>& entry, StagesSm* owner)
    : EntryLink(owner) {
  entryIs(entry);
  handleInitialized();
}

void StagesSm::KelProgress::handleInitialized() {
  STAGE_TRACE("void Vantrel::StagesSm::KelProgress::handleInitialized()", " instanceName=", name());
  initializedIs(true);
  StagesHelperBase* const helper = ownerHelper();
  if (helper) helper->handleStageInstance(name());
  handleStage();
}

void StagesSm::KelProgress::handleStage() {
  STAGE_TRACE("void Vantrel::StagesSm::KelProgress::handleStage()");
  const auto watched = entry();
  if (!watched) return;
  // The helper may let go of the machine, and so of this reactor, in any of the calls.
  const Kel::Ptr<KelProgress> alive = this;
  std::vector<Kel::String> stages;
  for (auto at = watched->stage().begin(); at; ++at) stages.push_back(at->key);
  for (const Kel::String& stage : stages) handleStage(stage);
}

void StagesSm::KelProgress::handleStage(const Kel::String& stage) {
  STAGE_TRACE("void Vantrel::StagesSm::KelProgress::handleStage(Kel::String)", " stage=", stage,
              " instanceName=", name());
  StagesHelperBase* const helper = ownerHelper();
  if (helper) helper->doStage(name(), stage);
}

void StagesSm::KelProgress::handleProgressDelete() {
  STAGE_TRACE("void Vantrel::StagesSm::KelProgress::handleProgressDelete()",
              " instanceName=", name());
  StagesHelperBase* const helper = ownerHelper();
  if (helper) helper->handleStageInstance(name());
}

void StagesSm::KelProgress::kelDoZombieReactors(bool zombie) {
  if (zombie == kelMarkedForDeletion()) return;
  if (owner_) owner_->kel_handleProgress(this);
  Reactor::kelDoZombieReactors(zombie);
}

// The helper.

StagesHelperBase::StagesHelperBase(Kel::String stageClass,
                                   Kel::Ptr<const Stage::Status> stageStatus,
                                   Kel::Ptr<const Stage::ProgressDir> progressDir,
                                   Kel::Ptr<Stage::AgentConfig> agentConfig)
    : stageClass_(std::move(stageClass)),
      stageStatus_(std::move(stageStatus)),
      progressDir_(std::move(progressDir)),
      agentConfig_(std::move(agentConfig)) {}

StagesHelperBase::~StagesHelperBase() {
  // In this destructor the callbacks are the base's own: the machine's last reports remove the
  // marks of vanished instances, and reach neither an agent nor a Python object.
  stagesSmDel();
  for (StagesSm* const machine : std::exchange(machines_, {})) machine->helperLinkDel();
}

void StagesHelperBase::handleInitialized() {
  STAGE_TRACE("void Vantrel::StagesHelperBase::handleInitialized()");
  if (progressDir()) {
    if (const auto status = agentStatus()) {
      std::vector<Stage::AgentStatusKey> vanished;
      for (auto at = status->complete().begin(); at; ++at) {
        if (!stageInstancePresent(at->key.instanceName())) vanished.push_back(at->key);
      }
      for (const Stage::AgentStatusKey& key : vanished) status->completeDel(key);
    } else if (const auto config = agentConfig()) {
      for (Stage::EventConfig* event : config->eventConfig()) {
        std::vector<Kel::String> vanished;
        for (auto at = event->complete().begin(); at; ++at) {
          if (!stageInstancePresent(at->key)) vanished.push_back(at->key);
        }
        for (const Kel::String& instance : vanished) event->completeDel(instance);
      }
    } else {
      STAGE_TRACE("AgentConfig and AgentStatus are ",
                  "both NULL. Agent may be registering for a stage dynamically.");
    }
  }
  DRAVO_ASSERT(!stagesSm(), "handleInitialized() with a stage machine");
  initializedIs(true);
}

void StagesHelperBase::waitForStage(const Kel::String& stage) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::waitForStage(Kel::String)", " stage=", stage,
              " for all instances");
  doEnableStageNotify(stage, allStageInstance());
  handleWaitForStage(stage);
}

void StagesHelperBase::waitForStageInstance(const Kel::String& stage,
                                            const Kel::Name& instanceName) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::waitForStageInstance(Kel::String, Kel::Name)",
              " stage=", stage, " for instanceName=", instanceName);
  doEnableStageNotify(stage, instanceName);
  handleWaitForStage(stage);
}

void StagesHelperBase::doEnableStageNotify(const Kel::String& stage,
                                           const Kel::Name& instanceName) {
  notifyStageIs(stage)->enabledInstanceIs(instanceName, true);
}

bool StagesHelperBase::stageNotifyEnabled(const Kel::String& stage,
                                          const Kel::Name& instanceName) const {
  const NotifyStage* const record = notifyStage(stage);
  if (!record) return false;
  return record->enabledInstance(allStageInstance()) || record->enabledInstance(instanceName);
}

void StagesHelperBase::handleWaitForStage(const Kel::String& stage) {
  // The hooks that follow may let go of this helper.
  const Kel::Ptr<StagesHelperBase> alive = this;
  DRAVO_ASSERT(agentConfig() || agentStatus(), "neither agentConfig nor agentStatus is set");
  bool registered = agentConfig() && agentConfig()->eventConfig(stage);
  if (!registered && agentStatus()) {
    registered = agentStatus()->stageRequest(stage) != Stage::StageRequest();
  }
  if (!registered) return maybeDoStage(stage, true);
  // A hook that waits while the machine is being made finds the stage as it stands now; the
  // machine's first synchronisation delivers what it has not reached yet.
  if (stagesSm() || stagesSmUnderConstruction_) return maybeDoStage(stage, false);
  stagesSmIs();
}

void StagesHelperBase::maybeDoStage(const Kel::String& stage, bool force) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::maybeDoStage(Kel::String, bool)", " stage=", stage);
  const Kel::Ptr<StagesHelperBase> alive = this;
  const auto directory = progressDir();
  if (!directory) return;
  std::vector<Kel::Name> instances;
  for (const Stage::Progress* entry : directory->progress()) {
    if (force || entry->stage(stage)) instances.push_back(entry->name());
  }
  for (const Kel::Name& instance : instances) doStage(instance, stage);
}

Kel::Ptr<StagesSm> StagesHelperBase::stagesSmIs() {
  if (stagesSm()) return stagesSm();
  const Kel::Ptr<StagesHelperBase> alive = this;
  DRAVO_ASSERT(!stagesSmUnderConstruction_, "stagesSmIs() while the stage machine is being made");
  stagesSmUnderConstruction_ = true;
  struct Built {
    bool& flag;
    ~Built() { flag = false; }
  } built{stagesSmUnderConstruction_};
  const Kel::Ptr<StagesSm> machine =
      stagesSmIs(stageStatus(), completionStatusDir(), progressDir(), this);
  machine->hasNotificationActiveIs(true);
  return machine;
}

void StagesHelperBase::doStageComplete(const Kel::String& stage) {
  doStageCompleteForInstance(stage, defaultStageInstance());
}

void StagesHelperBase::doStageCompleteForInstance(const Kel::String& stage,
                                                  const Kel::Name& instanceName) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::doStageCompleteForInstance(Kel::String, Kel::Name)",
              " stage=", stage, " instanceName=", instanceName);
  DRAVO_ASSERT(agentConfig() || agentStatus(), "neither agentConfig nor agentStatus is set");
  Stage::EventConfig* const eventConfig =
      agentConfig() ? agentConfig()->eventConfig(stage) : nullptr;
  if (eventConfig) {
    DRAVO_ASSERT(!eventConfig->enableAutoComplete(), "stage ", stage, " completes by itself");
    const Stage::Progress* const progress =
        progressDir() ? progressDir()->progress(instanceName) : nullptr;
    if (progress) {
      STAGE_TRACE(" progress=", progress->name(), " stage=", stage);
      DRAVO_ASSERT(progress->stage(stage), "stage ", stage, " is not in progress for instance ",
                   instanceName);
    }
  }
  if (const auto status = agentStatus()) {
    const Stage::AgentStatusKey key(status->name(), stage, instanceName);
    STAGE_TRACE(" Marking AgentStatus complete for agent: ", status->name(), " stage: ", stage,
                " instance: ", instanceName);
    status->completeIs(key, true);
  } else if (eventConfig) {
    STAGE_TRACE(" event exists.");
    eventConfig->completeIs(instanceName, true);
  } else {
    STAGE_TRACE(" skipping, event doesn't exist.");
  }
}

void StagesHelperBase::waitForStageProgressionComplete() {
  STAGE_TRACE("void Vantrel::StagesHelperBase::waitForStageProgressionComplete()",
              " for all instances");
  notifyProgressionCompleteIs(allStageInstance(), true);
  const Kel::Ptr<StagesHelperBase> alive = this;
  std::vector<Kel::Name> complete;
  if (!completionStatusDirInitialized()) {
    STAGE_TRACE(" Executing deprecated path");
    DRAVO_ASSERT(!completionStatusDir());
    DRAVO_ASSERT(stageStatus());
    for (const Stage::InstanceStatus* status : stageStatus()->instStatus()) {
      if (status->complete()) complete.push_back(status->name());
    }
  } else {
    STAGE_TRACE(" Executing new path");
    DRAVO_ASSERT(completionStatusDir());
    for (const Stage::CompletionStatus* status : completionStatusDir()->status()) {
      if (status->complete()) complete.push_back(status->name());
    }
  }
  for (const Kel::Name& instance : complete) handleStageProgressionComplete(instance);
}

void StagesHelperBase::waitForStageProgressionCompleteInstance(const Kel::Name& instanceName) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::waitForStageProgressionCompleteInstance(Kel::Name)",
              " for instanceName=", instanceName);
  notifyProgressionCompleteIs(instanceName, true);
  bool complete;
  if (!completionStatusDirInitialized()) {
    STAGE_TRACE(" Executing deprecated path");
    DRAVO_ASSERT(!completionStatusDir());
    DRAVO_ASSERT(stageStatus());
    complete = stageProgressionCompleteForInstance(stageStatus(), instanceName);
  } else {
    STAGE_TRACE(" Executing new path");
    DRAVO_ASSERT(completionStatusDir());
    complete = stageProgressionCompletionStatusForInstance(completionStatusDir(), instanceName);
  }
  if (complete) handleStageProgressionComplete(instanceName);
}

void StagesHelperBase::setInstanceCompletionStatusDir(
    const Kel::Ptr<const Stage::CompletionStatusDir>& instComplStatusDir) {
  STAGE_TRACE(
      "void Vantrel::StagesHelperBase::setInstanceCompletionStatusDir(Stage::CompletionStatusDir)");
  DRAVO_ASSERT(instComplStatusDir);
  DRAVO_ASSERT(!completionStatusDir(), "the completion-status directory is set already");
  completionStatusDirIs(instComplStatusDir);
  completionStatusDirInitializedIs(true);
}

bool StagesHelperBase::stageInstancePresent(const Kel::Name& stageInstance) const {
  return progressDir() && progressDir()->progress(stageInstance);
}

bool StagesHelperBase::stageInProgress(const Kel::String& stage) const {
  return stageInProgressForInstance(stage, defaultStageInstance());
}

bool StagesHelperBase::stageInProgressForInstance(const Kel::String& stage,
                                                  const Kel::Name& instanceName) const {
  const Stage::Progress* const progress =
      progressDir() ? progressDir()->progress(instanceName) : nullptr;
  return progress && progress->stage(stage);
}

bool StagesHelperBase::stageProgressionComplete(const Kel::Ptr<const Stage::Status>& status) const {
  return stageProgressionCompleteForInstance(status, defaultStageInstance());
}

bool StagesHelperBase::stageProgressionCompleteForInstance(
    const Kel::Ptr<const Stage::Status>& status, const Kel::Name& instanceName) const {
  const Stage::InstanceStatus* const entry = status ? status->instStatus(instanceName) : nullptr;
  return entry && entry->complete();
}

bool StagesHelperBase::stageProgressionCompletionStatus(
    const Kel::Ptr<const Stage::CompletionStatusDir>& status) const {
  return stageProgressionCompletionStatusForInstance(status, defaultStageInstance());
}

bool StagesHelperBase::stageProgressionCompletionStatusForInstance(
    const Kel::Ptr<const Stage::CompletionStatusDir>& status, const Kel::Name& instanceName) const {
  const Stage::CompletionStatus* const entry = status ? status->status(instanceName) : nullptr;
  return entry && entry->complete();
}

void StagesHelperBase::handleStageInstance(const Kel::Name& instanceName) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::handleStageInstance(Kel::Name)",
              " instanceName=", instanceName);
  DRAVO_ASSERT(agentConfig() || agentStatus(), "neither agentConfig nor agentStatus is set");
  if (stageInstancePresent(instanceName)) return;
  if (const auto status = agentStatus()) {
    std::vector<Stage::AgentStatusKey> marks;
    for (auto at = status->complete().begin(); at; ++at) {
      if (at->key.instanceName() == instanceName) marks.push_back(at->key);
    }
    for (const Stage::AgentStatusKey& key : marks) status->completeDel(key);
  } else {
    for (Stage::EventConfig* event : agentConfig()->eventConfig()) event->completeDel(instanceName);
  }
}

void StagesHelperBase::doStage(const Kel::Name& instanceName, const Kel::String& stage) {
  STAGE_TRACE("void Vantrel::StagesHelperBase::doStage(Kel::Name, Kel::String)",
              " instanceName=", instanceName, " stage=", stage);
  throw Kel::InternalException(
      "StagesHelperBase::doStage, you must implement this function in the derived class");
}

void StagesHelperBase::handleStageProgressionComplete(const Kel::Name&) {
  throw Kel::InternalException(
      "StagesHelperBase::handleStageProgressionComplete, you must implement this function in the "
      "derived class");
}

}  // namespace Vantrel
