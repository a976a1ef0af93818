#include "entities/AgentConfig.h"

#include "platform/Kel/Define.h"

namespace Agent {

KEL_DEFINE_TYPE(Agent::GlobalConfig);
KEL_DEFINE_TYPE(Agent::SyncConfig);
KEL_DEFINE_TYPE(Agent::PingRequest);
KEL_DEFINE_TYPE(Agent::GlobalConfigDir);
KEL_DEFINE_TYPE(Agent::Config);

void Config::warmupReportRequestIs(double request) {
  const double before = warmupReportRequest_;
  warmupReportRequestExternalIs(request);
  if (warmupReportRequest_ != before) warmupReportRequestNotify();
}

void Config::warmupReportRequestExternalIs(double request) {
  // Put this way round so that a NaN on either side lets the request through.
  if (warmupReportRequest_ >= request) return;
  warmupReportRequest_ = request;
}

}  // namespace Agent
