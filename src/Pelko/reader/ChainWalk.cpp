#include "Pelko/reader/ChainWalk.h"

namespace Pelko {
namespace {

using Corruption = Dravo::CorruptionDetectedException;

}  // namespace

ChainWalk::Length ChainWalk::first(IterHint& hint) {
  const U32 numBuckets = reader_.buckets_.numBuckets();
  for (U32 emptyBuckets = 0;;) {
    const Footing footing(*reader_.buckets_[bucket_]);
    if (footing.ref() == SlotLink::kEnd) {
      verifyNextBucket(footing.ref());
      DRAVO_TRACE(reader_.debugHandler(), 8, "PelkoReader::first() none found!");
      return std::nullopt;
    }
    if (footing.atEnd()) {
      if (++emptyBuckets >= numBuckets) {
        Corruption::throwException("PelkoReader::first() has bucket cycle detected, bucketCount: ",
                                   emptyBuckets, " numBuckets: ", numBuckets);
      }
      verifyNextBucket(footing.ref());
      bucket_ = SlotLink::indexOf(footing.ref());
      continue;
    }

    const Stop stop = visit(footing.ref(), Goal::successor);
    if (!footing.holds()) {
      ++reader_.counters_.chainRestarts;
      continue;
    }
    if (!stop.occupied()) {
      Corruption::throwException("PelkoReader::first() slot:", stop.ref,
                                 " not marked as occupied key:", keyText(stop));
    }
    // A later bucket that leads back to the key, or before it, would make an iteration endless.
    if (!sound(stop) || stop.order <= 0) {
      Corruption::throwException("PelkoReader::first() corrupt key detected, key:", keyText(stop),
                                 " bucket:", bucket_);
    }
    hint = {stop.state, stop.ref, bucket_};
    DRAVO_TRACE(reader_.debugHandler(), 9, "PelkoReader::first() ", valueText(stop),
                " found at bucket ", bucket_, ", saving ", hint);
    return stop.length;
  }
}

ChainWalk::Length ChainWalk::next(IterHint& hint) {
  auto& handler = reader_.debugHandler();
  const auto key = [this] { return reader_.form_.keyText(key_); };

  const std::optional<Stop> hinted = followHint(hint);
  if (!hinted) ++reader_.counters_.hintMisses;
  const Stop stop = hinted ? *hinted : seek<Goal::successor>();

  if (!stop.atEnd()) {
    const IterHint saved{stop.state, stop.ref, bucket_};
    DRAVO_TRACE(handler, 9, "PelkoReader::doNext() ", key(), " success ", valueText(stop),
                hinted ? Dravo::concat(" using ", hint, ", saving new slot hint ", stop.ref)
                       : Dravo::concat(", saving ", saved));
    hint = saved;
    return stop.length;
  }
  verifyNextBucket(stop.ref);
  if (stop.ref == SlotLink::kEnd) {
    DRAVO_TRACE(handler, 9, "PelkoReader::doNext() ", key(), " failed");
    return std::nullopt;
  }
  bucket_ = SlotLink::indexOf(stop.ref);
  DRAVO_TRACE(handler, 9, "PelkoReader::doNext() ", key(), " next bucket ", bucket_,
              hinted ? Dravo::concat(" using ", hint) : "");
  return first(hint);
}

// A hint may be of any age, or of another table, so it proves nothing and whatever looks wrong here
// is left for the search to judge. Its bucket is not relied on: the count may have changed since.
std::optional<ChainWalk::Stop> ChainWalk::followHint(const IterHint& hint) {
  if (hint.slot >= reader_.capacity() || hint.bucket >= reader_.buckets_.numBuckets()) return {};
  const Slot& slot = reader_.slots_[hint.slot];
  // The link before the state: a slot that leaves its chain changes its state before its link.
  const Footing footing(slot.link);
  if (!holdsKey(slot, hint.state)) return {};
  if (footing.atEnd()) return Stop{footing.ref()};

  const Stop stop = visit(footing.ref(), Goal::successor);
  if (!footing.holds() || !sound(stop) || stop.order <= 0) return {};
  return stop;
}

// The state word alone would not do: it starts afresh in a slot that was shrunk away and regrown.
bool ChainWalk::holdsKey(const Slot& slot, U32 state) {
  if (Mem::Atomics::load32(slot.state) != state) return false;
  const StoredForm& form = reader_.form_;
  const auto reading = reader_.slots_.copyValue(slot, buffer_, form.keySize);
  return reading.state == state && reading.length >= form.keySize &&
         form.compare(buffer_, key_) == 0;
}

void ChainWalk::verifyNextBucket(U32 terminator) const {
  const U32 next = terminator == SlotLink::kEnd ? 0 : SlotLink::indexOf(terminator);
  const U32 count = reader_.buckets_.numBuckets();
  if (next == successorBucket(bucket_, count)) return;
  if (const U32 half = count / 2; half && next == successorBucket(bucket_ % half, half)) return;
  Corruption::throwException("PelkoReader::verifyNextBucket() has bucket: ", bucket_,
                             " with next bucket: ", next, " and numBuckets: ", count);
}

// More hops than slots are not yet a cycle: the writer may have been appending to the run as fast
// as it was walked, with slots taken from behind the walk. A cycle comes back to where it is now.
void ChainWalk::checkForCycle(Goal goal, U32 index, U32 hops) const {
  const Footing start(reader_.slots_[index].link);
  U32 ref = start.ref();
  for (U32 step = 0; step < reader_.capacity() && !SlotLink::isTerminator(ref); ++step) {
    if (ref == index && start.holds()) {
      Corruption::throwException("PelkoReader::", goal == Goal::key ? "doLookup" : "doNext",
                                 "() hash chain cycle detected, slotCount:", hops,
                                 " capacity:", reader_.capacity());
    }
    ref = reader_.slots_[ref].link.load().ref;
  }
}

void ChainWalk::throwUnsound(Goal goal, const Stop& stop) const {
  const char* const operation =
      goal == Goal::key ? "PelkoReader::doLookup()" : "PelkoReader::doNext()";
  if (!stop.occupied()) {
    Corruption::throwException(operation, " slot:", stop.ref,
                               " not marked as occupied key:", keyText(stop));
  }
  // The text names the slot's own key, which the walk may have had no need to read.
  Stop culprit = stop;
  if (const auto reading = reader_.slots_.getValue(stop.ref, buffer_); reading.occupied()) {
    culprit.length = reading.length;
  }
  Corruption::throwException(operation, " corrupt key detected key:", keyText(culprit),
                             goal == Goal::key ? " bucketIndex:" : " bucketIndex ", bucket_);
}

void ChainWalk::traceHop(const Stop& stop, U32 onward) const {
  auto& handler = reader_.debugHandler();
  if (!handler.enabled(9)) return;
  const std::string prefix = "PelkoReader::doNext() " + reader_.form_.keyText(key_);
  DRAVO_TRACE(handler, 9, prefix, " comparing slot ", stop.ref, " ",
              stop.length ? keyText(stop) : "");
  if (stop.order > 0) return;
  DRAVO_TRACE(handler, 9, prefix, " next slot ", SlotLink::indexOf(onward), " success ");
}

// Of the slot's value if that was read, or else the key that the walk is after.
std::string ChainWalk::keyText(const Stop& stop) const {
  const void* const key = stop.length ? buffer_ : key_;
  return key ? reader_.form_.keyText(key) : "";
}

std::string ChainWalk::valueText(const Stop& stop) const {
  return reader_.form_.valueText(buffer_, *stop.length);
}

}  // namespace Pelko
