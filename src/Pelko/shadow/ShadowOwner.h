#pragma once

#include <string>

namespace Pelko {

/// What a shadow tells the map that owns it, apart from the changes of single keys. Any of these
/// calls may detach or delete the shadow that makes it.
class ShadowOwner {
 public:
  /// Called with true, once, when the first synchronisation completes.
  virtual void collectionReadyIs(bool ready) = 0;
  /// The table's files are damaged. The owner is expected to detach the shadow.
  virtual void corruptionDetected(const std::string& reason) = 0;
  /// The kick socket lost its writer. Initialising the shadow again reconnects it.
  virtual void handleDisconnect() = 0;
  /// Asks the owner to run its mount-status callback.
  virtual void mountStatusChanged() = 0;

 protected:
  ~ShadowOwner() = default;
};

struct ShadowOptions {
  /// Run the first synchronisation from the event loop instead of inside initialize().
  bool asynchronous = false;
  /// Report every key still held at detach() as removed.
  bool notifyOnFlush = false;
};

}  // namespace Pelko
