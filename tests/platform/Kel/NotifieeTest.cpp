/*
 * Checks that notification stays orderly while its listeners change underneath it. Listeners bind
 * to a house and write their names into the journal as they are called, and seen() returns and
 * empties it. The tests destroy, switch off or add listeners in the middle of a visit, throw from
 * handlers, let the house die, and defer delivery to an activity that is run by hand.
 */
#include "platform/Kel/Notifiee.h"

#include <functional>
#include <optional>

#include <gmock/gmock.h>

#include "platform/Kel/FwkActivity.h"
#include "platform/Kel/KitSamples.h"

namespace Sample {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Listener : House::NotifieeConst {
  Listener(const char* name, const Kel::Ptr<House>& house, bool weak = false) : name(name) {
    weakReferenceIs(weak);
    notifierIs(house);
    isRegisteredNotifieeIs(true);
  }

  void onKnock() override {
    note(name);
    // The action is moved out before it runs. It may destroy this listener, and with it the
    // member, and a nested knock must not start it again.
    if (const auto action = std::exchange(once, nullptr)) action();
  }
  void onRoom(const Kel::Name& room) override { note(name, " room ", room); }
  void onZeroReferences() override { note(name, " zero"); }

  const char* name;
  std::function<void()> once;
};

TEST(Notifiee, AVisitSurvivesAnyChangeOfItsList) {
  const auto home = house();
  std::optional<Listener> a, b, c, d;
  // The handlers run in the order a, b, c, and b acts in the middle. A listener added during a
  // visit waits for the next one, and one that is removed or silenced is skipped. With "notify
  // again" the inner visit runs a, b, c in full before the outer one goes on to c, hence the two c
  // at the end.
  const struct {
    const char* what;
    std::function<void()> action;  // Run by b's handler.
    std::vector<std::string> expected;
  } cases[] = {
      {"destroy itself", [&] { b.reset(); }, {"a", "b", "c"}},
      {"destroy the last", [&] { c.reset(); }, {"a", "b"}},
      {"destroy all", [&] { a.reset(), b.reset(), c.reset(); }, {"a", "b"}},
      {"add one", [&] { d.emplace("d", home); }, {"a", "b", "c"}},
      {"replace the last", [&] { d.emplace("d", home), c.reset(); }, {"a", "b"}},
      {"switch off", [&] { c->hasNotificationActiveIs(false); }, {"a", "b"}},
      {"unregister", [&] { c->isRegisteredNotifieeIs(false); }, {"a", "b"}},
      {"mark, destroy", [&] { c->kelMarkedForDeletionIs(true), c.reset(); }, {"a", "b"}},
      {"notify again", [&] { home->knockNotify(); }, {"a", "b", "a", "b", "c", "c"}},
      {"destroy in a nested visit",
       [&] { a->once = [&] { c.reset(); }, home->knockNotify(); },
       {"a", "b", "a", "b"}},
  };
  for (const auto& test : cases) {
    a.emplace("a", home), b.emplace("b", home), c.emplace("c", home), d.reset();
    b->once = test.action;
    home->knockNotify();
    EXPECT_EQ(seen(), test.expected) << test.what;
  }
}

TEST(Notifiee, AnExceptionReachesTheSetterAndLeavesTheListWhole) {
  const auto home = house();
  Listener a("a", home), b("b", home);
  a.once = [] { throw std::runtime_error("refused"); };
  EXPECT_THROW(home->knockNotify(), std::runtime_error);
  // The throwing visit ended at a. With a detached, the second knock shows that b is still in the
  // list.
  a.notifierIs(nullptr);
  home->knockNotify();
  EXPECT_THAT(seen(), ElementsAre("a", "b"));
}

TEST(Notifiee, AHandlerMayDropTheLastReferenceToTheNotifier) {
  auto home = house();
  House* const plain = home.get();
  Listener owner("owner", home), weak("weak", home, true);
  home = nullptr;
  // This drops the last strong reference in the middle of the visit. The house must survive until
  // the visit is over, so weak still hears the knock before it is told of zero references.
  owner.once = [&] { owner.notifierIs(nullptr); };
  plain->knockNotify();
  EXPECT_THAT(seen(), ElementsAre("owner", "weak", "weak zero"));
  EXPECT_EQ(weak.notifier(), nullptr);
}

TEST(Notifiee, BindsOnlyToItsTypeAndIgnoresADerivedTypesAttributes) {
  const auto villa = Kel::allocate<Villa>("villa");
  Listener a("a", villa);
  villa->poolIs(true);
  villa->knockNotify();
  EXPECT_THAT(seen(), ElementsAre("a"));

  // A room is not a House, so the listener ends up bound to nothing, and its reference to the
  // villa is released as well.
  a.notifierIs(Kel::allocate<Room>("room", 1));
  EXPECT_EQ(a.notifier(), nullptr);
  EXPECT_EQ(villa->references(), 1u);
  EXPECT_FALSE(villa->hasNotifiees());
}

TEST(Notifiee, ADyingEntityNotifiesEachRemovalAndOrphansItsChildren) {
  auto home = house();
  const auto hall = home->roomIs("hall", 4);
  const auto shed = home->shedIs("shed", 2);
  home->stockIs("tea", 1);
  seen();
  Listener weak("weak", home, true), unregistered("unregistered", home, true);
  // Being unregistered stops attribute notifications but not the call for zero references, which
  // comes before the children are removed.
  unregistered.isRegisteredNotifieeIs(false);
  home = nullptr;
  EXPECT_THAT(seen(), ElementsAre("weak zero", "unregistered zero", "weak room hall"));
  EXPECT_EQ(unregistered.notifier(), nullptr);
  EXPECT_EQ(hall->parent(), nullptr);
  EXPECT_EQ(shed->parent(), nullptr);
}

struct ManualActivity : Kel::FwkActivity {
  ManualActivity() : FwkActivity("manual") {}
  void onPending() override { due = true; }
  void run() {
    // The flag is cleared before delivery, so a change that arrives during it can set the flag
    // again.
    if (std::exchange(due, false)) deliverPending();
  }
  bool due = false;
};

TEST(Notifiee, DeferredChangesMergeAndWaitForTheirActivity) {
  const auto home = house();
  const auto activity = Kel::allocate<ManualActivity>();
  std::optional<Listener> a(std::in_place, "a", home), gone(std::in_place, "gone", home);
  a->kelFwkActivityIs(activity);
  gone->kelFwkActivityIs(activity);

  home->knockNotify();
  home->roomIs("hall", 1);
  home->roomIs("loft", 1);
  home->knockNotify();
  home->roomDel("hall");
  gone.reset();
  EXPECT_THAT(seen(), IsEmpty());

  // This knock comes during delivery and stays pending for the next run. There it supplies the "a"
  // whose handler throws; the room change behind it must survive the exception and be announced
  // again, or the last run() would do nothing.
  a->once = [&] { home->knockNotify(); };
  activity->run();
  EXPECT_THAT(seen(), ElementsAre("a", "a room hall", "a room loft"));

  home->roomDel("loft");
  a->once = [] { throw std::runtime_error("refused"); };
  EXPECT_THROW(activity->run(), std::runtime_error);
  activity->run();
  EXPECT_THAT(seen(), ElementsAre("a", "a room loft"));
}

}  // namespace
}  // namespace Sample
