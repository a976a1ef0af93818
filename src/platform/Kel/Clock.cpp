/*
 * Turns the time a notifiee asks for into a timer, whose expiry delivers `time` to it once.
 */
#include "platform/Kel/Clock.h"

#include "platform/Kel/Define.h"

namespace Kel {

KEL_DEFINE_TYPE(Kel::Clock);

void Clock::NotifieeConst::timeMinIs(double time) {
  timeMin_ = time;
  timer_.scheduleAt(notifier() ? time : kEndOfTime);
}

void Clock::NotifieeConst::expire() {
  constexpr AttributeId kTime = 258;
  // Reset before the delivery, so that a new time set by the handler is kept.
  timeMin_ = kEndOfTime;
  kelDeliver({kTime});
}

}  // namespace Kel
