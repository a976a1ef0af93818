#include "Pelko/reader/TableReader.h"

#include "Pelko/reader/ChainWalk.h"
#include "platform/Pelko/Util.h"

namespace Pelko {

TableReader::TableReader(Dravo::Platform::DebugHandler& handler, const std::string& name,
                         const StoredForm& form)
    : Debuggable(handler),
      form_(form),
      rootPath_(handler, name, /*mayCreate=*/false),
      buckets_(handler, rootPath_, counters_),
      slots_(handler, rootPath_, form, counters_) {}

bool TableReader::initialize() {
  if (!Mem::Atomics::checkCpuSupport()) {
    constexpr char kRefusal[] = "Hardware does not support Atomics";
    DRAVO_TRACE(debugHandler(), 0, kRefusal);
    Dravo::InvalidInitializeException::throwException(kRefusal);
  }
  if (initialized_) return true;

  if (!buckets_.attach()) return initializeFailed("attach to buckets");
  if (!slots_.attach()) return initializeFailed("attach to slots");
  fenixId_ = SharedMem::FenixFile(debugHandler(), rootPath_).read();
  if (fenixId_ == 0) return initializeFailed("read fenix file");

  std::string reason;
  const bool bucketsValid = buckets_.validate(fenixId_, reason);
  if (!bucketsValid || !slots_.validate(fenixId_, reason)) {
    Util::writeCorruptionFile(debugHandler(), rootPath_, reason);
    return initializeFailed(bucketsValid ? "validate slots" : "validate buckets");
  }

  initialized_ = true;
  DRAVO_TRACE(debugHandler(), 1, "PelkoReader::initialize() success ", rootPath_,
              " capacity: ", capacity(), " fenixId: ", fenixId_);
  return true;
}

// Lets go of whatever was mapped, so that nothing is ever read from files that were not validated.
bool TableReader::initializeFailed(const char* step) {
  DRAVO_TRACE(debugHandler(), 0, "PelkoReader::initialize() failed to ", step);
  buckets_.detach();
  slots_.detach();
  return false;
}

void TableReader::detach() {
  if (!initialized_) {
    DRAVO_TRACE(debugHandler(), 5, "PelkoReader::detach() already detached");
    return;
  }
  buckets_.detach();
  slots_.detach();
  initialized_ = false;
  DRAVO_TRACE(debugHandler(), 1, "PelkoReader::detach() ", rootPath_, " detached");
}

template <class Attempt>
TableReader::Length TableReader::read(Attempt attempt) {
  Length length;
  if (initialized_) [[likely]] {
    // Before the first attempt too. Otherwise a reader that was idle while the table shrank would
    // touch the pages that the writer gave back, and so take them from the file system again.
    doResize();
    for (bool resized = true; resized;) {
      try {
        length = attempt();
        resized = doResize();
      } catch (const Dravo::CorruptionDetectedException&) {
        if (!doResize()) throw;
      }
    }
  }
  if (!length) cacheVersionAnchor() = {};
  return length;
}

// Flattened: a hit is then one function, apart from memcpy and the calls into the value type.
[[gnu::flatten]] TableReader::Length TableReader::lookup(const void* key, U32 hash, void* buffer) {
  if (!initialized_) [[unlikely]] {
    DRAVO_TRACE(debugHandler(), 5, "PelkoReader::doLookup() bucket table detached");
  }
  return read([&] { return ChainWalk(*this, buffer, key, hash).lookup(); });
}

TableReader::Length TableReader::first(void* buffer, IterHint& hint) {
  return read([&] { return ChainWalk(*this, buffer).first(hint); });
}

// An attempt that is thrown away may leave a hint of the wrong key, which only costs a search.
TableReader::Length TableReader::next(const void* key, U32 hash, void* buffer, IterHint& hint) {
  return read([&] { return ChainWalk(*this, buffer, key, hash).next(hint); });
}

TableReader::Length TableReader::getValue(U32 slotIndex, void* buffer) {
  return read([&]() -> Length {
    if (slotIndex >= capacity()) return std::nullopt;
    const auto reading = slots_.getValue(slotIndex, buffer);
    return reading.occupied() ? Length(reading.length) : std::nullopt;
  });
}

TableReader::Length TableReader::safeValue(U32 slotIndex, void* buffer) {
  if (const U32 shared = sharedCapacity(); slotIndex >= shared) {
    DRAVO_TRACE(debugHandler(), 5, "PelkoReader::safeValue() slotIndex:", slotIndex,
                " shmemCapacity:", shared, ", returning not found");
  } else {
    try {
      return getValue(slotIndex, buffer);
    } catch (const Dravo::CorruptionDetectedException&) {
      DRAVO_TRACE(debugHandler(), 5,
                  "PelkoReader::safeValue() unable to retrieve slotIndex:", slotIndex,
                  ", returning not found");
    }
  }
  cacheVersionAnchor() = {};
  return std::nullopt;
}

Reader::Counters TableReader::readerCounters() {
  counters_.bucketsMappedSize = buckets_.mappedSize();
  slots_.refreshMappedSizes();
  return counters_;
}

}  // namespace Pelko
