#pragma once

#include <string>

#include "base/Types.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/VersionAnchor.h"
#include "platform/Pelko/Counters.h"
#include "platform/Pelko/MapDescriptor.h"
#include "platform/Pelko/RootPath.h"

namespace Pelko {

/// The half of the back-end interface that does not depend on the key and value types; PelkoBase
/// adds the other. The defaults are those of a read-only table that hears no notifications.
class BackEnd {
 public:
  BackEnd(const BackEnd&) = delete;
  BackEnd& operator=(const BackEnd&) = delete;
  virtual ~BackEnd();

  /// Attaches to the table's files. True if the back end is usable.
  virtual bool initialize() = 0;
  virtual void detach() = 0;

  /// These three belong to the writer: by default they throw Dravo::NoPermissionException.
  virtual bool validate();
  virtual bool validateFiles();
  virtual void cleanup();

  virtual U32 members() const = 0;
  virtual U32 minSize() const = 0;
  virtual U32 maxSize() const = 0;
  virtual U32 capacity() const = 0;
  virtual PelkoType type() const = 0;

  /// Stores the value begun by directWrite() or directUpdate(). Refused by default.
  virtual void directCommit();

  /// By default these throw Dravo::UnimplementedException.
  virtual Writer::Counters writerCounters() const;
  virtual Reader::Counters readerCounters() const;

  /// The switch and the pacing of a shadow's callbacks. Other back ends ignore them.
  virtual void notifying(bool) {}
  virtual void yieldTimeIs(const double& /*seconds*/) {}
  virtual void sampleIs(U32) {}

  /// The number of the last notification issued or consumed.
  virtual U64 sequence() const { return 0; }
  /// Whether that reader has consumed every notification. Unimplemented by default.
  virtual bool clientQuiesced(const std::string& readerName) const;
  virtual bool quiesced() const { return false; }
  virtual bool connected() const { return false; }

  virtual RootPath rootPath() const = 0;
  virtual std::string pelkoName() const = 0;
  /// 0: not attached. 1: attached. 2: attached and, for a shadow, synchronised.
  virtual int mountStatus() const = 0;
  /// The identity of the writer whose files are attached; 0 if there is none.
  virtual SharedMem::FenixId fenixId() const { return {}; }

  /// Throws Mem::VersionMismatchException if the value that the last lookup found has changed.
  virtual void validateVersionAnchor() const = 0;
  /// Unimplemented by default.
  virtual Mem::CacheVersionAnchor getCacheVersionAnchor() const;

 protected:
  BackEnd() = default;

  /// Throws Dravo::NoPermissionException.
  [[noreturn]] static void refuseAsReadOnly(const char* operation);
};

}  // namespace Pelko
