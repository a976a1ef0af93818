#pragma once

#include "base/Types.h"
#include "runtime/ListLink.h"

namespace Kel {

/// The base of both hash collections, which keeps each in a process-wide list for as long as it
/// lives. That costs a map two links, and its operations nothing: buckets are measured only when
/// somebody asks (see HashMapDistribution.h).
class LiveHashMap : private ListLink {
 public:
  /// Calls `visit` with every live map; it must not create or destroy one. No other thread may be
  /// using a map meanwhile.
  template <class Visit>
  static void forEach(Visit visit) {
    forEach([](void* context, const LiveHashMap& map) { (*static_cast<Visit*>(context))(map); },
            &visit);
  }

  /// 0 until the first entry arrives.
  virtual U32 bucketCount() const = 0;
  virtual U32 bucketLength(U32 bucket) const = 0;

 protected:
  LiveHashMap();
  ~LiveHashMap();

 private:
  static void forEach(void (*visit)(void*, const LiveHashMap&), void* context);
};

}  // namespace Kel
