// The part of the intrusive hash collection that does not depend on the member's type.
//
// 1. Chains, taken bucket after bucket, hold the members in the order of HashOrder.h.
// 2. A bucket's head and a member's link each hold one reference. A member that is in no collection
//    has a null link.
// 3. The version changes whenever a chain does.
// 4. A member is released only once the collection is whole again, so its destructor may use it.

#pragma once

#include <memory>

#include "base/Types.h"
#include "runtime/HashOrder.h"
#include "runtime/LiveHashMap.h"
#include "runtime/PtrInterface.h"

namespace Kel {

/// The field through which a member leads to the next of its chain.
using HashMapLink = Ptr<PtrInterface>;

/// What the generic part must know of a member type. `key` points to that type's key.
class HashMapVTableGeneric {
 public:
  /// The rhash of the member's key.
  virtual U32 hash(const PtrInterface* member) const = 0;
  virtual bool keyEquals(const void* key, const PtrInterface* member) const = 0;
  /// Whether b's key, or without b `key`, orders before a's. With neither: true.
  virtual bool keyLessThan(const void* key, const PtrInterface* a, const PtrInterface* b) const = 0;
  virtual void setNext(PtrInterface* member, PtrInterface* next) const = 0;
  virtual PtrInterface* next(const PtrInterface* member) const = 0;

 protected:
  ~HashMapVTableGeneric() = default;
};

class HashMapGeneric : public LiveHashMap {
 public:
  U32 size() const { return size_; }
  bool empty() const { return size_ == 0; }
  U32 version() const { return version_; }

  /// Does nothing for an object that is not a member.
  void deleteMember(const Ptr<PtrInterface>& member);
  void emptyAllBuckets() noexcept;

  U32 bucketCount() const final { return buckets_ ? 1u << log2Buckets_ : 0; }
  U32 bucketLength(U32 bucket) const final;

 protected:
  /// The first member brings `minBuckets` buckets, a power of two, and there are never fewer.
  HashMapGeneric(const HashMapVTableGeneric& vtable, U32 minBuckets);
  ~HashMapGeneric() { emptyAllBuckets(); }

  /// No member may have `key` yet.
  void newMemberG(const Ptr<PtrInterface>& member, const void* key);

  PtrInterface* chainOf(U32 rhash) const {
    return buckets_ ? buckets_[bucketIndex(rhash, log2Buckets_)].get() : nullptr;
  }

  // Each of these yields a member and its bucket, or null and -1.

  /// The member behind `after`, which need no longer be one; the first when `after` is null.
  PtrInterface* findNextG(const PtrInterface* after, int* bucket) const;
  /// The first member of the buckets behind `*bucket`.
  PtrInterface* findNextBucket(int* bucket) const;
  /// The member with `key`, or else the first behind the place where it would be.
  PtrInterface* startAtHash(const void* key, U32 rhash, int* bucket) const;

 private:
  /// Two neighbours in a chain; either may be null.
  struct Place {
    U32 bucket;
    PtrInterface* before;
    PtrInterface* behind;
  };

  Place placeBehind(U32 rhash, const void* key, const PtrInterface* member) const;
  PtrInterface* firstFrom(const Place& place, int* bucket) const;
  void linkIs(U32 bucket, PtrInterface* before, PtrInterface* member);
  void resize(U8 log2Buckets);

  const HashMapVTableGeneric& vtable_;
  std::unique_ptr<HashMapLink[]> buckets_;
  U32 version_ = 0;
  U32 size_ = 0;
  U8 log2Buckets_ = 0;
  const U8 minLog2Buckets_;
};

}  // namespace Kel
