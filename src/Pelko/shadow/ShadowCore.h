// A shadow, apart from its key and value types: how it attaches, synchronises, hands over to the
// notification queue and ends.
//
// 1. A synchronisation notes the queue's newest sequence first and reads the slots afterwards. What
//    it misses therefore has a later notification, and consumption starts from that sequence.
// 2. Notifications are consumed only while no synchronisation is pending and the writer has
//    acknowledged the connection.
// 3. Any call to the owner or to a callback may detach or delete the shadow. So every way in holds
//    a reference to the core, and whoever made such a call checks detached() before going on.

#pragma once

#include <memory>
#include <string>

#include "Pelko/StoredForm.h"
#include "Pelko/reader/TableReader.h"
#include "Pelko/shadow/ConquerReader.h"
#include "Pelko/shadow/ShadowOwner.h"
#include "Pelko/shadow/ShadowStoreBase.h"
#include "Pelko/shadow/Syncer.h"
#include "Pelko/shadow/TimeSlice.h"
#include "base/DebugHandler.h"

namespace Pelko {

class ShadowCore : public Dravo::Debuggable, public std::enable_shared_from_this<ShadowCore> {
 public:
  ShadowCore(Dravo::Platform::DebugHandler& handler, const std::string& name,
             const StoredForm& form, ShadowOwner& owner, ShadowOptions options);

  /// Gives the shadow its store. Comes before everything else.
  template <class Store, class... Arguments>
  Store& createStore(const Arguments&... arguments) {
    store_ = std::make_unique<Store>(*this, arguments...);
    return static_cast<Store&>(*store_);
  }

  // For the back end.

  /// The first call attaches and starts the first synchronisation; a later one reconnects to the
  /// writer. False if that failed or if the shadow was detached meanwhile: it is then of no use.
  bool initialize();
  /// Ends the shadow for good, and empties its store.
  void detach();
  /// Ends the shadow without a callback, now or later: the back end is going.
  void abandon();

  void notifying(bool enable);
  void yieldTimeIs(double seconds);
  void sampleIs(U32 sample);

  int mountStatus() const;
  bool quiesced() const { return reader_.initialized() && conquer_.quiesced(); }
  bool connected() const { return conquer_.connected(); }
  Reader::Counters readerCounters();

  // For the synchroniser, the queue reader and the store.

  /// Starts a synchronisation because the queue no longer has all that the shadow missed.
  void resync();
  void syncComplete();
  void maybeEnableConquer();
  void handleDisconnect() { owner_.handleDisconnect(); }
  /// Tells the owner and ends the shadow.
  void corruptionDetected(const std::string& reason);

  bool initialized() const { return state_ == State::initialized; }
  bool detached() const { return state_ == State::detached; }
  bool asynchronous() const { return options_.asynchronous; }
  bool notifyOnFlush() const { return options_.notifyOnFlush; }
  const Pacing& pacing() const { return pacing_; }
  const RootPath& rootPath() const { return reader_.rootPath(); }
  TableReader& reader() { return reader_; }
  Reader::Counters& counters() { return reader_.counters(); }
  const ConquerReader& conquer() const { return conquer_; }
  ShadowStoreBase& store() { return *store_; }

 private:
  enum class State { created, initializing, initialized, detached };

  bool doInitialize();
  void reconnect();
  void captureLatestSequence();
  void stop();

  ShadowOwner& owner_;
  const ShadowOptions options_;
  Pacing pacing_;
  State state_ = State::created;
  /// The first synchronisation is complete.
  bool collectionReady_ = false;
  /// The sequence that the shadow will have reached when the pending synchronisation completes.
  U64 latestSeq_ = 0;

  TableReader reader_;
  Syncer syncer_;
  ConquerReader conquer_;
  std::unique_ptr<ShadowStoreBase> store_;
};

}  // namespace Pelko
