#include "redundancy/RedundancyModeActiveSm.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "platform/Kel/Define.h"
#include "platform/Kel/Reflection.h"

namespace Hooked {

/// Writes down each hook, and may act inside it.
class Hooks : public Redundancy::RedundancyModeActiveHelper {
  KEL_OBJECT(Hooks, KEL_NO_ATTRS)

  void doStandby() override { called("standby", inStandby); }
  void doActive() override { called("active", inActive); }

  std::vector<std::string> journal;
  std::function<void()> inStandby, inActive;

 private:
  void called(const char* hook, const std::function<void()>& action) {
    journal.push_back(hook);
    if (action) action();
  }
};

}  // namespace Hooked

KEL_DEFINE_TYPE(Hooked::Hooks);

namespace Redundancy {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;

class ModeActiveTest : public testing::Test {
 protected:
  void create() { machine = redundancyModeActiveSmFactory(status, hooks, config); }

  Kel::Ptr<RedundancyStatus> status = redundancyStatusFactory("status");
  Kel::Ptr<Hooked::Hooks> hooks = Kel::allocate<Hooked::Hooks>();
  Kel::Ptr<RedundancyModeActiveConfig> config = redundancyModeActiveConfigFactory();
  Kel::Ptr<RedundancyModeActiveSm> machine;
};

TEST_F(ModeActiveTest, CallsStandbyAndThenActiveAtMostOnceEach) {
  struct Case {
    std::vector<U32> modes;  // The first is there at the start.
    std::vector<std::string> hooks;
  } const cases[] = {
      {{3, 4, 5, 4, 5}, {"standby", "active"}},
      {{5, 3, 4}, {"active"}},
      {{4, 3, 4}, {"standby"}},
      {{0, 1, 2, 6, 7, 0}, {}},
      {{2, 4, 6, 5}, {"standby", "active"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.modes));
    hooks->journal.clear();
    status->modeIs(RedundancyMode(test.modes.front()));
    create();
    for (std::size_t at = 1; at < test.modes.size(); ++at) {
      status->modeIs(RedundancyMode(test.modes[at]));
    }
    EXPECT_THAT(hooks->journal, ElementsAreArray(test.hooks));
    machine = nullptr;
  }
  status->modeIs(redundancyModeStandby);
  status->modeIs(redundancyModeActive);
  EXPECT_THAT(hooks->journal, ElementsAre("standby", "active")) << "a machine that has gone";
}

TEST_F(ModeActiveTest, ForceActiveMakesActiveWhateverTheMode) {
  status->modeIs(redundancyModeStandby);
  create();
  config->forceActiveIs(true);
  config->forceActiveIs(false);
  status->modeIs(redundancyModeActive);
  status->modeIs(redundancyModeSwitchover);
  EXPECT_THAT(hooks->journal, ElementsAre("standby", "active"));

  hooks->journal.clear();
  status->modeIs(redundancyModeUnknown);
  config->forceActiveIs(true);
  create();
  EXPECT_THAT(hooks->journal, ElementsAre("active")) << "in the constructor";
}

TEST_F(ModeActiveTest, EvaluatesAgainWhenAnInputIsReplaced) {
  create();
  const auto active = redundancyStatusFactory("active");
  active->modeIs(redundancyModeSwitchover);
  machine->redundancyStatusIs(active);
  EXPECT_THAT(hooks->journal, ElementsAre("standby"));
  status->modeIs(redundancyModeActive);
  EXPECT_THAT(hooks->journal, ElementsAre("standby")) << "the old status is not watched";

  const auto forced = redundancyModeActiveConfigFactory();
  forced->forceActiveIs(true);
  machine->redundancyModeActiveConfigIs(forced);
  EXPECT_THAT(hooks->journal, ElementsAre("standby", "active"));
}

TEST_F(ModeActiveTest, AHookThatChangesTheModeDoesNotRunTwice) {
  hooks->inStandby = [&] {
    status->modeIs(redundancyModeSwitchover);
    status->modeIs(redundancyModeActive);
  };
  hooks->inActive = [&] {
    config->forceActiveIs(true);
    status->modeIs(redundancyModeStandby);
  };
  status->modeIs(redundancyModeStandby);
  create();
  EXPECT_THAT(hooks->journal, ElementsAre("standby", "active"));
}

TEST_F(ModeActiveTest, IsMadeByReflectionAndRefusesAMissingInput) {
  status->modeIs(redundancyModeActive);
  Kel::GenericIf::create("Redundancy::RedundancyModeActiveSm",
                         {Kel::wrap(Kel::Ptr<const RedundancyStatus>(status)),
                          Kel::wrap(Kel::Ptr<RedundancyModeActiveHelper>(hooks)),
                          Kel::wrap(Kel::Ptr<const RedundancyModeActiveConfig>(config))});
  EXPECT_THAT(hooks->journal, ElementsAre("active"));

  EXPECT_THAT([&] { redundancyModeActiveSmFactory(nullptr, hooks, config); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("redundancyStatus")));
  EXPECT_THAT([&] { redundancyModeActiveSmFactory(status, nullptr, config); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("helper")));
  EXPECT_THAT([&] { redundancyModeActiveSmFactory(status, hooks, nullptr); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("redundancyModeActiveConfig")));
  EXPECT_THAT(hooks->journal, ElementsAre("active"));

  // Either input taken away later: the other one's next change finds it missing.
  create();
  machine->redundancyStatusDel();
  EXPECT_THAT([&] { config->forceActiveIs(true); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("'redundancyStatus()'")));
  machine->redundancyStatusIs(status);
  machine->redundancyModeActiveConfigDel();
  EXPECT_THAT([&] { status->modeIs(redundancyModeStandby); },
              ThrowsMessage<Dravo::AssertException>(HasSubstr("'redundancyModeActiveConfig()'")));
}

}  // namespace
}  // namespace Redundancy
