#pragma once

#include <memory>

#include "base/DebugHandler.h"
#include "base/Scheduler.h"
#include "base/Types.h"

namespace Pelko {

class ShadowCore;

/// Brings a shadow's store level with the writer's slot file by applying every slot to it, from
/// the highest index down, in time slices.
///
/// The direction matters. A shrinking writer moves keys to lower slots, so a walk downwards meets
/// a key's new slot after its old one and is left with the right one.
class Syncer final : public Dravo::Debuggable, private Dravo::Platform::CallbackHandler {
 public:
  explicit Syncer(ShadowCore& shadow);

  /// Starts a walk over slots `numSlots` - 1 to 0, in place of any that is under way.
  void sync(U32 numSlots, bool resync);
  /// Pauses the walk after the slot in hand, or resumes it.
  void notifying(bool enable);
  /// False from sync() until the walk completes, even if it has no slot to apply.
  bool done() const { return !pending_; }

 private:
  void callback() override;
  /// One time slice.
  void doSync();
  /// False if the shadow has ended, through corruption or at the hands of a callback.
  bool applyNextSlot();

  ShadowCore& shadow_;
  const std::shared_ptr<Dravo::Platform::CallbackControl> callbackControl_;
  bool pending_ = false;
  bool stop_ = false;
  bool resync_ = false;
  /// The number of slots still to apply; the next one is currentSlot_ - 1.
  U32 currentSlot_ = 0;
};

}  // namespace Pelko
