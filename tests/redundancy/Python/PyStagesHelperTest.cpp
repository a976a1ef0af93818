// Against whichever Python the library embeds, 2.7 or 3: only calls that both have.
#include "redundancy/PyStagesHelper.h"

#include <Python.h>

#include <chrono>
#include <future>
#include <string>

#include <gmock/gmock.h>

#include "platform/Kel/ActivityLock.h"
#include "platform/Kel/Reflection.h"

namespace Vantrel {
namespace {

using testing::HasSubstr;

/// What the probe saw, inside a Python method, of the activity lock.
bool heldInPython = true;
bool takenByAnotherThread = false;
StagesHelperBase* completing = nullptr;

PyObject* probe(PyObject*, PyObject*) {
  heldInPython = Kel::ActivityLock::instance().heldByThisThread();
  if (heldInPython) {
    // Another thread could only wait; fail rather than hang.
    Py_INCREF(Py_None);
    return Py_None;
  }
  auto other = std::async(std::launch::async,
                          [] { const Kel::LockAnchor locked(Kel::ActivityLockAnchor::lock()); });
  takenByAnotherThread = other.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  Py_INCREF(Py_None);
  return Py_None;
}

/// The agent program's binding of doStageCompleteForInstance: it takes the activity lock back.
PyObject* complete(PyObject*, PyObject* arguments) {
  const char* stage;
  const char* instance;
  if (!PyArg_ParseTuple(arguments, "ss", &stage, &instance)) return nullptr;
  try {
    const Kel::LockAnchor locked(Kel::ActivityLockAnchor::lock());
    completing->doStageCompleteForInstance(stage, instance);
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
    return nullptr;
  }
  Py_INCREF(Py_None);
  return Py_None;
}

PyMethodDef probeMethod = {"probe", probe, METH_NOARGS, nullptr};
PyMethodDef completeMethod = {"complete", complete, METH_VARARGS, nullptr};

const char* const kAgent = R"(
class Agent(object):
    def __init__(self):
        self.calls = []
    def doStage(self, stageClass, stage):
        self.calls.append(('doStage', stageClass, stage))
        probe()
    def doStageForInstance(self, stageClass, stage, instance):
        self.calls.append(('doStageForInstance', stageClass, stage, instance))
        complete(stage, instance)
    def handleStageInstance(self, instance):
        self.calls.append(('handleStageInstance', instance))
    def handleStageProgressionComplete(self, stageClass, instance):
        raise ValueError('refused ' + instance)
agent = Agent()
)";

/// One interpreter for the program, whose lock the tests hold only to look at Python objects.
class Interpreter : public testing::Environment {
 public:
  void SetUp() override {
    Py_Initialize();
    PyObject* const globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    for (PyMethodDef* method : {&probeMethod, &completeMethod}) {
      PyObject* const function = PyCFunction_New(method, nullptr);
      PyDict_SetItemString(globals, method->ml_name, function);
      Py_DECREF(function);
    }
    saved_ = PyEval_SaveThread();
  }
  void TearDown() override {
    PyEval_RestoreThread(saved_);
    Py_Finalize();
  }

 private:
  PyThreadState* saved_ = nullptr;
};

const auto* const interpreter = testing::AddGlobalTestEnvironment(new Interpreter);

/// Holds the interpreter lock, as the helper's callers do not.
struct WithPython {
  WithPython() : state(PyGILState_Ensure()) {}
  ~WithPython() { PyGILState_Release(state); }
  PyGILState_STATE state;
};

PyObject* globals() { return PyModule_GetDict(PyImport_AddModule("__main__")); }

/// The text form of a Python expression's value.
std::string eval(const char* expression) {
  const WithPython python;
  PyObject* const value = PyRun_String(expression, Py_eval_input, globals(), globals());
  if (!value) {
    PyErr_Print();
    return "(error)";
  }
  PyObject* const text = PyObject_Str(value);
#if PY_MAJOR_VERSION >= 3
  std::string result = PyUnicode_AsUTF8(text);
#else
  std::string result = PyString_AsString(text);
#endif
  Py_DECREF(text);
  Py_DECREF(value);
  return result;
}

U64 newAgent() {
  const WithPython python;
  PyObject* const done = PyRun_String(kAgent, Py_file_input, globals(), globals());
  EXPECT_TRUE(done);
  Py_XDECREF(done);
  return reinterpret_cast<U64>(PyDict_GetItemString(globals(), "agent"));
}

Py_ssize_t references(U64 object) {
  const WithPython python;
  return Py_REFCNT(reinterpret_cast<PyObject*>(object));
}

class PyStagesHelperTest : public testing::Test {
 protected:
  PyStagesHelperTest() {
    config->eventConfigIs("Mount");
    progress->progressIs("default")->stageIs("Mount", true);
    progress->progressIs("slot1")->stageIs("Mount", true);
    helper->agentStatusIs(status);
    completing = helper.get();
  }

  // As in the event loop, which holds the lock while it runs handlers.
  const Kel::LockAnchor locked{Kel::ActivityLockAnchor::lock()};
  const Kel::Ptr<Stage::ProgressDir> progress = Stage::progressDirFactory("progress");
  const Kel::Ptr<Stage::AgentConfig> config = Stage::agentConfigFactory("config");
  const Kel::Ptr<Stage::AgentStatus> status = Stage::agentStatusFactory("pyAgent");
  const Kel::Ptr<PyStagesHelper> helper = pyStagesHelperFactory("Boot", nullptr, progress, config);
};

TEST_F(PyStagesHelperTest, APythonObjectPerformsAndCompletesStagesPerInstance) {
  const U64 agent = newAgent();
  helper->pythonObjIs(agent);
  helper->waitForStage("Mount");
  EXPECT_EQ(eval("sorted(agent.calls)"),
            "[('doStage', 'Boot', 'Mount'), ('doStageForInstance', 'Boot', 'Mount', 'slot1'), "
            "('handleStageInstance', 'default'), ('handleStageInstance', 'slot1')]");
  EXPECT_TRUE(status->complete(Stage::AgentStatusKey("pyAgent", "Mount", "slot1")));
  EXPECT_FALSE(status->completeHas(Stage::AgentStatusKey("pyAgent", "Mount", "default")));

  // Inside the call, the activity lock was free for other threads; it is back now.
  EXPECT_FALSE(heldInPython);
  EXPECT_TRUE(takenByAnotherThread);
  EXPECT_TRUE(Kel::ActivityLock::instance().heldByThisThread());

  // A failing method is printed, and the agent goes on: here one that raises, and one whose
  // completion of a stage that is no longer in progress is refused.
  helper->notifyProgressionCompleteIs("slot1", true);
  testing::internal::CaptureStderr();
  helper->handleStageProgressionComplete("slot1");
  progress->progress("slot1")->stageIs("Mount", false);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, HasSubstr("ValueError: refused slot1"));
  EXPECT_THAT(printed, HasSubstr("is not in progress for instance slot1"));
  EXPECT_EQ(eval("agent.calls[-1]"), "('doStageForInstance', 'Boot', 'Mount', 'slot1')");
  helper->pythonObjIs(0);
}

TEST_F(PyStagesHelperTest, HoldsOneReferenceWhileTheAddressIsSet) {
  const U64 agent = newAgent();
  const Py_ssize_t before = references(agent);
  helper->pythonObjIs(agent);
  helper->pythonObjIs(agent);
  EXPECT_EQ(references(agent), before + 1);
  helper->pythonObjIs(0);
  EXPECT_EQ(references(agent), before);

  // Without an object the callbacks do nothing.
  helper->waitForStage("Mount");
  EXPECT_EQ(eval("agent.calls"), "[]");

  // A helper that ends keeps its reference.
  {
    const auto other = pyStagesHelperFactory("Boot", nullptr, progress, config);
    other->pythonObjIs(agent);
  }
  EXPECT_EQ(references(agent), before + 1);
  {
    const WithPython python;  // The reference that was left behind is the test's to give up.
    Py_DECREF(reinterpret_cast<PyObject*>(agent));
  }

  // The address can be read by reflection, but only the process's own code sets it.
  const auto handle = Kel::wrap(helper);
  EXPECT_EQ(Kel::unwrap<U64>(*handle->get("pythonObj")), 0u);
  EXPECT_ANY_THROW(handle->set("pythonObj", {Kel::wrap(agent)}));
}

}  // namespace
}  // namespace Vantrel
