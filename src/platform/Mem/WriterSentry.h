#pragma once

#include <string>

#include "platform/Mem/Fenix.h"
#include "platform/Mem/FileWatch.h"
#include "platform/Mem/RootPath.h"

namespace Mem {

/// The marker in which a reader reports damage to the writer.
inline constexpr char kCorruptionFileName[] = "corruption-detected";

/// Watches a writer's directory on its behalf. When a file disappears, it has the writer check its
/// files. When a reader reports damage, it has the writer validate the table: the report is
/// withdrawn if the table is sound and stays if it is not. It repairs nothing.
class WriterSentry : public InotifyMgr::Watcher {
 public:
  class Notifiee {
   public:
    virtual ~Notifiee() = default;
    virtual SharedMem::FenixId fenixId() const = 0;
    virtual bool validate() = 0;
    /// Also removes a report of damage.
    virtual bool validateFiles(const std::string& eventName, U32 mask) = 0;
  };

  WriterSentry(Dravo::Platform::DebugHandler& handler, Notifiee& notifiee, const RootPath& root);

  /// A mask of 0 asks for the checks whatever the name.
  void notify(const std::string& eventName, U32 mask) override;

 private:
  Notifiee& notifiee_;
  RootPath root_;
  WatchDescriptor::Reader watch_;
};

}  // namespace Mem
