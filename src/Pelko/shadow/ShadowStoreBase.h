#pragma once

#include <cstddef>

#include "base/Types.h"

namespace Pelko {

/// A shadow's local picture of its table, as the synchroniser and the queue reader feed it.
class ShadowStoreBase {
 public:
  /// The sequence of a slot that is applied by a synchronisation, not for a notification.
  static constexpr U64 kNoSequence = ~U64{0};

  virtual ~ShadowStoreBase() = default;

  /// False if a mapping or memory that the store needs cannot be had.
  virtual bool initialize() = 0;
  /// Empties the store for good. May be called from one of its callbacks.
  virtual void flush() = 0;
  /// Ends the callbacks for good, also those of a doSlot() or flush() that is running.
  virtual void silence() = 0;

  /// Makes the local slot agree with the shared one as it is now, and runs the callbacks for the
  /// difference. False, with nothing changed, if the notification has been withdrawn meanwhile.
  virtual bool doSlot(U32 slotIndex, U64 sequence, bool resync) = 0;

  virtual std::size_t shadowMappedSize() const = 0;
  virtual std::size_t fenixMappedSize() const = 0;
  virtual U32 numSlots() const = 0;
};

}  // namespace Pelko
