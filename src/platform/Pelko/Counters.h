// What a back end has done since it attached. A size is in bytes and as of the moment when the
// record was asked for.

#pragma once

#include <array>

#include "base/Types.h"

namespace Pelko {

using SlabSizes = std::array<U64, 32>;

namespace Writer {

struct Counters {
  U64 slotAllocs = 0;
  U64 slotFrees = 0;
  /// Resizes that moved the mapping.
  U64 slotRemaps = 0;
  U64 slotGrows = 0;
  U64 slotShrinks = 0;
  U64 bucketGrows = 0;
  U64 bucketShrinks = 0;
  /// Iteration steps whose hint was of no use.
  U64 nextSlowPath = 0;
  U64 directBegins = 0;
  U64 directCommits = 0;
  /// Events that the writer sentry has seen.
  U64 watchEvents = 0;

  U64 slotsMappedSize = 0;
  U64 bucketsMappedSize = 0;
  SlabSizes slabMappedSizes{};

  /// Of the newest notification; it continues across restarts.
  U64 sequence = 0;
  /// Notifications taken back because their slot changed again.
  U32 tombstones = 0;
  U64 queueSwaps = 0;
  /// Times that the queue could not grow, and its readers had to start over.
  U64 queueOverflows = 0;
  U64 queuePrimaryMappedSize = 0;
  U64 queueSecondaryMappedSize = 0;
  U32 queueCapacity = 0;
  U32 queueRecords = 0;
  U32 queueActiveTable = 0;
  U32 queueReaders = 0;
};

}  // namespace Writer

namespace Reader {

struct Counters {
  /// Value reads that met a replacement in progress.
  U32 lookasideReads = 0;
  /// Walks begun again because a link changed underfoot.
  U32 chainRestarts = 0;
  /// Iteration steps whose hint was of no use.
  U32 hintMisses = 0;
  U32 slotResizes = 0;
  /// Resizes that moved the mapping.
  U32 slotRemaps = 0;
  U32 bucketResizes = 0;
  /// Of the reader mounter.
  U32 watchEvents = 0;
  U32 remountTimeouts = 0;

  U64 slotsMappedSize = 0;
  U64 bucketsMappedSize = 0;
  SlabSizes slabMappedSizes{};

  // The rest belongs to a shadow. First, its connection and its reading of the queue.

  /// Up to which the shadow is current.
  U64 sequence = 0;
  U32 connections = 0;
  U32 readerKicks = 0;
  U32 conquerSwaps = 0;
  U32 conquerSearchSteps = 0;
  U32 conquerEmpty = 0;
  U32 conquerCaughtUp = 0;
  U32 conquerTombstones = 0;
  /// Notifications applied.
  U32 conquerNotifications = 0;
  U32 conquerYields = 0;
  U32 conquerRemaps = 0;
  U32 conquerBaseMoves = 0;
  /// Notifications taken back while their slot was being read.
  U32 failedSlots = 0;
  std::array<U64, 2> conquerMappedSize{};

  /// Reached by the last complete synchronisation.
  U64 syncSequence = 0;
  U32 syncYields = 0;
  U32 resyncs = 0;

  /// Keys in the local index.
  U32 members = 0;
  U32 shadowGrows = 0;
  U32 shadowShrinks = 0;
  U32 shadowCacheHits = 0;
  U32 shadowCacheMisses = 0;
  /// Values that, when read, already belonged to another key than the local slot.
  U32 shadowKeyMismatches = 0;
  U32 shadowHintlessNexts = 0;
  U32 shadowBucketGrows = 0;
  U32 shadowBucketShrinks = 0;
  U32 shadowPatches = 0;
  U32 shadowIndexWrites = 0;
  U32 shadowMovedKeys = 0;
  U64 shadowMappedSize = 0;
  U64 fenixMappedSize = 0;
};

}  // namespace Reader
}  // namespace Pelko
