/*
 * Compares the heap's free bytes, on a timer that renews itself, with those left after the last
 * trim, and trims again once the growth exceeds the quantum.
 */
#include "platform/Olk/MallocTrimmerSm.h"

#include <malloc.h>

#include <algorithm>

#include "platform/Kel/Define.h"

namespace Olk {
namespace {

constexpr double kCheckPeriod = 60;
constexpr U8 kCheckJitter = 20;
constexpr U32 kCheckPriority = 200;

}  // namespace

KEL_DEFINE_TYPE(Olk::MallocTrimmerSm);

MallocTrimmerSm::MallocTrimmerSm(const Kel::Ptr<TaskScheduler>& scheduler) : scheduler_(scheduler) {
  taskIs(Kel::allocate<TimerTask>(scheduler, kCheckPriority, "MallocTrimmer"));
  scheduleCheck();
}

void MallocTrimmerSm::scheduleCheck() { task()->scheduleTaskJitterUp(kCheckPeriod, kCheckJitter); }

void MallocTrimmerSm::handleCheck() {
  // Comes first, so that the early return below does not end the checks.
  scheduleCheck();
  const struct mallinfo2 heap = ::mallinfo2();
  // Free bytes may have been reused since; without the minimum the unsigned subtraction below
  // would wrap.
  trimmedBytes_ = std::min<U64>(trimmedBytes_, heap.fordblks);
  // With an arena of 1000, a quantum of 0.25, 600 bytes free and 400 of them trimmed, the growth
  // of 200 is within 250 and nothing happens.
  if (heap.fordblks - trimmedBytes_ <= mallocTrimQuantum() * heap.arena) return;
  ::malloc_trim(0);
  trimmedBytes_ = ::mallinfo2().fordblks;
  trimsInc();
}

}  // namespace Olk
