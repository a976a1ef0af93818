// How a map changes its back end: initialisation, attach, detach and the reaction to damage.

#include <utility>

#include "Pelko/ControlBase.h"
#include "Pelko/ReaderMounter.h"
#include "base/Assert.h"
#include "platform/Pelko/Util.h"

namespace Pelko {
namespace {

using Refusal = Dravo::InvalidInitializeException;

constexpr char kInitEvent[] = "PelkoMap::init()";

bool opensAsWriter(const MapDescriptor& descriptor) {
  return descriptor.local || descriptor.mode == PelkoType::writer;
}

}  // namespace

void ControlBase::init(const Mem::CollectionDescriptor& descriptor, ReadyCallback readyCallback) {
  const auto& md = dynamic_cast<const MapDescriptor&>(descriptor);
  DRAVO_TRACE(debugHandler(), 1, "PelkoMap::init() name:", tableName_, " ", descriptor);
  if (initialized_) {
    const std::string repeat =
        Dravo::concat("PelkoMap::init() name:", tableName_, " already initialized with ", md_);
    if (md_ != md) Refusal::throwException(repeat);
    DRAVO_TRACE(debugHandler(), 1, repeat);
    return;
  }
  checkDescriptor(md, static_cast<bool>(readyCallback));
  if (md.cleanupFirst) cleanupFirst(md);

  debugHandlerIs(Dravo::Platform::getDebugHandler(Util::traceHandleName(tableName_)));
  backEndIs(newPlaceholder(nullptr));
  md_ = md;
  readyCallback_ = std::move(readyCallback);
  advertised_ = !readyCallback_;
  activateCallbacks();

  const auto mount = mountLife_.watch();
  opensAsWriter(md_) ? mountAsWriter() : mountAsReader();
  if (mount.expired()) return;
  backEnd_->sampleIs(sample_);
  initialized_ = true;
  if (md_.mode == PelkoType::writer) announce(true);
}

// Everything that can refuse a descriptor comes before anything that changes the map or the files.
void ControlBase::checkDescriptor(const MapDescriptor& md, bool asynchronous) const {
  if (md.heap && !md.local) {
    Refusal::throwException("PelkoMap::init() cannot initialize collection ", tableName_,
                            " heap allocation in non-local mode not allowed");
  }
  if (md.mode == PelkoType::writer && md.size == 0) {
    Refusal::throwException("PelkoMap::init() 0 is not a valid initialization size for collection ",
                            tableName_, " in writer mode");
  }
  DRAVO_ASSERT(notifying_ || !asynchronous,
               "PelkoMap::init() notifications unexpectedly disabled prior ",
               " to initialization with asynchronous mode");
  if (md.mode == PelkoType::shadow) {
    Refusal::throwException("PelkoMap::init() cannot initialize collection ", tableName_, " with ",
                            valueTypeName(),
                            " mounted in 'shadow' mode not supported: only 'keyshadow' and "
                            "'reader' are currently supported for dynamic values");
  }
  DRAVO_ASSERT(!mounter_, "Pelko mounter should not exist");
  DRAVO_ASSERT(opensAsWriter(md) || md.mode == PelkoType::reader || md.mode == PelkoType::keyshadow,
               "PelkoMap::init() not a valid reader type:", md.mode);
}

void ControlBase::cleanupFirst(const MapDescriptor& md) {
  if (md.mode == PelkoType::writer && !md.local) {
    // A placeholder may hold nothing that could remove the files. A local writer always can.
    createDefaultLocalWriter(debugHandler())->cleanup();
  } else {
    backEnd_->cleanup();
  }
}

void ControlBase::mountAsReader() {
  const auto mount = mountLife_.watch();
  try {
    try {
      mounter_ = std::make_unique<ReaderMounter>(*this);
      mounter_->notify(kInitEvent, 0);
    } catch (const Refusal&) {
      if (Util::runningOnPhysicalDut()) throw;
    }
  } catch (...) {
    if (!mount.expired()) {
      mounter_.reset();
      backEndIs(newPlaceholder(nullptr));
    }
    throw;
  }
}

void ControlBase::mountAsWriter() {
  auto writer = newWriter(md_);
  if (!writer->initialize()) {
    Refusal::throwException("PelkoMap::init() failed to initialize collection", tableName_);
  }
  auto placeholder = backEndIs(std::move(writer));
  if (md_.local) return;
  try {
    mounter_ = std::make_unique<Mem::WriterSentry>(debugHandler(), *this, backEnd_->rootPath());
    mounter_->notify(kInitEvent, 0);
  } catch (...) {
    mounter_.reset();
    backEndIs(std::move(placeholder));
    throw;
  }
}

void ControlBase::advertiseCollectionReady() {
  DRAVO_TRACE(debugHandler(), 1, "PelkoMap::advertiseCollectionReady()");
  DRAVO_ASSERT(readyCallback_, "PelkoMap::advertiseCollectionReady() in synchronous mode");
  DRAVO_ASSERT(!advertised_, "PelkoMap::advertiseCollectionReady() collection already advertised");
  DRAVO_ASSERT(notifying_,
               "PelkoMap::advertiseCollectionReady() notifications unexpectedly disabled");
  advertised_ = true;
  activateCallbacks();
  const auto mount = mountLife_.watch();
  collectionChanged();
  if (!mount.expired()) mountStatusChanged();
}

void ControlBase::collectionReadyIs(bool ready) {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::collectionReadyIs() ready:", ready,
              " notifying:", notifying_);
  // A copy, since the callback may initialise the map anew.
  if (const ReadyCallback callback = readyCallback_) callback(this, ready);
}

void ControlBase::announce(bool ready) {
  const auto mount = mountLife_.watch();
  collectionReadyIs(ready);
  if (!mount.expired()) mountStatusChanged();
}

void ControlBase::attach() {
  DRAVO_ASSERT(md_.mode != PelkoType::writer, "PelkoMap::attach() invoked for a writer");
  const bool asReader = md_.mode == PelkoType::reader;

  // A shadow that is already installed has only lost its socket, and keeps its keys.
  std::unique_ptr<BackEnd> fallback = asReader ? backEndIs(newReader())
                                      : backEnd_->type() == PelkoType::shadow
                                          ? newPlaceholder(nullptr)
                                          : backEndIs(newShadow(shadowOptions()));

  const auto candidate = backEndLife_.watch();
  bool attached = false;
  try {
    attached = initializeBackEnd();
  } catch (...) {
    if (!candidate.expired()) backEndIs(std::move(fallback));
    throw;
  }
  // A shadow's first synchronisation makes callbacks and can meet damage. If either has detached
  // it, the attach has failed and the map is already as it should be.
  if (candidate.expired()) return;

  if (!attached) {
    DRAVO_TRACE(debugHandler(), 1, "PelkoMap::attach() initialize failed for ",
                backEnd_->rootPath());
    backEndIs(std::move(fallback));
    return;
  }
  DRAVO_TRACE(debugHandler(), 2, "PelkoMap::attach() successful");
  fallback.reset();
  // A shadow reports readiness itself, once it is synchronised.
  asReader ? announce(true) : mountStatusChanged();
}

bool ControlBase::initializeBackEnd() {
  DRAVO_TRACE(debugHandler(), 2, "PelkoMap::attach() attempting to attach ", backEnd_->rootPath(),
              " as ", md_.mode);
  backEnd_->yieldTimeIs(yieldTime_);
  backEnd_->sampleIs(sample_);
  backEnd_->notifying(notifying_);
  return backEnd_->initialize();
}

ShadowOptions ControlBase::shadowOptions() const {
  return {.asynchronous = static_cast<bool>(readyCallback_), .notifyOnFlush = md_.notifyOnFlush};
}

void ControlBase::detach() {
  if (detachBackEnd()) announce(false);
}

void ControlBase::controlDetach() {
  const auto mount = mountLife_.watch();
  detachBackEnd();
  if (mount.expired()) return;
  // The mounter goes before the owner hears, or a callback could attach the map again.
  mounter_.reset();
  mountLife_.renew();
  initialized_ = false;
  announce(false);
}

// False if a key-removed callback of the departing shadow has done the job, or destroyed the map.
bool ControlBase::detachBackEnd() {
  DRAVO_TRACE(debugHandler(), 1, "PelkoMap::detach() ", rootPath());
  const auto departing = backEndLife_.watch();
  backEnd_->detach();
  if (departing.expired()) return false;
  backEndIs(newPlaceholder(std::move(backEnd_)));
  return true;
}

void ControlBase::cleanupAndDetach() {
  DRAVO_TRACE(debugHandler(), 5, "PelkoMap::cleanupAndDetach() ", backEnd_->rootPath());
  DRAVO_ASSERT(initialized_, "PelkoMap::cleanupAndDetach() ", backEnd_->rootPath(),
               " trying to cleanup uninitialized pelko.");
  cleanup();
  controlDetach();
}

void ControlBase::corruptionDetected(const std::string& reason) {
  const RootPath root = backEnd_->rootPath();
  const std::string message = Dravo::concat("PelkoMap::corruptionDetected() ", root, " ", reason);
  DRAVO_TRACE(debugHandler(), 1, message);
  if (md_.mode == PelkoType::writer) Dravo::CorruptionDetectedException::throwException(message);

  // The owner hears last: its callbacks may attach again, throw or destroy the map.
  Util::writeCorruptionFile(debugHandler(), root, reason);
  if (auto* mounter = dynamic_cast<ReaderMounter*>(mounter_.get())) mounter->armRemountTimer();
  detach();
}

void ControlBase::readFailed(const Dravo::Exception& corruption) const {
  const_cast<ControlBase*>(this)->corruptionDetected(corruption.msg());
}

void ControlBase::writeFailed(const char* operation, const Dravo::Exception& corruption) {
  corruptionDetected(corruption.msg());
  DRAVO_FAIL("PelkoMap::", operation, "() in no man's land");
}

void ControlBase::handleDisconnect() {
  constexpr char kEvent[] = "PelkoMap::handleDisconnect()";
  DRAVO_TRACE(debugHandler(), 1, kEvent);
  DRAVO_ASSERT(md_.mode == PelkoType::shadow || md_.mode == PelkoType::keyshadow,
               "ReaderMounter::handleDisconnect() wrong type:", md_.mode);
  const auto mount = mountLife_.watch();
  mountStatusChanged();
  if (!mount.expired() && mounter_) mounter_->notify(kEvent, 0);
}

}  // namespace Pelko
