#pragma once

#include "redundancy/AgentStageCommonSm.h"

namespace Vantrel {

#define VANTREL_PY_STAGES_HELPER_ATTRS(ATTR) ATTR(Derived, 258, pythonObj)

/// A stage helper that calls the methods "doStage", "doStageForInstance", "handleStageInstance"
/// and "handleStageProgressionComplete" of a Python object, with texts for arguments. Each call
/// gives up the activity lock and takes the interpreter lock, and in the reverse order after.
///
/// `pythonObj` is the object's address, and so is set only by the process's own code: reflection
/// reads it, but cannot set it. While it is 0 the callbacks do nothing.
class PyStagesHelper : public StagesHelperBase {
  KEL_OBJECT(PyStagesHelper, VANTREL_PY_STAGES_HELPER_ATTRS)

  PyStagesHelper(Kel::String stageClass, Kel::Ptr<const Stage::Status> stageStatus,
                 Kel::Ptr<const Stage::ProgressDir> progressDir,
                 Kel::Ptr<Stage::AgentConfig> agentConfig);
  /// Keeps its reference on the object: set `pythonObj` to 0 first to give it up.
  ~PyStagesHelper() override = default;

  U64 pythonObj() const { return pythonObj_; }
  /// Takes a reference on the new object and gives up the one on the old.
  void pythonObjIs(U64 object);

  void doStage(const Kel::Name& instanceName, const Kel::String& stage) override;
  void handleStageInstance(const Kel::Name& instanceName) override;
  void handleStageProgressionComplete(const Kel::Name& instanceName) override;

 private:
  template <class... Texts>
  void call(const char* method, const char* format, const Texts&... texts) const;

  U64 pythonObj_ = 0;
};

inline constexpr Kel::Factory<PyStagesHelper> pyStagesHelperFactory;

}  // namespace Vantrel
