#pragma once

#include <functional>

#include <gmock/gmock.h>

#include "agent/CAgent.h"
#include "entities/AgentStatus.h"
#include "platform/Cell/Cell.h"
#include "support/Loop.h"

/// An agent whose hooks a test can steer and count.
class ProbeAgent : public Vantrel::CAgent {
 public:
  using CAgent::CAgent;

  void doInit() override {
    ++inits;
    if (onInit) onInit();
  }
  void doUpdateWarm() override {
    ++warmthChecks;
    warmIs(!cold);
  }
  bool agentPingResponderEnabled() const override { return answersPings; }
  bool agentSyncConfigEnabled() const override { return usesBarriers; }
  void handleFlushEntityLogComplete() override { ++completedFlushes; }

  std::function<void()> onInit;
  bool cold = false;
  bool answersPings = true;
  bool usesBarriers = true;

  int inits = 0;
  int warmthChecks = 0;
  int completedFlushes = 0;
};

/// The agent "Probe" on a local entity manager, where the test plays the state database's part by
/// changing the mounted entities itself. Time passes only through `clock`.
class AgentFixture : public testing::Test {
 protected:
  /// A little more than the period at which warmth is polled.
  static constexpr double kPoll = 0.11;

  AgentFixture();
  ~AgentFixture() override;

  /// With the settings that the container would give it, and not started.
  Kel::Ptr<ProbeAgent> newAgent(const Kel::Name& name) const;

  void start() {
    agent->initializedIs(true);
    runPending();
  }

  template <class T>
  Kel::Ptr<T> mounted(const Kel::String& path) const {
    return entityManager->getEntity<T>(Cell::mountpath(path, 0));
  }
  Kel::Ptr<Agent::Status> status() const { return mounted<Agent::Status>("agent/status/Probe"); }
  Kel::Ptr<Agent::Config> config() const { return mounted<Agent::Config>("agent/config/Probe"); }

  DrivenClock clock;
  const Kel::Ptr<Orvel::EntityManager> entityManager;
  const Kel::Ptr<Redundancy::RedundancyStatus> redundancy;
  Kel::Ptr<ProbeAgent> agent;
};
