// How a writer takes up a table's files, checks them and lets go of them.

#include <unistd.h>

#include <utility>

#include "Pelko/writer/TableWriter.h"
#include "Pelko/writer/Validator.h"
#include "base/CoreDump.h"
#include "platform/Mem/WriterSentry.h"
#include "platform/Pelko/Util.h"

namespace Pelko {

using SharedMem::FenixFile;
using SharedMem::FenixId;

TableWriter::TableWriter(Dravo::Platform::DebugHandler& handler, std::string_view name,
                         const MapDescriptor& descriptor, const TableType& type,
                         std::string classType)
    : Debuggable(handler),
      type_(type),
      local_(descriptor.local),
      rootPath_(handler, name, !local_),
      fenixFile_(handler, rootPath_),
      slotTable_(handler, rootPath_, descriptor, type, counters_, std::move(classType)),
      hashMap_(handler, rootPath_, descriptor, type, counters_, slotTable_),
      conquer_(handler, rootPath_, counters_, local_, descriptor.conquer, *this) {}

TableWriter::~TableWriter() { detach(); }

void TableWriter::initialize() {
  if (!local_ && !Mem::Atomics::checkCpuSupport()) failToStart("Hardware does not support Atomics");
  if (mounted_) return;

  conquer_.createKickSocket();
  attach();
  conquer_.doEnableListen();
  // Last: readers wait for this file, and accept only files of the identity in it.
  if (!local_) fenixFile_.write(fenixId_);
  mounted_ = true;
}

void TableWriter::attach() {
  const FenixId published = local_ ? 0 : fenixFile_.read();
  fenixId_ = published != 0 ? published : newIdentity();
  // Readers of a published table may still be looking at a slot file that has lost its name.
  const bool slotsVanished = published != 0 && slotTable_.mapping().memSize() == 0;

  if (attachFiles() || slotsVanished) {
    reformat();
  } else if (!validate()) {
    if (!local_ && Util::runningOnPhysicalDut() && Util::strictValidation()) refuseToStart();
    reformat();
  }

  if (local_) return;
  removeCorruptionFile();
  DRAVO_TRACE(debugHandler(), 1, "PelkoWriter::attach() success ", rootPath_,
              " capacity: ", slotTable_.capacity(), " fenixId pid: ", SharedMem::fenixPid(fenixId_),
              " fenixId iid: ", SharedMem::fenixInstance(fenixId_));
}

FenixId TableWriter::newIdentity() const {
  if (local_) return SharedMem::makeFenixId(::getpid(), 0);
  const FenixId id = SharedMem::makeFenixId(::getpid(), *type_.instanceId);
  *type_.instanceId = SharedMem::fenixInstance(id) + 1;
  return id;
}

// True if a file had to be replaced, so that the others no longer go with it.
bool TableWriter::attachFiles() {
  counters_ = {};
  const bool slotsLost = slotTable_.attach(fenixId_);
  const bool bucketsLost = hashMap_.buckets().attach(fenixId_);
  const bool queueLost = conquer_.attach(fenixId_);
  return slotsLost || bucketsLost || queueLost;
}

// No file has the next identity, so attaching under it replaces them all.
void TableWriter::reformat() {
  DRAVO_TRACE(debugHandler(), 1, "PelkoWriter::attach() failed, all entries from ", rootPath_,
              " will be lost");
  fenixId_ = SharedMem::nextFenixId(fenixId_);
  attachFiles();
  if (!validate()) failToStart("PelkoWriter::attach() failed validation");
  DRAVO_TRACE(debugHandler(), 1, "PelkoWriter::attach(): re-formatted successfully");
}

// Leaves the damaged files for inspection, out of the readers' sight and ready for a core dump.
void TableWriter::refuseToStart() {
  rootPath_.removeFile(FenixFile::FENIX_NAME);
  hashMap_.buckets().dumpToCoreIs(true);
  slotTable_.dumpToCoreIs(true);
  conquer_.dumpToCoreIs(true);
  Dravo::Util::includeShmemInCore();
  failToStart(Dravo::concat("PelkoWriter::attach() failed initial validation of ", rootPath_,
                            " after re-attaching"));
}

void TableWriter::failToStart(const std::string& text) const {
  DRAVO_TRACE(debugHandler(), 0, text);
  Dravo::InvalidInitializeException::throwException(text);
}

void TableWriter::removeCorruptionFile() const { rootPath_.removeFile(Mem::kCorruptionFileName); }

void TableWriter::detach() {
  if (directNew_) failUnbalanced("detach", "");
  directSlot_ = SlotTable::kNoSlot;
  mounted_ = false;
  slotTable_.detach();
  hashMap_.buckets().detach();
  conquer_.detach();
  // Last, as it gives up the lock.
  conquer_.deleteKickSocket();
}

bool TableWriter::validate() {
  return Validator(rootPath_, slotTable_, hashMap_, conquer_).validate(fenixId_);
}

// Each check traces what it finds amiss.
void TableWriter::validateFiles() {
  if (local_) return;
  hashMap_.buckets().validateFile();
  slotTable_.validateFiles();
  conquer_.validateFile();
  conquer_.validateSocket();
  fenixFile_.validate(fenixId_);
  removeCorruptionFile();
}

void TableWriter::cleanup() {
  const Mem::WriterLock::AutoLock lock(debugHandler(), rootPath_, kWriterLockName,
                                       conquer_.lockHandle());
  DRAVO_TRACE(debugHandler(), 1, "PelkoWriter::cleanup() removing Pelko files ", rootPath_);
  rootPath_.removeFile(FenixFile::FENIX_NAME);
  rootPath_.removeFile(Mem::WriterLock::LAST_OWNER_NAME);
  removeCorruptionFile();
  conquer_.cleanup();
  hashMap_.buckets().cleanup();
  slotTable_.cleanup();
}

int TableWriter::mountStatus() const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoWriter::mountStatus: ", mounted_);
  return mounted_ ? 1 : 0;
}

Writer::Counters TableWriter::counters() const {
  conquer_.refreshCounters();
  counters_.slotsMappedSize = slotTable_.mappedSize();
  counters_.bucketsMappedSize = hashMap_.buckets().mappedSize();
  for (U32 index = 0; index < Plint::kNumSlabs; ++index) {
    counters_.slabMappedSizes[index] = slotTable_.allocator().slab(index).mappedSize();
  }
  return counters_;
}

}  // namespace Pelko
