/*
 * Formats the header of the slot file, decides whether an existing one can be used, and drops the
 * view of the file on detach. The fields that are fixed at creation are protected by a checksum,
 * while the slot counts and the free list head, which change as the table is used, are checked by
 * range. validate() judges whether the header is sound and the file large enough; validateType()
 * judges whether the table was made for the caller's values.
 */
#include "Pelko/SlotTable.h"

#include <cstring>

#include "Plint/Reject.h"
#include "base/Exception.h"
#include "base/Hash.h"
#include "platform/Mem/SteadyCopy.h"

namespace Pelko {

using Dravo::Hex;
using Dravo::Platform::DebugHandler;
using Header = SlotTable::Header;

namespace {

using NameField = char[Header::kNameSize];

/// A damaged field may lack its terminator.
std::string_view nameIn(const NameField& field) { return {field, strnlen(field, sizeof field)}; }

// A name of 63 characters fits with its terminator; one of 64 throws instead of being cut short.
void storeName(DebugHandler& handler, NameField& field, std::string_view name, const char* what) {
  if (name.size() >= sizeof field) {
    const std::string text =
        Dravo::concat("SlotTable::Header() ", what, name, " exceeds ", sizeof field, " characters");
    DRAVO_TRACE(handler, 0, text);
    Dravo::InvalidInitializeException::throwException(text);
  }
  // The whole field is cleared because the checksum covers all 64 bytes, including those behind
  // the name.
  std::memset(field, 0, sizeof field);
  name.copy(field, name.size());
}

// A field that changes while the table is in use must stay out of this sum, or validate() would
// refuse the table after the first change.
U32 checksumOf(const Header& header) {
  const auto sum = [](const auto&... field) {
    return (Dravo::Util::hash(&field, sizeof field) + ...);
  };
  return sum(header.valueType, header.classType, header.valueSize, header.slotSize, header.maxSlots,
             header.formatTag);
}

std::string platformType(U32 platform) {
  return platform == Header::kPlatform ? "native" : Dravo::concat("unknown(", platform, ")");
}

}  // namespace

void SlotTable::Slot::format() {
  link = {};
  state = 0;
  rhash = 0;
  offset = {};
}

Header::Header(DebugHandler& handler, U32 numSlots, U32 maxSlots, U32 formatTag,
               SharedMem::FenixId fenix, std::string_view valueType, U32 valueSize,
               std::string_view classType)
    : magic(kMagic),
      version(kVersion),
      fenix(fenix),
      platform(kPlatform),
      valueSize(valueSize),
      slotSize(Slot::kSize),
      maxSlots(maxSlots),
      formatTag(formatTag),
      hash(0),
      occupiedSlots(0),
      freeSlots(kNoSlot),
      mostSlots(numSlots),
      numSlots{0, numSlots} {
  lookaside.format();
  storeName(handler, this->valueType, valueType, "value typename ");
  storeName(handler, this->classType, classType, "class typename: ");
  // Both names must be in place by now, since they are part of the sum; the hash field itself is
  // not.
  hash = checksumOf(*this);
  // The slots lie directly behind the header, so the memory must already cover fileSize(numSlots):
  // 100 slots need 216 + 100 * 24 = 2616 bytes.
  for (U32 i = 0; i < numSlots; ++i) slots()[i].format();
}

// The copy takes in the header alone, so slots() must not be used on it: it would point past the
// end of the copy.
Header::Header(const Header& live) { Mem::copyWhileSteady(this, &live, kSize, live.numSlots); }

bool Header::validate(DebugHandler& handler, U64 size, SharedMem::FenixId wanted,
                      std::string& reason) const {
  const auto bad = [&](const auto&... text) {
    return Plint::reject(handler, reason, "SlotTable::Header::validate() ", text...);
  };
  // Magic and version come first because the meaning of the fields behind them depends on this
  // layout.
  if (magic != kMagic) return bad("bad magic: ", Hex(magic));
  if (version != kVersion) return bad("bad version: ", version);
  if (wanted != 0 && fenix != wanted) {
    return Plint::reject(handler, reason, "SlotTable::validate() bad fenix:", Hex(fenix),
                         " wanted:", Hex(wanted));
  }
  if (platform != kPlatform) {
    return bad("bad platform specification: ", platformType(platform),
               " expecting: ", platformType(kPlatform));
  }
  if (const U32 computed = checksumOf(*this); computed != hash) {
    return bad("checksum fail: ", Hex(computed), " != ", Hex(hash));
  }

  // With 100 slots, an occupied count of 100 is a full table and passes, but a free list head is
  // an index and may be at most 99, or kNoSlot for an empty list.
  const U32 count = numSlots.value;
  if (occupiedSlots > count) {
    return bad("bad occupiedSlots: ", occupiedSlots, " num slots: ", numSlots);
  }
  if (freeSlots != kNoSlot && freeSlots >= count) {
    return bad("bad freeSlots: ", freeSlots, " slots: ", count);
  }
  if (mostSlots < count) return bad("bad mostSlots:", mostSlots, " numSlots:", count);
  if (size < kSize) return bad("bad header file size: ", size, " wanted:", kSize);
  // A file longer than needed passes, as it is after a shrink. The size is computed in 64 bits, so
  // a huge count cannot wrap round to a small one; canHold() stops at 178956961 slots.
  if (size < fileSize(count) || !canHold(count)) {
    return bad("bad shmem size:", size, " wanted:", fileSize(count), " for ", count, " slots");
  }
  return true;
}

// The class name is not compared here, so tables that differ in that alone are both accepted.
bool Header::validateType(DebugHandler& handler, std::string_view wantedType, U32 wantedSize,
                          std::string& reason) const {
  const auto bad = [&](const char* field, const auto& found, const auto& wanted) {
    return Plint::reject(handler, reason, "SlotTable::Header::validate() bad ", field, ": ", found,
                         " wanted: ", wanted);
  };
  if (nameIn(valueType) != wantedType) return bad("valueType", nameIn(valueType), wantedType);
  if (valueSize != wantedSize) return bad("valueSize", valueSize, wantedSize);
  // slots() steps by the size of the compiled Slot, so another size in the file would put every
  // slot after the first at the wrong address.
  if (slotSize != Slot::kSize) return bad("slotSize", slotSize, Slot::kSize);
  return true;
}

void Header::trace(DebugHandler& handler) const {
  DRAVO_TRACE(handler, 3, "SlotTable::Header()  magic:", Hex(magic), " version:", version,
              " fenix:", Hex(fenix), " valueSize:", valueSize, " valueType:", nameIn(valueType),
              " classType:", nameIn(classType), " maxSlots:", maxSlots, " hash:", Hex(hash),
              " slotSize: ", slotSize, " occupiedSlots:", occupiedSlots, " freeSlots: ", freeSlots,
              " mostSlots:", mostSlots, " numSlots:", numSlots);
}

SlotTable::SlotTable(DebugHandler& handler, const RootPath& rootPath, bool local)
    : Debuggable(handler), rootPath_(rootPath), mapping_(handler, rootPath, "slots", local) {}

void SlotTable::detach() {
  DRAVO_TRACE(debugHandler(), 5, "SlotTable::detach()");
  // The header pointer and the version anchor refer to mapped memory, so both are reset before the
  // mapping goes away.
  header_ = nullptr;
  cacheVersionAnchor_.rebase(nullptr, 0);
  mapping_.detach();
}

}  // namespace Pelko
