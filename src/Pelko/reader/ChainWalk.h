#pragma once

#include <optional>

#include "Pelko/reader/TableReader.h"
#include "base/Hash.h"

namespace Pelko {

/// One attempt at a lookup or an iteration step, on the mappings as they are. The rules are in
/// TableReader.h; rule 3 is left to the caller.
///
/// A walk that began before the writer doubled or halved the buckets is thrown away. One that
/// stands can still meet the writer halfway through either, while the runs are joined in pairs: so
/// whatever is right for half the count is accepted too.
class ChainWalk {
 public:
  using Length = TableReader::Length;

  /// `key` and its `hash` are what the walk is after; first() has none.
  ChainWalk(TableReader& reader, void* buffer, const void* key = nullptr, U32 hash = 0)
      : reader_(reader),
        buffer_(buffer),
        key_(key),
        rhash_(Dravo::Util::reverse(hash)),
        bucket_(reader.buckets_.bucketOf(hash)) {}

  Length lookup() {
    const Stop stop = seek<Goal::key>();
    if (stop.order == 0) return stop.length;
    // A run may end only in a bucket that exists.
    if (stop.atEnd() && stop.ref != SlotLink::kEnd) reader_.buckets_[SlotLink::indexOf(stop.ref)];
    return std::nullopt;
  }

  /// `hint` is written only along with a value.
  Length first(IterHint& hint);
  Length next(IterHint& hint);

 private:
  using Slot = SlotTable::Slot;

  enum class Goal { key, successor };

  /// A link as it was when the walk followed it.
  class Footing {
   public:
    explicit Footing(const SlotLink& link) : link_(&link), seen_(link.load()) {}

    U32 ref() const { return seen_.ref; }
    bool atEnd() const { return SlotLink::isTerminator(seen_.ref); }
    /// Every load that this vouches for was an acquire, so none can move after it.
    bool holds() const { return link_->load() == seen_; }

   private:
    const SlotLink* link_;
    SlotLink seen_;
  };

  /// Where a walk has come to: a slot, or the terminator of its run.
  struct Stop {
    U32 ref;
    /// Negative, zero or positive as it sorts before, with or after the key.
    int order = 1;
    U32 state = 0;
    U32 rhash = 0;
    /// Of its value, if that was copied into the buffer.
    Length length = {};

    bool atEnd() const { return SlotLink::isTerminator(ref); }
    bool occupied() const { return state & Slot::OCCUPIED; }
  };

  /// Walks the key's run up to the key, or up to what follows it.
  template <Goal goal>
  Stop seek() {
    Footing footing(*reader_.buckets_[bucket_]);
    for (U32 hops = 1; !footing.atEnd(); ++hops) {
      if (hops > reader_.capacity()) [[unlikely]] {
        checkForCycle(goal, footing.ref(), hops);
        hops = 0;
      }
      const Stop stop = visit(footing.ref(), goal);
      const Footing onward(reader_.slots_[stop.ref].link);
      if (!footing.holds()) [[unlikely]] {
        ++reader_.counters_.chainRestarts;
        footing = Footing(*reader_.buckets_[bucket_]);
        hops = 0;
        continue;
      }
      if (goal == Goal::key && stop.order == 0) return stop;
      if (!sound(stop)) [[unlikely]]
        throwUnsound(goal, stop);
      if (goal == Goal::successor) traceHop(stop, onward.ref());
      if (stop.order > 0) return stop;
      footing = onward;
    }
    return {footing.ref()};
  }

  /// Compares a slot with the key. The stored hash mostly settles that without touching the value,
  /// which is copied only if it does not, or if it is the successor that is wanted.
  Stop visit(U32 index, Goal goal) {
    const Slot& slot = reader_.slots_[index];
    Stop stop{index};
    stop.state = Mem::Atomics::load32(slot.state);
    stop.rhash = Mem::Atomics::load32(slot.rhash);
    const bool tied = key_ && stop.rhash == rhash_;
    if (stop.rhash < rhash_) stop.order = -1;

    if (tied || (goal == Goal::successor && stop.order > 0)) {
      const auto reading = reader_.slots_.getValue(index, buffer_);
      stop.state = reading.state;
      if (!stop.occupied()) return stop;
      stop.length = reading.length;
      if (tied) stop.order = reader_.form_.compare(buffer_, key_);
    }
    return stop;
  }

  /// Whether the slot is one that the present bucket's run may hold.
  bool sound(const Stop& stop) const {
    const U32 hash = Dravo::Util::reverse(stop.rhash);
    const U32 mask = reader_.buckets_.numBuckets() - 1;
    return stop.occupied() && ((hash & mask) == bucket_ || (hash & mask / 2) == bucket_) &&
           (!stop.length || reader_.form_.hash(buffer_) == hash);
  }

  std::optional<Stop> followHint(const IterHint& hint);
  bool holdsKey(const Slot& slot, U32 state);
  void verifyNextBucket(U32 terminator) const;

  void traceHop(const Stop& stop, U32 onward) const;
  std::string keyText(const Stop& stop) const;
  std::string valueText(const Stop& stop) const;
  [[gnu::cold]] void checkForCycle(Goal goal, U32 index, U32 hops) const;
  [[noreturn, gnu::cold]] void throwUnsound(Goal goal, const Stop& stop) const;

  TableReader& reader_;
  void* const buffer_;
  const void* const key_;
  const U32 rhash_;
  /// Whose run the walk is in.
  U32 bucket_;
};

}  // namespace Pelko
