#pragma once

#include <cstddef>

#include "base/Types.h"
#include "runtime/CountWord.h"
#include "runtime/Ptr.h"

namespace Kel {

class NotifieeList;
struct KelType;

/// The base of every counted object. Create one with Kel::allocate and hold it through a Kel::Ptr.
///
/// A constructor runs with the creator's reference in place, and a destructor with the disposal bit
/// set, so both may pass `this` around in counted pointers. No such pointer may outlive the
/// destructor.
class PtrInterface : public VFPtrInterface {
 public:
  class NotifieeConst;
  /// Redeclared by each type of the kit, which finds its base this way.
  using KelSelf = PtrInterface;

  PtrInterface(const PtrInterface&) = delete;
  PtrInterface& operator=(const PtrInterface&) = delete;

  /// Null for a type that notifies nobody.
  virtual NotifieeList* notifieeList() const { return nullptr; }

  /// Kel::allocate switches notifications on once the object is constructed.
  virtual void hasNotificationActiveIs(bool active) {
    count_.flagIs(CountWord::kNotificationActive, active);
  }

  /// Called with true when the last reference has gone, while the object is still whole. If a new
  /// reference is kept, the object lives on, and is told so by a second call with false. Must not
  /// throw.
  virtual void zeroReferencesIs(bool) {}

  /// Null for a type that reflection does not know.
  virtual const KelType* fwkType() const { return nullptr; }

  virtual ~PtrInterface();

  bool hasNotificationActive() const { return count_.flag(CountWord::kNotificationActive); }

  bool kelMarkedForDeletion() const { return count_.flag(CountWord::kMarkedForDeletion); }
  void kelMarkedForDeletionIs(bool marked) const {
    count_.flagIs(CountWord::kMarkedForDeletion, marked);
  }

  /// True from the release of the last reference on. Whoever reaches the object through an
  /// uncounted link must not keep a counted pointer to it then.
  bool kelDisposing() const { return count_.flag(CountWord::kDisposing); }

  U32 references() const { return count_.references(); }
  void referencesInc() const noexcept { count_.increment(); }

  /// Returns what is left under the count mask; after zero the object must not be touched.
  U32 referencesDec() const noexcept {
    const U32 left = count_.decrement();
    if (left == 0) handleZeroRef();
    return left;
  }

  /// Storage for a counted object, which the global operator delete frees.
  static void* kelMemAlloc(std::size_t size) { return ::operator new(size); }

 protected:
  PtrInterface() = default;

 private:
  friend class Allocation;

  void handleZeroRef() const noexcept;

  mutable CountWord count_;
  U32 allocTrackId_ = 0;  // The record that counts this object; 0 for none.
};

}  // namespace Kel
