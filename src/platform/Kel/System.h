#pragma once

#include <limits>

namespace Kel {

/// The time that never comes.
inline constexpr double kEndOfTime = std::numeric_limits<double>::infinity();

namespace System {

/// Seconds on the runtime's clock, which every timer follows. It is the machine's monotonic clock,
/// so processes agree on it, until one of them sets its own.
double currentTime();

/// Moves this process's clock. Timers that are passed become due.
void doSetCurrentTime(double time);

/// A stopped clock moves only by doSetCurrentTime(), and goes on from where it stands.
void clockStoppedIs(bool stopped);
bool clockStopped();

}  // namespace System
}  // namespace Kel
