/*
 * Builds and checks the header of a slab file, and holds the naming, detaching and error reporting
 * that each view of such a file shares. A live header is first copied, and validate() then judges
 * the copy, so the fields it compares belong together. validateClass() is a separate step that
 * ties the entry size to one size class.
 */
#include "Plint/Slab.h"

#include <utility>

#include "Plint/Reject.h"
#include "base/Exception.h"
#include "base/Hash.h"
#include "platform/Mem/SteadyCopy.h"

namespace Plint {

using Dravo::Hex;
using Dravo::Platform::DebugHandler;

namespace {

U32 checksumOf(U32 entrySize) { return Dravo::Util::hash(&entrySize, sizeof entrySize); }

}  // namespace

Slab::SlabHeader::SlabHeader(SharedMem::FenixId fenix, U32 entrySize, U32 numEntries)
    : magic(kMagic),
      version(kVersion),
      fenix(fenix),
      numEntries{0, numEntries},
      numOccupied(0),
      entrySize(entrySize),
      checksum(checksumOf(entrySize)),
      freeList(kNoEntry) {}

// Copying a header is therefore more than a plain copy: the source must be the live one, whose
// entry count is watched meanwhile.
Slab::SlabHeader::SlabHeader(const SlabHeader& live) {
  Mem::copyWhileSteady(this, &live, kSize, live.numEntries);
}

bool Slab::SlabHeader::validate(DebugHandler& handler, U64 size, SharedMem::FenixId wanted,
                                std::string& reason) const {
  const auto bad = [&](const auto&... text) {
    return reject(handler, reason, "SlabHeader::validate() ", text...);
  };
  // The size comes first, as a shorter file does not even hold the fields tested below.
  if (size < kSize) return bad("bad header file size: ", size, " wanted: ", kSize);
  if (magic != kMagic) return bad("bad magic: ", Hex(magic), " wanted: ", Hex(kMagic));
  if (version != kVersion) return bad("bad version: ", version, " wanted: ", kVersion);
  if (wanted != 0 && fenix != wanted) return bad("bad fenix:", Hex(fenix), " wanted:", Hex(wanted));
  // The checksum vouches for the entry size before the file size is computed from it.
  if (const U32 computed = checksumOf(entrySize); computed != checksum) {
    return bad("checksum fail: ", Hex(computed), " != ", Hex(checksum));
  }

  const U32 count = numEntries.value;
  if (numOccupied > count) return bad("bad numOccupied: ", numOccupied, " but numEntries: ", count);
  // In a slab without entries, the end mark is the one value that passes.
  if (freeList != kNoEntry && freeList >= count) {
    return bad("bad freeList: ", freeList, " maxIndex: ", count - 1);
  }
  // For 100 entries of 72 bytes the file needs 40 + 7200 = 7240 bytes; a longer file is accepted.
  if (const U64 needed = fileSize(count, entrySize); size < needed || !canHold(count, entrySize)) {
    return bad("bad shmem size: ", size, " wanted: ", needed, " for ", count, " entries");
  }
  return true;
}

bool Slab::SlabHeader::validateClass(DebugHandler& handler, U32 maxPayloadSize,
                                     std::string& reason) const {
  // A class of up to 64 payload bytes has entries of 72.
  const U32 wanted = maxPayloadSize + SlabEntry::kHeaderSize;
  if (entrySize == wanted) return true;
  return reject(handler, reason, "SlabHeader::validate() bad entrySize: ", entrySize,
                " wanted: ", wanted);
}

void Slab::SlabHeader::trace(DebugHandler& handler) const {
  DRAVO_TRACE(handler, 3, "SlabHeader()  magic:", Hex(magic), " version:", version,
              " fenix:", Hex(fenix), " numEntries:", numEntries, " entrySize:", entrySize,
              " freeList:", freeList);
}

Slab::Slab(DebugHandler& handler, const Mem::RootPath& rootPath, U32 slabIndex, bool local,
           std::string name)
    : Debuggable(handler),
      rootPath_(rootPath),
      mapping_(handler, rootPath, Dravo::concat("slab", slabIndex), local),
      name_(std::move(name)),
      slabIndex_(slabIndex) {}

void Slab::detach() {
  DRAVO_TRACE(debugHandler(), 5, "Slab::detach()");
  mapping_.detach();
  // The header lay in the mapping that is now gone, and attached() goes by this pointer.
  header_ = nullptr;
}

// The bound is the caller's count, so the last valid index is one less than the number shown.
void Slab::throwBeyondEnd(U32 index, U32 numEntries) const {
  Dravo::CorruptionDetectedException::throwException(
      name_, "::getEntry() index: ", index, " is beyond farthest possible index: ", numEntries);
}

}  // namespace Plint
