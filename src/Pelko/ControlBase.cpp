// What a map passes on to its back end. ControlBaseMount.cpp has the rest.

#include "Pelko/ControlBase.h"

#include <utility>

#include "base/Assert.h"
#include "base/Syslog.h"
#include "platform/Mem/WriterLock.h"
#include "platform/Pelko/Util.h"

namespace Pelko {

ControlBase::ControlBase(std::string tableName)
    : tableName_(std::move(tableName)),
      debugHandler_(&Dravo::Platform::getDebugHandler(Util::traceHandleName(tableName_))) {}

ControlBase::~ControlBase() = default;

void ControlBase::release() {
  DRAVO_TRACE(debugHandler(), 2, "PelkoMap::~PelkoMap() deleting state");
  mounter_.reset();
  backEnd_.reset();
}

std::unique_ptr<BackEnd> ControlBase::backEndIs(std::unique_ptr<BackEnd> backEnd) {
  backEndLife_.renew();
  return std::exchange(backEnd_, std::move(backEnd));
}

std::unique_ptr<BackEnd> ControlBase::createDefaultLocalWriter(
    Dravo::Platform::DebugHandler& handler) const {
  auto writer = newTemporary(handler);
  const bool initialized = writer->initialize();
  DRAVO_ASSERT(initialized,
               "PelkoMap::createDefaultLocalWriter(): unable to initialize local PelkoTemporary");
  return writer;
}

void ControlBase::tryAttach() const {
  const RootPath root = backEnd_->rootPath();
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::tryAttach() ", root);
  if (!mounter_ || md_.mode == PelkoType::writer) return;
  if (const int status = backEnd_->mountStatus()) {
    DRAVO_TRACE(debugHandler(), 5, "PelkoMap::tryAttach() ", root,
                " is already mounted, mountStatus:", status);
    return;
  }
  const auto mount = mountLife_.watch();
  mounter_->notify("tryAttach", 0);
  if (mount.expired()) return;
  if (const int status = backEnd_->mountStatus()) {
    const std::string line = Dravo::concat("CANARY: mounted ", root, " mountStatus:", status);
    Dravo::logCanary(line);
    DRAVO_TRACE(debugHandler(), 1, "PelkoMap::tryAttach() ", line);
  }
}

void ControlBase::cleanup() {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::cleanup() ", backEnd_->rootPath());
  backEnd_->cleanup();
}

std::string ControlBase::rootPath() const { return backEnd_->rootPath().path(); }

std::string ControlBase::owner() const {
  std::string name;
  const U32 pid =
      Mem::WriterLock::readOwnerPid(debugHandler(), backEnd_->rootPath(), kWriterLockName, name);
  return Dravo::concat(name, ":", pid);
}

int ControlBase::mountStatus() const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::mountStatus() ", backEnd_->rootPath());
  return backEnd_->mountStatus();
}

U64 ControlBase::sequence() const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::sequence() ", backEnd_->rootPath());
  return backEnd_->sequence();
}

bool ControlBase::quiesced() const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::quiesced() ", backEnd_->rootPath(),
              " type:", backEnd_->type());
  return backEnd_->quiesced();
}

bool ControlBase::clientQuiesced(const std::string& readerName) const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::clientQuiesced() ", backEnd_->rootPath(),
              " readerName:", readerName);
  return backEnd_->clientQuiesced(readerName);
}

Reader::Counters ControlBase::readerCounters() const {
  Reader::Counters counters = backEnd_->readerCounters();
  if (mounter_) {
    counters.watchEvents = mounter_->eventCount();
    counters.remountTimeouts = mounter_->remountTimeouts();
  }
  return counters;
}

Writer::Counters ControlBase::writerCounters() const {
  Writer::Counters counters = backEnd_->writerCounters();
  if (mounter_) counters.watchEvents = mounter_->eventCount();
  return counters;
}

bool ControlBase::validate() {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::validate() ", backEnd_->rootPath());
  return backEnd_->validate();
}

bool ControlBase::validateFiles(const std::string&, U32) {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::validateFiles() ", backEnd_->rootPath());
  return backEnd_->validateFiles();
}

Mem::CacheVersionAnchor ControlBase::getCacheVersionAnchor() const {
  return backEnd_->getCacheVersionAnchor();
}

void ControlBase::notifying(bool on) const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::notifying() ", backEnd_->rootPath(), " notifying:", on);
  DRAVO_ASSERT(advertised_ || !initialized_,
               "PelkoMap::notifying() not allowed at this time, initialized:", initialized_,
               " advertised:", advertised_);
  notifying_ = on;
  const auto mount = mountLife_.watch();
  backEnd_->notifying(on);
  if (on && !mount.expired() && mounter_) mounter_->notify("Notifications enabled", 0);
}

void ControlBase::yieldTimeIs(const double& seconds) const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::yieldTimeIs() ", backEnd_->rootPath(),
              " yieldTime:", seconds);
  yieldTime_ = seconds;
  backEnd_->yieldTimeIs(seconds);
}

void ControlBase::sampleIs(U32 sample) const {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::sampleIs() ", backEnd_->rootPath(), " sample:", sample);
  sample_ = sample;
  backEnd_->sampleIs(sample);
}

void ControlBase::directCommit() {
  try {
    backEnd_->directCommit();
  } catch (const Dravo::CorruptionDetectedException& corruption) {
    writeFailed("directCommit", corruption);
  }
}

}  // namespace Pelko
