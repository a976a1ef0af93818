#pragma once

#include <memory>
#include <string>

#include "Pelko/Lifeline.h"
#include "base/Scheduler.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/FileWatch.h"

namespace Pelko {

class ControlBase;

/// Keeps a map in a reader mode attached to whichever writer the table's file "fenix" names. It
/// looks whenever that file changes and, for as long as the map is not fully attached, once a
/// minute. The map's callbacks, which run inside notify(), may delete it.
class ReaderMounter final : public Mem::InotifyMgr::Watcher,
                            public Dravo::Platform::TimeoutHandler {
 public:
  static constexpr double kRemountSeconds = 60;

  explicit ReaderMounter(ControlBase& map);

  void notify(const std::string& eventName, U32 mask) override;
  /// Expiries of the timer since the map was last fully attached.
  U32 remountTimeouts() const override { return remountTimeouts_; }
  void timeout() override;

  void armRemountTimer();

 private:
  SharedMem::FenixId currentWriter() const;
  void followWriter(const std::string& eventName, SharedMem::FenixId writer);
  void finishLooking();
  bool fullyAttached() const;

  ControlBase& pelkoMap_;
  U32 remountTimeouts_ = 0;
  /// Set while notify() runs, and if a callback of the map has led to another meanwhile.
  bool looking_ = false;
  bool askedAgain_ = false;
  Lifeline lifeline_;
  Mem::WatchDescriptor::Reader watch_;
  std::shared_ptr<Dravo::Platform::TimerControl> timer_;
};

}  // namespace Pelko
