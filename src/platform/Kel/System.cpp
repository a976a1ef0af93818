#include "platform/Kel/System.h"

#include "base/Time.h"

namespace Kel::System {
namespace {

bool isStopped = false;
double offset = 0;

double elapsed() { return isStopped ? 0 : Dravo::monotonicTime(); }

}  // namespace

double currentTime() { return elapsed() + offset; }

void doSetCurrentTime(double time) { offset = time - elapsed(); }

void clockStoppedIs(bool stopped) {
  const double now = currentTime();
  isStopped = stopped;
  doSetCurrentTime(now);
}

bool clockStopped() { return isStopped; }

}  // namespace Kel::System
