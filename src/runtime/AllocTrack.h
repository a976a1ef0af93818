// Per-type allocation records.
//
// A record is made when its type is first allocated and is never removed. The registry needs no
// constructor or destructor, so objects may come and go while any library is loaded or unloaded.

#pragma once

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/Types.h"

namespace Kel {

class AllocTrackTypeInfo {
 public:
  /// Counts `count` allocations in `*record`, which is looked up or made when it is still null.
  static AllocTrackTypeInfo& trackAllocation(AllocTrackTypeInfo** record,
                                             const std::type_info& type, std::size_t size,
                                             std::size_t count = 1);
  static void trackDeallocation(AllocTrackTypeInfo* record, std::size_t count = 1) noexcept;

  /// Every record, oldest first.
  static std::vector<const AllocTrackTypeInfo*> records();

  /// The record with an id() that has been seen.
  static AllocTrackTypeInfo* withId(U32 id) noexcept;

  /// Never 0.
  U32 id() const { return id_; }
  const std::string& typeName() const { return typeName_; }
  /// The bytes counted for each allocation.
  std::size_t size() const { return size_; }
  U64 currentAllocations() const;
  U64 totalAllocations() const;

 private:
  AllocTrackTypeInfo(U32 id, std::string typeName, std::size_t size);
  static AllocTrackTypeInfo* recordIs(const std::type_info& type, std::size_t size);

  const U32 id_;
  const std::string typeName_;
  const std::size_t size_;
  U64 current_ = 0;
  U64 total_ = 0;
};

/// Makes T a tracked type: its objects, and those of derived classes that do not repeat the line,
/// are counted under T's name and size.
///
///   static inline Kel::AllocTrackSlot<T> kelAllocTrackTypeInfo_;
template <class T>
struct AllocTrackSlot {
  AllocTrackTypeInfo* record = nullptr;  // Null until the first allocation.
};

}  // namespace Kel
