/*
 * Copies and checks the headers of the queue's two files. validateHeaders() takes a snapshot of
 * each header and judges only that copy, so a writer at work cannot change a field between two
 * tests. The first fault ends the check and leaves its text in `reason`.
 */
#include "platform/Pelko/Conquer.h"

namespace Pelko {

using Mem::Atomics::load64;

Conquer::Header Conquer::Header::snapshot() const {
  Header copy;
  // Starts again if `size` changed meanwhile. Otherwise a file growing from 100 records to 300
  // could pair the old size with a new count of 250, which validate() would reject.
  do {
    copy.size = size.load();
    copy.stamp = stamp;
    copy.minSeq = loadMinSeq();
    copy.writerAttached = load64(writerAttached);
    copy.swap = swap.load();
    copy.corralStart = load64(corralStart);
    copy.corralEnd = load64(corralEnd);
    copy.count = loadCount();
  } while (size.load() != copy.size);
  return copy;
}

bool Conquer::Header::validate(Dravo::Platform::DebugHandler& handler, U64 fileSize,
                               SharedMem::FenixId fenixId, std::string& reason) const {
  const auto fault = [&]() -> std::string {
    if (std::string bad = stamp.fault(kMagic, fenixId); !bad.empty()) return bad;
    // A file must hold the newest record, which compaction keeps, and one more.
    if (size.value < 2 || fileSizeFor(size.value) > fileSize) {
      return Dravo::concat("bad size:", size.value, " for file size:", fileSize);
    }
    if (count > size.value) return Dravo::concat("bad count:", count, " size:", size.value);
    // ConquerWriter::takeOver() uses this value as an index into the two files.
    if (swap.value >= kNumTables) return Dravo::concat("bad active table:", swap.value);
    return {};
  };
  return passes(handler, "Conquer::Header::validate()", fault(), reason);
}

void Conquer::Header::trace(Dravo::Platform::DebugHandler& handler) const {
  DRAVO_TRACE(handler, 3, "Conquer::Header fenix:", stamp.fenix, " minSeq:", minSeq, " swap:", swap,
              " corralStart:", corralStart, " corralEnd:", corralEnd, " size:", size,
              " count:", count);
}

Conquer::Conquer(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local)
    : handler_(handler),
      files_{{handler, root, kFileNames[0], local}, {handler, root, kFileNames[1], local}} {}

bool Conquer::validateHeaders(SharedMem::FenixId fenixId, std::string& reason) const {
  for (ConquerTableId id = 0; id < kNumTables; ++id) {
    const Header copy = header(id)->snapshot();
    if (!copy.validate(handler_, files_[id].memSize(), fenixId, reason)) return false;
  }
  return true;
}

void Conquer::detach() {
  // Pointers from header() dangle after this, so ConquerWriter::unmap() clears its own.
  for (Mem::SharedMemWrapper& file : files_) file.detach();
}

}  // namespace Pelko
