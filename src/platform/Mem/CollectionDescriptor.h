#pragma once

#include <iosfwd>
#include <string>

namespace Mem {

/// What a collection in shared memory is opened with. Each kind of collection has its own.
class CollectionDescriptor {
 public:
  virtual ~CollectionDescriptor() = default;
  virtual std::string toString() const = 0;

  /// Only so that a derived descriptor can default its own: there is nothing here to compare.
  bool operator==(const CollectionDescriptor&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CollectionDescriptor& descriptor);

}  // namespace Mem
