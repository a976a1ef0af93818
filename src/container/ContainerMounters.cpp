#include "container/ContainerMounters.h"

#include "agent/Trace.h"
#include "container/Require.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/LogManager.h"

KEL_DEFINE_TYPE(Vantrel::LogMounter);
KEL_DEFINE_TYPE(Vantrel::RedundancyStatusContainerMounter);

namespace Vantrel {

void LogMounter::doMountsComplete(Orvel::MountStatus status,
                                  const Kel::Ptr<Orvel::EntityManager>& em) {
  STARTUP_REQUIRE(status == Orvel::mountSuccess(), "cannot mount ", kLogConfigPath);
  const auto lm = singleton<Kel::LogManager>();
  lm->configIs(em->getEntity<Kel::LogConfig>(kLogConfigPath));
  lm->statusIs(singleton<Kel::LogStatus>());
  STARTUP_REQUIRE(lm->config(), "no log configuration");
  STARTUP_REQUIRE(lm->status(), "no log status");
  ac()->logManagerCompleteIs(true);
}

void RedundancyStatusContainerMounter::doStoreStatus(
    const Kel::Ptr<Redundancy::RedundancyStatus>& redStatus) {
  AgentContainer& owner = *container();
  AGENT_TRACE(5,
              "virtual void Vantrel::RedundancyStatusContainerMounter::doStoreStatus(const Ptr&)",
              " red status ", Kel::objectText(redStatus.get()), " for agent ", owner.title());
  const auto em = owner.entityManager();
  AGENT_TRACE(9, "em->isServer(): ", em->isServer());
  if (em->isServer()) {
    owner.redundancyStatusIs(redStatus);
  } else {
    owner.redundancyStatusIs(owner.redundancyStatusMgrIs(em, redStatus)->filteredStatus());
  }
  AGENT_TRACE(9, "redundancy status ", Kel::objectText(owner.redundancyStatus().get()),
              " manager: ", Kel::objectText(owner.redundancyStatusMgr().get()));
  owner.redundancyStatusMounterDel();
}

}  // namespace Vantrel
