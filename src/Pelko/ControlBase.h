// The half of a map that does not depend on its key and value types: its mode, its back end and
// how they change. PelkoMap adds the entries and the callbacks.
//
// 1. There is always a back end. While no table is attached it is the placeholder.
// 2. A back end is installed for good only once it has initialised; a failure, thrown or not,
//    leaves a placeholder, and the map can be initialised or attached again.
// 3. A callback may do anything to the map, even destroy it. Whoever makes one looks at a Lifeline
//    before going on.
// 4. All of it belongs to the event loop's thread.

#pragma once

#include <memory>
#include <string>

#include "Pelko/BackEnd.h"
#include "Pelko/Lifeline.h"
#include "Pelko/shadow/ShadowOwner.h"
#include "base/DebugHandler.h"
#include "base/Exception.h"
#include "platform/Mem/ControlBase.h"
#include "platform/Mem/FileWatch.h"
#include "platform/Mem/WriterSentry.h"
#include "platform/Pelko/MapDescriptor.h"

namespace Pelko {

class ReaderMounter;

class ControlBase : public Mem::ControlBase,
                    public Mem::WriterSentry::Notifiee,
                    public ShadowOwner {
 public:
  ControlBase(const ControlBase&) = delete;
  ControlBase& operator=(const ControlBase&) = delete;
  ~ControlBase() override;

  // Opening and closing.

  /// Takes a MapDescriptor. A writer takes over the table's files; a reader or key shadow is an
  /// empty table until its writer is there, and follows the writer through restarts. A repeat with
  /// an equal descriptor does nothing. Refusals are Dravo::InvalidInitializeException.
  void init(const Mem::CollectionDescriptor& descriptor, ReadyCallback readyCallback = {}) override;
  bool initialized() const override { return initialized_; }
  /// After an init() with a ready callback: switches the owner's callbacks on. Once only.
  void advertiseCollectionReady() override;
  /// Looks for the writer now, instead of at the next file event or remount timeout.
  void tryAttach() const;
  /// Lets go of the table, but keeps looking for its writer.
  void detach();
  /// Undoes init().
  void controlDetach();
  void cleanup() override;
  void cleanupAndDetach();

  // What the back end says of the table.

  std::string name() const override { return backEnd_->pelkoName(); }
  /// The directory of the table's files.
  std::string rootPath() const;
  /// The name and process id of the table's writer, with a colon between them.
  std::string owner() const;
  int mountStatus() const;
  SharedMem::FenixId fenixId() const override { return backEnd_->fenixId(); }
  U32 members() const { return backEnd_->members(); }
  U32 maxSize() const { return backEnd_->maxSize(); }
  U32 capacity() const { return backEnd_->capacity(); }
  U64 sequence() const;
  bool connected() const { return backEnd_->connected(); }
  bool quiesced() const;
  bool clientQuiesced(const std::string& readerName) const;
  Reader::Counters readerCounters() const;
  Writer::Counters writerCounters() const;
  bool validate() override;
  bool validateFiles(const std::string& path, U32 n) override;
  /// Recorded in the slot file: the kind of object that the table belongs to.
  virtual std::string classType() const { return {}; }

  void validateVersionAnchor() const override { backEnd_->validateVersionAnchor(); }
  Mem::CacheVersionAnchor getCacheVersionAnchor() const override;

  // The switch and the pacing of a key shadow's callbacks. They outlast every back end.

  /// While off, the map also ignores its writer's coming and going.
  void notifying(bool on) const;
  /// A shadow gives the event loop back after this long, looking at the clock every `sample` keys.
  void yieldTimeIs(const double& seconds) const;
  void sampleIs(U32 sample) const;

  /// Stores the value begun by directWrite() or directUpdate().
  void directCommit();

  // Reports from the back end.

  void collectionReadyIs(bool ready) override;
  /// A writer throws Dravo::CorruptionDetectedException. Any other map detaches, records the reason
  /// in the table's file "corruption-detected" and tries again later.
  void corruptionDetected(const std::string& reason) override;
  void handleDisconnect() override;

 protected:
  /// The derived constructor installs the first back end.
  explicit ControlBase(std::string tableName);

  Dravo::Platform::DebugHandler& debugHandler() const { return *debugHandler_; }
  void debugHandlerIs(Dravo::Platform::DebugHandler& handler) { debugHandler_ = &handler; }
  /// The name that the next back end will be given.
  const std::string& tableName() const { return tableName_; }
  void tableNameIs(std::string name) { tableName_ = std::move(name); }
  bool advertised() const { return advertised_; }

  BackEnd& backEnd() const { return *backEnd_; }
  /// Returns the back end that it replaces.
  std::unique_ptr<BackEnd> backEndIs(std::unique_ptr<BackEnd> backEnd);
  /// An initialised writer that keeps its entries in this process: see PelkoTemporary.
  std::unique_ptr<BackEnd> createDefaultLocalWriter(Dravo::Platform::DebugHandler& handler) const;
  /// For the derived destructor: deletes whatever could still call into the map.
  void release();

  /// corruptionDetected() for a read, which is const to its caller.
  [[gnu::cold]] void readFailed(const Dravo::Exception& corruption) const;
  /// corruptionDetected() for the write named `operation`.
  [[noreturn, gnu::cold]] void writeFailed(const char* operation,
                                           const Dravo::Exception& corruption);

 private:
  friend class ReaderMounter;

  // What needs the key and value types.
  virtual std::unique_ptr<BackEnd> newPlaceholder(std::unique_ptr<BackEnd> held) const = 0;
  virtual std::unique_ptr<BackEnd> newTemporary(Dravo::Platform::DebugHandler& handler) const = 0;
  virtual std::unique_ptr<BackEnd> newWriter(const MapDescriptor& descriptor) const = 0;
  virtual std::unique_ptr<BackEnd> newReader() const = 0;
  virtual std::unique_ptr<BackEnd> newShadow(ShadowOptions options) = 0;
  virtual std::string valueTypeName() const = 0;
  /// Makes the owner's callbacks the active ones: all of them if advertised(), otherwise only
  /// `onMountStatus`.
  virtual void activateCallbacks() = 0;
  virtual void collectionChanged() = 0;

  void checkDescriptor(const MapDescriptor& descriptor, bool asynchronous) const;
  void cleanupFirst(const MapDescriptor& descriptor);
  void mountAsReader();
  void mountAsWriter();
  void attach();
  bool initializeBackEnd();
  bool detachBackEnd();
  void announce(bool ready);
  ShadowOptions shadowOptions() const;

  MapDescriptor md_;
  ReadyCallback readyCallback_;
  std::string tableName_;
  Dravo::Platform::DebugHandler* debugHandler_;

  std::unique_ptr<BackEnd> backEnd_;
  /// A ReaderMounter in the reader modes, a Mem::WriterSentry for a shared writer, or none.
  std::unique_ptr<Mem::InotifyMgr::Watcher> mounter_;

  /// Renewed by controlDetach(), and whenever the back end is replaced.
  Lifeline mountLife_;
  Lifeline backEndLife_;

  bool initialized_ = false;
  bool advertised_ = false;
  mutable bool notifying_ = true;
  mutable double yieldTime_ = 0.05;
  mutable U32 sample_ = 8;
};

}  // namespace Pelko
