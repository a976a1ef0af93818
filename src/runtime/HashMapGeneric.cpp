/*
 * Keeps members in sorted chains whose concatenation is one global order, whatever the number of
 * buckets. Insertion, iteration and lookup by key all go through placeBehind(), which finds the
 * two neighbours of a spot; linkIs() then changes the link in front of it, or firstFrom() moves on
 * to the next member. Links own references, so each change secures the rest of a chain before it
 * overwrites the link that held it.
 */
#include "runtime/HashMapGeneric.h"

#include <bit>
#include <utility>

#include "base/Assert.h"

namespace Kel {
namespace {

// The buckets double above one member each and halve below one member in this many.
constexpr U32 kSparseBuckets = 4;

}  // namespace

HashMapGeneric::HashMapGeneric(const HashMapVTableGeneric& vtable, U32 minBuckets)
    : vtable_(vtable), minLog2Buckets_(static_cast<U8>(std::countr_zero(minBuckets))) {}

void HashMapGeneric::newMemberG(const Ptr<PtrInterface>& member, const void* key) {
  DRAVO_ASSERT(!vtable_.next(member.get()), "the object is in a collection already");
  // Comes before the search, since a resize would make the found place stale. With 8 buckets, the
  // ninth member doubles them to 16.
  if (size_ >= bucketCount()) resize(buckets_ ? log2Buckets_ + 1 : minLog2Buckets_);

  const Place place = placeBehind(vtable_.hash(member.get()), key, nullptr);
  DRAVO_ASSERT(!place.before || !vtable_.keyEquals(key, place.before), "the key is taken");
  // The new member must hold the rest of the chain before linkIs() drops the reference that led
  // there.
  vtable_.setNext(member.get(), place.behind);
  linkIs(place.bucket, place.before, member.get());
  ++size_;
  ++version_;
}

void HashMapGeneric::deleteMember(const Ptr<PtrInterface>& member) {
  if (!member || empty()) return;
  // `member` may be the very link that is overwritten below. This copy also delays the release
  // until the chains, size and any resize are done.
  const Ptr<PtrInterface> leaving = member;

  const U32 bucket = bucketIndex(vtable_.hash(leaving.get()), log2Buckets_);
  PtrInterface* before = nullptr;
  for (PtrInterface* at = buckets_[bucket].get(); leaving != at; at = vtable_.next(at)) {
    if (!at) return;
    before = at;
  }
  linkIs(bucket, before, vtable_.next(leaving.get()));
  vtable_.setNext(leaving.get(), nullptr);
  --size_;
  ++version_;

  // Of 16 buckets, the deletion that leaves 3 members halves them to 8. The gap to the doubling
  // point keeps alternating insertions and deletions from resizing each time.
  if (log2Buckets_ > minLog2Buckets_ && size_ < bucketCount() / kSparseBuckets) {
    resize(log2Buckets_ - 1);
  }
}

void HashMapGeneric::emptyAllBuckets() noexcept {
  // A member's destructor may add another.
  while (buckets_) {
    const U32 count = bucketCount();
    const std::unique_ptr<HashMapLink[]> buckets = std::move(buckets_);
    log2Buckets_ = 0;
    size_ = 0;
    ++version_;

    for (U32 i = 0; i < count; ++i) {
      // Each member is cut from its successor before it is released, so a long chain does not
      // unwind through nested destructors.
      while (const HashMapLink member = std::move(buckets[i])) {
        buckets[i] = vtable_.next(member.get());
        vtable_.setNext(member.get(), nullptr);
      }
    }
  }
}

U32 HashMapGeneric::bucketLength(U32 bucket) const {
  U32 length = 0;
  for (const PtrInterface* at = buckets_[bucket].get(); at; at = vtable_.next(at)) ++length;
  return length;
}

PtrInterface* HashMapGeneric::findNextG(const PtrInterface* after, int* bucket) const {
  *bucket = -1;
  if (!after || empty()) return findNextBucket(bucket);
  // Searches by the key of `after`, not by its link, which is null once it has been deleted.
  return firstFrom(placeBehind(vtable_.hash(after), nullptr, after), bucket);
}

PtrInterface* HashMapGeneric::findNextBucket(int* bucket) const {
  for (U32 i = *bucket + 1, count = bucketCount(); i < count; ++i) {
    if (buckets_[i]) {
      *bucket = static_cast<int>(i);
      return buckets_[i].get();
    }
  }
  *bucket = -1;
  return nullptr;
}

PtrInterface* HashMapGeneric::startAtHash(const void* key, U32 rhash, int* bucket) const {
  *bucket = -1;
  if (empty()) return nullptr;
  Place place = placeBehind(rhash, key, nullptr);
  // The search passes equal keys, so a match can only be the member just before the place.
  if (place.before && vtable_.keyEquals(key, place.before)) place.behind = place.before;
  return firstFrom(place, bucket);
}

// The place behind all that orders at or before `member`'s key, or without a member `key`.
HashMapGeneric::Place HashMapGeneric::placeBehind(U32 rhash, const void* key,
                                                  const PtrInterface* member) const {
  Place place{bucketIndex(rhash, log2Buckets_), nullptr, chainOf(rhash)};
  while (place.behind) {
    const U32 other = vtable_.hash(place.behind);
    // Members with the same rhash are ordered by key; the hash alone would not settle their place.
    if (rhash < other || (rhash == other && vtable_.keyLessThan(key, place.behind, member))) break;
    place.before = std::exchange(place.behind, vtable_.next(place.behind));
  }
  return place;
}

PtrInterface* HashMapGeneric::firstFrom(const Place& place, int* bucket) const {
  *bucket = static_cast<int>(place.bucket);
  return place.behind ? place.behind : findNextBucket(bucket);
}

void HashMapGeneric::linkIs(U32 bucket, PtrInterface* before, PtrInterface* member) {
  if (before) {
    vtable_.setNext(before, member);
  } else {
    buckets_[bucket] = member;
  }
}

// The members come in their final order, so each goes to the end of its new chain.
void HashMapGeneric::resize(U8 log2Buckets) {
  const U32 oldCount = bucketCount();
  const auto old = std::exchange(buckets_, std::make_unique<HashMapLink[]>(1u << log2Buckets));
  log2Buckets_ = log2Buckets;
  ++version_;

  PtrInterface* last = nullptr;
  // Going from 16 buckets to 8, old buckets 6 and 7 both feed bucket 3, one after the other. So if
  // a new bucket has members already, `last` is its tail.
  for (U32 i = 0; i < oldCount; ++i) {
    while (const HashMapLink member = std::move(old[i])) {
      old[i] = vtable_.next(member.get());
      // Without this, the tail of a split chain would still lead into the next bucket's members.
      vtable_.setNext(member.get(), nullptr);
      const U32 bucket = bucketIndex(vtable_.hash(member.get()), log2Buckets_);
      linkIs(bucket, buckets_[bucket] ? last : nullptr, member.get());
      last = member.get();
    }
  }
}

}  // namespace Kel
