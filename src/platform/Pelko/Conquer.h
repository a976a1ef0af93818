// The notification queue: the writer's list of the slots that changed, which shadows consume. It
// lives in two files, of which one is active. Readers take no lock and the writer waits for none.
//
// 1. Sequences rise strictly along the active file, and its last record has the newest of all.
// 2. A record is complete before the count covers it. After that it can only become a tombstone.
// 3. Every change after `minSeq` has a record, or a later record names the same slot. `minSeq`
//    never falls, and never passes a reader that is connected.
// 4. When the active file is full, the records still needed are copied to the other file, and one
//    store of the swap word makes that one active. The first may then be overwritten at any time:
//    what a reader has read counts only if swapCount() is the same afterwards.

#pragma once

#include <cstddef>
#include <string>

#include "platform/Mem/Atomics.h"
#include "platform/Pelko/FileStamp.h"
#include "platform/Pelko/RootPath.h"

namespace Pelko {

/// The two files' layout and mappings, for the writer and for readers.
class Conquer {
 public:
  /// 0 or 1.
  using ConquerTableId = U32;
  static constexpr U32 kNumTables = 2;
  static constexpr const char* kFileNames[kNumTables] = {"conquer0", "conquer1"};
  static constexpr std::string_view kMagic = "PELKOCNQ";

  /// In place of a slot: the notification has been taken back.
  static constexpr U32 kTombstone = 0xFFFFFFFF;

  struct Record {
    /// In halves, as records are aligned to 4 bytes only.
    U32 sequenceLow;
    U32 sequenceHigh;
    U32 slot;

    U64 loadSequence() const {
      return U64{Mem::Atomics::load32(sequenceHigh)} << 32 | Mem::Atomics::load32(sequenceLow);
    }
    U32 loadSlot() const { return Mem::Atomics::load32(slot); }
  };

  /// The records follow `count` directly, so the padding at the end is the start of the first. The
  /// fields from `minSeq` to `corralEnd` are used in table 0 only, and speak for both.
  struct Header {
    FileStamp stamp;
    U64 minSeq = 0;
    /// Not 0 from a writer's attach to its detach, and so after one has died.
    U64 writerAttached = 0;
    /// The version counts the swaps; the value is the active table.
    Mem::VerU32 swap;
    /// The first and the last sequence of a slot shrink's notifications. The end is 0 while the
    /// shrink runs, and both are 0 when there is no corral.
    U64 corralStart = 0;
    U64 corralEnd = 0;
    /// The records that this file has room for.
    Mem::VerU32 size;
    /// The records written.
    U32 count = 0;

    U64 loadMinSeq() const { return Mem::Atomics::load64(minSeq); }
    /// Acquire: pairs with the writer's store after each record.
    U32 loadCount() const { return Mem::Atomics::load32(count); }
    /// Comes after every load made before it, so it can vouch for them.
    U32 swapCount() const {
      Mem::Atomics::recheckFence();
      return swap.loadVersion();
    }

    const Record* records() const { return reinterpret_cast<const Record*>(&count + 1); }
    Record* records() { return reinterpret_cast<Record*>(&count + 1); }

    /// A copy of a live header in which `size` and `count` belong together.
    Header snapshot() const;

    /// For a snapshot, with a `fileSize` read after it was taken: the file may be growing.
    bool validate(Dravo::Platform::DebugHandler& handler, U64 fileSize, SharedMem::FenixId fenixId,
                  std::string& reason) const;
    void trace(Dravo::Platform::DebugHandler& handler) const;
  };

  static constexpr U32 kHeaderSize = 72;
  static constexpr U32 kRecordSize = 12;
  static constexpr U64 fileSizeFor(U32 size) { return kHeaderSize + U64{kRecordSize} * size; }

  Conquer(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local);

  Mem::SharedMemWrapper& file(ConquerTableId id) { return files_[id]; }
  const Mem::SharedMemWrapper& file(ConquerTableId id) const { return files_[id]; }
  /// Null while that file is not attached. Valid until it is resized.
  const Header* header(ConquerTableId id) const { return static_cast<Header*>(files_[id].base()); }
  Header* header(ConquerTableId id) { return static_cast<Header*>(files_[id].base()); }

  /// Validates the headers of both files, which must be attached and may be in use.
  bool validateHeaders(SharedMem::FenixId fenixId, std::string& reason) const;

  void detach();

 private:
  Dravo::Platform::DebugHandler& handler_;
  Mem::SharedMemWrapper files_[kNumTables];
};

static_assert(sizeof(Conquer::Record) == Conquer::kRecordSize);
static_assert(sizeof(Conquer::Header) == Conquer::kHeaderSize);
static_assert(offsetof(Conquer::Header, minSeq) == 16 && offsetof(Conquer::Header, swap) == 32 &&
              offsetof(Conquer::Header, corralStart) == 40 &&
              offsetof(Conquer::Header, size) == 56 && offsetof(Conquer::Header, count) == 64);

}  // namespace Pelko
