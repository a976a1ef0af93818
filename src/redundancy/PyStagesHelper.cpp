// Only calls that Python 2.7 and 3 share.
#include "redundancy/PyStagesHelper.h"

#include <Python.h>

#include "platform/Kel/ActivityLock.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Vantrel::PyStagesHelper);

namespace Vantrel {
namespace {

/// Python code runs only in this scope's life: the activity lock is given up, so that Python
/// threads that wait for it can go on, and the interpreter lock taken.
class PythonScope {
 public:
  PythonScope() : unlocked_(Kel::ActivityUnlockAnchor::lock()), state_(PyGILState_Ensure()) {}
  PythonScope(const PythonScope&) = delete;
  PythonScope& operator=(const PythonScope&) = delete;
  ~PythonScope() { PyGILState_Release(state_); }

 private:
  Kel::UnlockAnchor unlocked_;
  PyGILState_STATE state_;
};

PyObject* objectAt(U64 address) { return reinterpret_cast<PyObject*>(address); }

}  // namespace

PyStagesHelper::PyStagesHelper(Kel::String stageClass, Kel::Ptr<const Stage::Status> stageStatus,
                               Kel::Ptr<const Stage::ProgressDir> progressDir,
                               Kel::Ptr<Stage::AgentConfig> agentConfig)
    : StagesHelperBase(std::move(stageClass), std::move(stageStatus), std::move(progressDir),
                       std::move(agentConfig)) {
  handleInitialized();
}

void PyStagesHelper::pythonObjIs(U64 object) {
  const U64 previous = std::exchange(pythonObj_, object);
  if (!object && !previous) return;
  const PythonScope python;
  // The new one first: it may be the same object.
  Py_XINCREF(objectAt(object));
  Py_XDECREF(objectAt(previous));
}

template <class... Texts>
void PyStagesHelper::call(const char* method, const char* format, const Texts&... texts) const {
  if (!pythonObj_) return;
  // Taken while the activity lock is held; the strings stay alive in the caller.
  PyObject* const object = objectAt(pythonObj_);
  const char* const arguments[] = {texts.charPtr()...};
  const PythonScope python;
  PyObject* const result = std::apply(
      [&](auto... argument) {
        return PyObject_CallMethod(object, const_cast<char*>(method), const_cast<char*>(format),
                                   argument...);
      },
      std::to_array(arguments));
  if (result) {
    Py_DECREF(result);
  } else if (PyErr_Occurred()) {
    // The agent goes on: a failing Python method is the Python code's affair.
    PyErr_Print();
  }
}

void PyStagesHelper::doStage(const Kel::Name& instanceName, const Kel::String& stage) {
  KEL_TRACE(stageTrace, 0, "void Vantrel::PyStagesHelper::doStage(Kel::Name, Kel::String)",
            " instanceName=", instanceName, " stage=", stage);
  if (!stageNotifyEnabled(stage, instanceName)) return;
  KEL_TRACE(stageTrace, 0, " notify");
  if (instanceName == defaultStageInstance()) {
    call("doStage", "(ss)", stageClass(), stage);
  } else {
    call("doStageForInstance", "(sss)", stageClass(), stage, instanceName);
  }
}

void PyStagesHelper::handleStageInstance(const Kel::Name& instanceName) {
  KEL_TRACE(stageTrace, 0, "void Vantrel::PyStagesHelper::handleStageInstance(Kel::Name)",
            " instanceName=", instanceName);
  StagesHelperBase::handleStageInstance(instanceName);
  call("handleStageInstance", "(s)", instanceName);
}

void PyStagesHelper::handleStageProgressionComplete(const Kel::Name& instanceName) {
  if (notifyProgressionComplete(allStageInstance()) || notifyProgressionComplete(instanceName)) {
    call("handleStageProgressionComplete", "(ss)", stageClass(), instanceName);
  }
}

}  // namespace Vantrel
