#include "platform/Pelko/BucketTable.h"

#include <new>

#include "base/Exception.h"

namespace Pelko {

using Dravo::CorruptionDetectedException;

namespace {

constexpr std::string_view kMagic = "PELKOBKT";

}  // namespace

BucketTable::BucketTable(Dravo::Platform::DebugHandler& handler, const RootPath& root, bool local)
    : Debuggable(handler), file_(handler, root, kFileName, local) {}

bool BucketTable::validate(SharedMem::FenixId fenixId, std::string& reason) const {
  std::string fault = header_ ? header_->stamp.fault(kMagic, fenixId) : "not attached";
  if (fault.empty()) fault = countFault(header_->numBuckets.load().value);
  return passes(debugHandler(), "BucketTable::validate()", fault, reason);
}

// The file's length is read after the count was, and never falls: a sound count always fits.
std::string BucketTable::countFault(U32 count) const {
  const U64 fileSize = file_.memSize();
  if (std::has_single_bit(count) && fileSizeFor(count) <= fileSize) return {};
  return Dravo::concat("bad numBuckets:", count, " for file size:", fileSize);
}

void BucketTable::remap(U32 count, std::string_view operation) {
  void* const base = file_.resize(fileSizeFor(count));
  requireMapped(base, file_, operation, fileSizeFor(count));
  header_ = static_cast<Header*>(base);
  numBuckets_ = count;
}

void BucketTable::detach() {
  file_.detach();
  header_ = nullptr;
  numBuckets_ = 0;
}

void BucketTable::throwOutOfRange(const char* who, U32 index) const {
  CorruptionDetectedException::throwException(who, "::operator[] out-of-range, index:", index,
                                              " max:", numBuckets_ - 1);
}

BucketWriterTable::BucketWriterTable(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                                     Writer::Counters& counters, bool local)
    : BucketTable(handler, root, local), fenixFile_(handler, root), counters_(counters) {}

bool BucketWriterTable::attach(SharedMem::FenixId fenixId) {
  detach();
  const bool existed = file_.memSize() != 0;
  if (existed && takeOver(fenixId)) return false;
  format(fenixId);
  // Readers of a published table may still be looking at a file that has lost its name.
  return existed || (!file_.local() && fenixFile_.read() == fenixId);
}

bool BucketWriterTable::takeOver(SharedMem::FenixId fenixId) {
  header_ = static_cast<Header*>(file_.attach(sizeof(Header), Mem::Mode::readWrite));
  requireMapped(header_, file_, "BucketWriter::attach()", sizeof(Header));
  std::string reason;
  if (!validate(fenixId, reason)) return false;
  remap(header_->numBuckets.value, "BucketWriter::attach()");
  return true;
}

void BucketWriterTable::format(SharedMem::FenixId fenixId) {
  detach();
  void* const base = file_.attachFresh(fileSizeFor(kInitialBuckets));
  requireMapped(base, file_, "BucketWriter::attach()", fileSizeFor(kInitialBuckets));
  header_ = new (base) Header;
  numBuckets_ = kInitialBuckets;
  for (U32 bucket = 0; bucket < numBuckets_; ++bucket) {
    links()[bucket] = {0, terminatorOf(bucket, numBuckets_)};
  }
  header_->stamp = {kMagic, fenixId};
  // Last, as the file is unusable without a count.
  Mem::Atomics::storePair(header_->numBuckets, {0, numBuckets_});
}

void BucketWriterTable::resize(U32 count) {
  U64& counter = count > numBuckets_ ? counters_.bucketGrows : counters_.bucketShrinks;
  remap(count, "BucketWriter::resize()");
  ++counter;
}

bool BucketWriterTable::validateFile() const {
  return Mem::validateFile(debugHandler(), file_.getFilename(), mappedSize());
}

BucketReaderTable::BucketReaderTable(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                                     Reader::Counters& counters)
    : BucketTable(handler, root, false), counters_(counters) {}

bool BucketReaderTable::attach() {
  detach();
  header_ = static_cast<Header*>(file_.attach(sizeof(Header), Mem::Mode::readOnly));
  if (!header_) {
    DRAVO_TRACE(debugHandler(), 0, "BucketReader::attach() ", file_.getFilename(), ": ",
                file_.errorText());
    return false;
  }
  const Mem::VerU32 count = header_->numBuckets.load();
  const bool sound = countFault(count.value).empty();
  if (sound) remap(count.value, "BucketReader::attach()");
  version_ = sound ? count.version : count.version - 1;
  return true;
}

void BucketReaderTable::followResize() {
  const Mem::VerU32 count = header_->numBuckets.load();
  if (const std::string fault = countFault(count.value); !fault.empty()) {
    CorruptionDetectedException::throwException("BucketReader::doResize() ", fault);
  }
  DRAVO_TRACE(debugHandler(), 2, "BucketReader::doResize() from ", numBuckets_, " to ", count);
  remap(count.value, "BucketReader::doResize()");
  version_ = count.version;
  ++counters_.bucketResizes;
}

void BucketReaderTable::throwResized() const {
  CorruptionDetectedException::throwException(
      "BucketReader::checkResize() found mismatch, local numBuckets:",
      Mem::VerU32{version_, numBuckets_}, " header numBuckets:", header_->numBuckets.load());
}

}  // namespace Pelko
