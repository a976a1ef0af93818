/*
 * Builds and clears away what the agent tests share: one entity manager and one redundancy status,
 * which newAgent hands to the agents it makes.
 */
#include "agent/AgentFixture.h"

#include "platform/Kel/AttrLog/ConnectionDir.h"
#include "platform/Kel/Dir.h"

AgentFixture::AgentFixture()
    : entityManager(Kel::allocate<Orvel::EntityManager>("em")),
      redundancy(Redundancy::redundancyStatusFactory("status")),
      agent(newAgent("Probe")) {
  entityManager->localIs(true);
  entityManager->sysnameIs("lab");
  Kel::globalDir()->subdirIs("lab");
}

// Both calls undo process-wide state, which would otherwise carry over to the next test in the
// process.
AgentFixture::~AgentFixture() {
  Kel::globalDir()->entryDel("lab");
  Kel::Entity::singleton<Kel::NboAttrLog::ConnectionDir>()->listenDomainSockIs("");
}

Kel::Ptr<ProbeAgent> AgentFixture::newAgent(const Kel::Name& name) const {
  const auto created = Kel::allocate<ProbeAgent>(name);
  created->agentOrvelNameIs(name);
  created->entityManagerIs(entityManager);
  created->redundancyStatusIs(redundancy);
  return created;
}
