// The bucket file: a header, then one link for each bucket (see SlotLink.h).
//
// 1. The number of buckets is a power of two.
// 2. A larger number is published after the file holds it, a smaller one before pages are given up.
// 3. Each process works with its own copy of the number, which never exceeds what it has mapped.

#pragma once

#include <string>

#include "platform/Mem/Atomics.h"
#include "platform/Pelko/Counters.h"
#include "platform/Pelko/FileStamp.h"
#include "platform/Pelko/RootPath.h"
#include "platform/Pelko/SlotLink.h"

namespace Pelko {

class BucketTable : public Dravo::Debuggable {
 public:
  static constexpr char kFileName[] = "buckets";

  struct Header {
    FileStamp stamp;
    Mem::VerU32 numBuckets;
    U64 reserved = 0;
  };
  static_assert(sizeof(Header) == 32 && offsetof(Header, numBuckets) == 16);

  static constexpr U64 fileSizeFor(U32 numBuckets) { return 32 + U64{8} * numBuckets; }

  bool attached() const { return header_; }
  /// This process's copy; 0 while detached.
  U32 numBuckets() const { return numBuckets_; }
  U32 bucketOf(U32 hash) const { return hash & (numBuckets_ - 1); }
  U64 mappedSize() const { return file_.mappedSize(); }

  /// Checks the header. The links are checked by walking them.
  bool validate(SharedMem::FenixId fenixId, std::string& reason) const;

  void detach();

 protected:
  BucketTable(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local);

  SlotLink* links() const { return reinterpret_cast<SlotLink*>(header_ + 1); }
  std::string countFault(U32 count) const;
  /// Maps `count` buckets; on failure throws MemoryResourceException and changes nothing.
  void remap(U32 count, std::string_view operation);
  [[noreturn, gnu::cold]] void throwOutOfRange(const char* who, U32 index) const;

  Mem::SharedMemWrapper file_;
  Header* header_ = nullptr;
  U32 numBuckets_ = 0;
};

class BucketWriterTable : public BucketTable {
 public:
  static constexpr U32 kInitialBuckets = 8;

  BucketWriterTable(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                    Writer::Counters& counters, bool local);

  /// Takes over a sound file of that identity, or makes a new one whose runs are all empty. True if
  /// that loses something: there was an unusable file, or none although the table was published.
  bool attach(SharedMem::FenixId fenixId);

  /// Throws CorruptionDetectedException beyond numBuckets(). Valid until the next resize().
  SlotLink* operator[](U32 index) const {
    if (index >= numBuckets_) [[unlikely]]
      throwOutOfRange("BucketWriter", index);
    return links() + index;
  }

  /// Maps `count` buckets and makes that numBuckets(), without telling readers. New buckets may
  /// hold anything. Throws MemoryResourceException and changes nothing if the file cannot grow.
  void resize(U32 count);

  /// Tells readers.
  void publishNumBuckets(U32 count) { header_->numBuckets.publish(count); }
  const Header& header() const { return *header_; }

  bool validateFile() const;
  void cleanup() const { file_.removeFile(); }
  void dumpToCoreIs(bool dump) { file_.dumpToCoreIs(dump); }

 private:
  bool takeOver(SharedMem::FenixId fenixId);
  void format(SharedMem::FenixId fenixId);

  SharedMem::FenixFile fenixFile_;
  Writer::Counters& counters_;
};

class BucketReaderTable : public BucketTable {
 public:
  BucketReaderTable(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                    Reader::Counters& counters);

  /// False if there is no file to map. One with an impossible count attaches with no buckets, and
  /// fails validate().
  bool attach();

  /// Throws CorruptionDetectedException beyond numBuckets(). Valid until the next doResize().
  const SlotLink* operator[](U32 index) const {
    if (index >= numBuckets_) [[unlikely]]
      throwOutOfRange("BucketReader", index);
    return links() + index;
  }

  /// Whether the writer has changed the count since this reader last followed it.
  bool resized() const { return header_ && header_->numBuckets.loadVersion() != version_; }

  /// Throws CorruptionDetectedException if resized(), for the caller to remap and try again.
  void checkResize() const {
    if (resized()) [[unlikely]]
      throwResized();
  }

  /// Follows the writer's count; true if it had changed. Throws CorruptionDetectedException if the
  /// file cannot hold it, MemoryResourceException if it cannot be mapped.
  bool doResize() {
    if (!resized()) [[likely]]
      return false;
    followResize();
    return true;
  }

 private:
  void followResize();
  [[noreturn, gnu::cold]] void throwResized() const;

  Reader::Counters& counters_;
  U32 version_ = 0;
};

}  // namespace Pelko
