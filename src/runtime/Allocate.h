#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runtime/AllocTrack.h"
#include "runtime/Ptr.h"
#include "runtime/PtrInterface.h"

namespace Kel {

/// Counted memory for one object under construction. Unless it is handed over, the memory and the
/// count are given back.
class Allocation {
 public:
  template <class Tracked>
  Allocation(AllocTrackSlot<Tracked>& slot, std::size_t size)
      : Allocation(
            AllocTrackTypeInfo::trackAllocation(&slot.record, typeid(Tracked), sizeof(Tracked)),
            size) {}
  Allocation(const Allocation&) = delete;
  Allocation& operator=(const Allocation&) = delete;
  ~Allocation();

  void* memory() const { return memory_; }

  /// From here on the object's disposal frees the memory and counts the release.
  void handOver(PtrInterface& object) noexcept;

 private:
  explicit Allocation(AllocTrackTypeInfo& record);
  Allocation(AllocTrackTypeInfo& record, std::size_t size);

  AllocTrackTypeInfo* record_;  // Null once handed over.
  void* memory_ = nullptr;
};

/// The slot of the nearest class among T and its bases that declares one; else a slot for T alone.
template <class T>
auto& allocTrackSlot() {
  if constexpr (requires { T::kelAllocTrackTypeInfo_.record; }) {
    return T::kelAllocTrackTypeInfo_;
  } else {
    static constinit AllocTrackSlot<T> slot;
    return slot;
  }
}

/// Creates a counted object, tracks it, and switches its notifications on. A constructor that
/// throws leaves nothing behind.
template <class T, class... Args>
Ptr<T> allocate(Args&&... args) {
  static_assert(std::is_base_of_v<PtrInterface, T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  Allocation allocation(allocTrackSlot<T>(), sizeof(T));
  Ptr<T> object = Ptr<T>::adopt(::new (allocation.memory()) T(std::forward<Args>(args)...));
  PtrInterface& counted = *object;
  allocation.handOver(counted);
  counted.hasNotificationActiveIs(true);
  return object;
}

}  // namespace Kel
