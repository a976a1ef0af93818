#pragma once

#include "platform/Kel/Kit.h"

namespace Agent {

#define AGENT_PERF_ATTRS(ATTR)                                            \
  ATTR(Value, 130, Kel::String, outputFile, OutputFile, "/tmp/perf.data") \
  ATTR(Derived, 131, perfPid)                                             \
  ATTR(Derived, 132, recording)                                           \
  ATTR(Function, 133, startPerf)                                          \
  ATTR(Function, 134, stopPerf)

/// Records a call-graph profile of this process, by running the profiler as a child. A profiler
/// that ends by itself is noticed only by stopPerf().
class AgentPerf : public Kel::PtrInterface {
  KEL_OBJECT(AgentPerf, AGENT_PERF_ATTRS)

  explicit AgentPerf(const Kel::String& profiler = "/usr/bin/perf") : profiler_(profiler) {}
  /// Lets a running profiler go on.
  ~AgentPerf() override;

  S32 perfPid() const { return perfPid_; }
  bool recording() const { return perfPid_ != 0; }

  /// A profiler that cannot be started is traced, and leaves this idle.
  void startPerf();
  /// Tells the profiler to finish its file, and does not wait for that.
  void stopPerf();

 private:
  const Kel::String profiler_;
  S32 perfPid_ = 0;  // Not reaped while it is here, so the number stays the child's.
};

}  // namespace Agent
