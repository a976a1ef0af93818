#include "platform/Mem/CollectionDescriptor.h"

#include <ostream>

namespace Mem {

std::ostream& operator<<(std::ostream& out, const CollectionDescriptor& descriptor) {
  return out << descriptor.toString();
}

}  // namespace Mem
