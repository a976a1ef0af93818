// An agent's side of one stage class: the helper through which it waits for stages, performs and
// completes them per instance, and hears of completed progressions; and the stage machine, the
// reactors through which the helper follows the stage framework's entities.
//
// The helper calls its three callbacks (doStage, handleStageInstance,
// handleStageProgressionComplete) from the operations that the agent calls and from the machine's
// reactors, always inside the event loop. Derived helpers pass them on to an agent or to a Python
// object.

#pragma once

#include <map>
#include <vector>

#include "platform/Kel/Kit.h"
#include "platform/Kel/Trace.h"
#include "platform/Stage/Stage.h"

namespace Vantrel {

inline constinit Kel::TraceHandle stageTrace("AgentStageCommonSm");

class StagesHelperBase;
class StagesSm;

#define VANTREL_STAGES_SM_KEL_COMPLETION_STATUS_ATTRS(ATTR)     \
  ATTR(Input, 130, const Stage::CompletionStatus, entry, Entry, \
       KEL_ON(Complete, handleStageProgressionComplete))        \
  ATTR(Function, 131, handleStageProgressionComplete)

#define VANTREL_STAGES_SM_KEL_INST_STATUS_ATTRS(ATTR)         \
  ATTR(Input, 130, const Stage::InstanceStatus, entry, Entry, \
       KEL_ON(Complete, handleStageProgressionComplete))      \
  ATTR(Function, 131, handleStageProgressionComplete)

#define VANTREL_STAGES_SM_KEL_PROGRESS_ATTRS(ATTR)       \
  ATTR(Input, 130, const Stage::Progress, entry, Entry,  \
       KEL_ON_KEY(Stage, handleStage) KEL_REPLAY(Never)) \
  ATTR(Value, 131, bool, initialized, Initialized)       \
  ATTR(Function, 132, handleInitialized)                 \
  ATTR(Function, 133, handleStage, void())               \
  ATTR(Function, 134, handleProgressDelete)

#define VANTREL_STAGES_SM_ATTRS(ATTR)                                                           \
  ATTR(Input, 130, const Stage::Status, stageStatus, StageStatus,                               \
       KEL_ON_KEY(InstStatus, handleInstStatus) KEL_ON(InstStatuskelImmediate, syncInstStatus)) \
  ATTR(Input, 131, const Stage::CompletionStatusDir, completionStatusDir, CompletionStatusDir,  \
       KEL_ON_KEY(Status, handleCompletionStatus)                                               \
           KEL_ON(StatuskelImmediate, syncCompletionStatus))                                    \
  ATTR(Input, 132, const Stage::ProgressDir, progressDir, ProgressDir,                          \
       KEL_ON_KEY(Progress, handleProgress) KEL_ON(ProgresskelImmediate, syncProgress))         \
  ATTR(Arg, 133, StagesHelperBase*, helper, Helper)                                             \
  ATTR(Collection, 134, Kel::Name, KelCompletionStatus, completionStatus, CompletionStatus)     \
  ATTR(Collection, 135, Kel::Name, KelInstStatus, instStatus, InstStatus)                       \
  ATTR(Collection, 136, Kel::Name, KelProgress, progress, Progress)

/// Follows the stage framework's entities of one stage class for a helper: one reactor per
/// directory, and one per entry of each, which come and go with the entries. A progress entry's
/// reactor tells the helper of its instance when it is made and when it goes, and of each change of
/// one of its stages; a completion entry's reactor tells it of each change of the flag.
///
/// The helper is not counted: it holds the machine, and clears the link when it ends.
class StagesSm : public Kel::Reactor {
 public:
  /// The reactors on the entries of one directory, by entry name, in the order of the names.
  template <class R>
  class Reactors {
   public:
    R* operator[](const Kel::Name& name) const {
      const auto found = reactors_.find(name);
      return found == reactors_.end() ? nullptr : found->second.get();
    }
    /// The names, so that a visit survives a handler that changes the reactors.
    std::vector<Kel::Name> names() const {
      std::vector<Kel::Name> names;
      for (const auto& [name, reactor] : reactors_) names.push_back(name);
      return names;
    }
    std::size_t size() const { return reactors_.size(); }

   private:
    friend class StagesSm;
    std::map<Kel::Name, Kel::Ptr<R>> reactors_;
  };

  /// What a reactor on an entry keeps of its machine: an uncounted link, cleared when the machine
  /// ends.
  class EntryLink {
   public:
    StagesSm* owner() const { return owner_; }
    void ownerDel() { owner_ = nullptr; }

   protected:
    explicit EntryLink(StagesSm* owner) : owner_(owner) {}
    /// The machine's helper, or null once either has ended.
    StagesHelperBase* ownerHelper() const;

    StagesSm* owner_;
  };

  class KelCompletionStatus : public Kel::Reactor, public EntryLink {
    KEL_REACTOR(KelCompletionStatus, VANTREL_STAGES_SM_KEL_COMPLETION_STATUS_ATTRS)
    KelCompletionStatus(const Kel::Ptr<const Stage::CompletionStatus>& entry, StagesSm* owner);

    /// The watched entry's name, or empty.
    Kel::Name name() const { return entry() ? entry()->name() : Kel::Name(); }
    void handleStageProgressionComplete();
  };

  class KelInstStatus : public Kel::Reactor, public EntryLink {
    KEL_REACTOR(KelInstStatus, VANTREL_STAGES_SM_KEL_INST_STATUS_ATTRS)
    KelInstStatus(const Kel::Ptr<const Stage::InstanceStatus>& entry, StagesSm* owner);

    Kel::Name name() const { return entry() ? entry()->name() : Kel::Name(); }
    void handleStageProgressionComplete();
  };

  class KelProgress : public Kel::Reactor, public EntryLink {
    KEL_REACTOR(KelProgress, VANTREL_STAGES_SM_KEL_PROGRESS_ATTRS)
    /// Tells the helper of the instance and of each of its stages.
    KelProgress(const Kel::Ptr<const Stage::Progress>& entry, StagesSm* owner);
    /// One that ends unmarked reports its instance as well.
    ~KelProgress() override { kelDoZombieReactors(true); }

    Kel::Name name() const { return entry() ? entry()->name() : Kel::Name(); }
    void handleInitialized();
    void handleStage();
    void handleStage(const Kel::String& stage);
    void handleProgressDelete();
    /// Reports the instance to the helper on every change of the mark.
    void kelDoZombieReactors(bool zombie) override;
  };

  KEL_REACTOR(StagesSm, VANTREL_STAGES_SM_ATTRS)
  KEL_CONSTRUCTOR(stageStatus, completionStatusDir, progressDir, helper)

  /// Its first callbacks come before it returns.
  StagesSm(const Kel::Ptr<const Stage::Status>& stageStatus,
           const Kel::Ptr<const Stage::CompletionStatusDir>& completionStatusDir,
           const Kel::Ptr<const Stage::ProgressDir>& progressDir, StagesHelperBase* helper);
  /// The progress reactors report their instances first.
  ~StagesSm() override;

  const Reactors<KelCompletionStatus>& completionStatus() const { return completionStatus_; }
  const Reactors<KelInstStatus>& instStatus() const { return instStatus_; }
  const Reactors<KelProgress>& progress() const { return progress_; }

  // Each Is makes a reactor for the entry, or points the one of its name at it. Each Del removes
  // the reactor of a name, a progress reactor reporting its instance, and returns what it watched.
  void completionStatusIs(const Kel::Ptr<const Stage::CompletionStatus>& entry);
  Kel::Ptr<const Stage::CompletionStatus> completionStatusDel(const Kel::Name& name);
  void completionStatusDelAll();
  void instStatusIs(const Kel::Ptr<const Stage::InstanceStatus>& entry);
  Kel::Ptr<const Stage::InstanceStatus> instStatusDel(const Kel::Name& name);
  void instStatusDelAll();
  void progressIs(const Kel::Ptr<const Stage::Progress>& entry);
  Kel::Ptr<const Stage::Progress> progressDel(const Kel::Name& name);
  void progressDelAll();

  /// Tells the helper that the progress reactor's instance has gone, or come back.
  void kel_handleProgress(KelProgress* reactor);

  void hasNotificationActiveIs(bool active) override;
  void kelDoZombieReactors(bool zombie) override;

 private:
  friend class StagesHelperBase;
  void helperLinkDel() { helper_ = nullptr; }

  void handleInstStatus(const Kel::Name& name);
  void syncInstStatus();
  void handleCompletionStatus(const Kel::Name& name);
  void syncCompletionStatus();
  void handleProgress(const Kel::Name& name);
  void syncProgress();

  template <class R, class Entry>
  void reactorIs(Reactors<R>& reactors, const Kel::Ptr<const Entry>& entry);
  template <class R>
  auto reactorDel(Reactors<R>& reactors, const Kel::Name& name);
  template <class R, class Members>
  void sync(Reactors<R>& reactors, const Members& entries);
  template <class Operation>
  void forEachReactor(Operation operation);

  Reactors<KelCompletionStatus> completionStatus_;
  Reactors<KelInstStatus> instStatus_;
  Reactors<KelProgress> progress_;
};

#define VANTREL_NOTIFY_STAGE_ATTRS(ATTR)            \
  ATTR(Arg, 130, Kel::String, stageName, StageName) \
  ATTR(Map, 131, Kel::Name, bool, enabledInstance, EnabledInstance)

/// The instances of one stage that an agent waits for.
class NotifyStage : public Kel::PtrInterface, public Kel::HashMapMember {
  KEL_OBJECT(NotifyStage, VANTREL_NOTIFY_STAGE_ATTRS)
  KEL_CONSTRUCTOR(stageName)
  explicit NotifyStage(Kel::String stageName) : stageName_(std::move(stageName)) {}
};

#define VANTREL_STAGES_HELPER_BASE_ATTRS(ATTR)                                            \
  ATTR(Arg, 130, Kel::String, stageClass, StageClass)                                     \
  ATTR(Arg, 131, Kel::Ptr<const Stage::Status>, stageStatus, StageStatus)                 \
  ATTR(Arg, 132, Kel::Ptr<const Stage::ProgressDir>, progressDir, ProgressDir)            \
  ATTR(Arg, 133, Kel::Ptr<Stage::AgentConfig>, agentConfig, AgentConfig)                  \
  ATTR(Value, 134, Kel::Ptr<Stage::AgentStatus>, agentStatus, AgentStatus)                \
  ATTR(Value, 135, bool, completionStatusDirInitialized, CompletionStatusDirInitialized)  \
  ATTR(Value, 136, Kel::Ptr<const Stage::CompletionStatusDir>, completionStatusDir,       \
       CompletionStatusDir)                                                               \
  ATTR(Owned, 137, StagesSm, stagesSm, StagesSm)                                          \
  ATTR(Constant, 138, Kel::Name, defaultStageInstance, DefaultStageInstance, "default")   \
  ATTR(Constant, 139, Kel::Name, allStageInstance, AllStageInstance,                      \
       "__InternalNameForAllInstances__")                                                 \
  ATTR(Function, 140, setInstanceCompletionStatusDir)                                     \
  ATTR(Function, 141, handleStageInstance)                                                \
  ATTR(Function, 142, stageInstancePresent)                                               \
  ATTR(Function, 143, maybeDoStage)                                                       \
  ATTR(Function, 144, doStage)                                                            \
  ATTR(Function, 145, stageProgressionComplete)                                           \
  ATTR(Function, 146, stageProgressionCompletionStatus)                                   \
  ATTR(Function, 147, stageProgressionCompleteForInstance)                                \
  ATTR(Function, 148, stageProgressionCompletionStatusForInstance)                        \
  ATTR(Function, 149, stageInProgress)                                                    \
  ATTR(Function, 150, stageInProgressForInstance)                                         \
  ATTR(Members, 151, NotifyStage, notifyStage, NotifyStage)                               \
  ATTR(Function, 152, doEnableStageNotify)                                                \
  ATTR(Function, 153, stageNotifyEnabled)                                                 \
  ATTR(Function, 154, handleWaitForStage)                                                 \
  ATTR(Function, 155, waitForStage)                                                       \
  ATTR(Function, 156, waitForStageInstance)                                               \
  ATTR(Function, 157, doStageComplete)                                                    \
  ATTR(Function, 158, doStageCompleteForInstance)                                         \
  ATTR(Map, 159, Kel::String, bool, notifyProgressionComplete, NotifyProgressionComplete) \
  ATTR(Function, 160, waitForStageProgressionCompleteInstance)                            \
  ATTR(Function, 161, waitForStageProgressionComplete)                                    \
  ATTR(Function, 162, handleStageProgressionComplete)                                     \
  ATTR(Value, 163, bool, initialized, Initialized)                                        \
  ATTR(Function, 164, handleInitialized)

/// The logic of an agent's side of one stage class. A derived class supplies doStage and
/// handleStageProgressionComplete, may add to handleStageInstance, and calls handleInitialized at
/// the end of its constructor.
///
/// Set `agentStatus` and, for the newer completion path, setInstanceCompletionStatusDir() before
/// waiting for anything: the stage machine keeps the inputs that it was made with.
class StagesHelperBase : public Kel::PtrInterface {
  KEL_OBJECT(StagesHelperBase, VANTREL_STAGES_HELPER_BASE_ATTRS)
  KEL_CONSTRUCTOR(stageClass, stageStatus, progressDir, agentConfig)

  StagesHelperBase(Kel::String stageClass, Kel::Ptr<const Stage::Status> stageStatus,
                   Kel::Ptr<const Stage::ProgressDir> progressDir,
                   Kel::Ptr<Stage::AgentConfig> agentConfig);
  /// Removes the stage machine first, while the helper can still hear its last reports.
  ~StagesHelperBase() override;

  /// Removes completion marks of instances that are not present.
  void handleInitialized();

  // Waiting for stages. A stage that this agent is registered for is followed by the stage
  // machine; any other is done at once for every present instance.
  void waitForStage(const Kel::String& stage);
  void waitForStageInstance(const Kel::String& stage, const Kel::Name& instanceName);
  void doEnableStageNotify(const Kel::String& stage, const Kel::Name& instanceName);
  bool stageNotifyEnabled(const Kel::String& stage, const Kel::Name& instanceName) const;
  void handleWaitForStage(const Kel::String& stage);
  /// doStage for every present instance whose progress holds the stage, or for all when `force`.
  void maybeDoStage(const Kel::String& stage, bool force);

  /// The machine, which is made the first time.
  Kel::Ptr<StagesSm> stagesSmIs();

  // Completing stages.
  void doStageComplete(const Kel::String& stage);
  void doStageCompleteForInstance(const Kel::String& stage, const Kel::Name& instanceName);

  // Stage progressions. Each delivers at once what is already complete.
  void waitForStageProgressionComplete();
  void waitForStageProgressionCompleteInstance(const Kel::Name& instanceName);
  void setInstanceCompletionStatusDir(
      const Kel::Ptr<const Stage::CompletionStatusDir>& instComplStatusDir);

  // Queries.
  bool stageInstancePresent(const Kel::Name& stageInstance) const;
  bool stageInProgress(const Kel::String& stage) const;
  bool stageInProgressForInstance(const Kel::String& stage, const Kel::Name& instanceName) const;
  bool stageProgressionComplete(const Kel::Ptr<const Stage::Status>& status) const;
  bool stageProgressionCompleteForInstance(const Kel::Ptr<const Stage::Status>& status,
                                           const Kel::Name& instanceName) const;
  bool stageProgressionCompletionStatus(
      const Kel::Ptr<const Stage::CompletionStatusDir>& status) const;
  bool stageProgressionCompletionStatusForInstance(
      const Kel::Ptr<const Stage::CompletionStatusDir>& status,
      const Kel::Name& instanceName) const;

  // The callbacks, called by the operations above and by the stage machine.
  /// An instance came or went. The base removes the marks of an instance that went.
  virtual void handleStageInstance(const Kel::Name& instanceName);
  /// A stage is due for an instance.
  virtual void doStage(const Kel::Name& instanceName, const Kel::String& stage);
  /// The progression of an instance is complete, or its completion flag changed.
  virtual void handleStageProgressionComplete(const Kel::Name& instanceName);

 private:
  friend class StagesSm;
  void machineLinked(StagesSm* machine) { machines_.push_back(machine); }
  void machineUnlinked(StagesSm* machine) { std::erase(machines_, machine); }

  /// While the machine's constructor runs, before it is stored.
  bool stagesSmUnderConstruction_ = false;
  /// The machines that call this helper, held here or by anyone else.
  std::vector<StagesSm*> machines_;
};

inline constexpr Kel::Factory<StagesHelperBase> stagesHelperBaseFactory;

}  // namespace Vantrel
