#pragma once

#include "platform/Kel/Activity.h"
#include "platform/Kel/Kit.h"
#include "platform/Kel/System.h"

namespace Kel {

#define KEL_CLOCK_ATTRS(ATTR) ATTR(Event, 258, time, Time)

/// System::currentTime() as something to watch. Each notifiee names the time it wants to hear of.
class Clock : public Entity {
  KEL_ENTITY_WITH_NOTIFIEE(Clock, KEL_CLOCK_ATTRS)

  double time() const { return System::currentTime(); }
};

class Clock::NotifieeConst : public Clock::KelNotifiee {
 public:
  double timeMin() const { return timeMin_; }
  /// Asks for one call of onTime(), from the event loop, once the clock has reached `time`. By then
  /// timeMin() is kEndOfTime again, which means never.
  void timeMinIs(double time);

 protected:
  void onNotifier() override { timeMinIs(timeMin_); }

 private:
  void expire();
  ActivityName activityName() const { return {{}, &typeid(*this)}; }

  double timeMin_ = kEndOfTime;
  MemberActivity<NotifieeConst, &NotifieeConst::expire, &NotifieeConst::activityName> timer_{*this};
};

}  // namespace Kel
