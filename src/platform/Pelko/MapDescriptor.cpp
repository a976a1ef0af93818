#include "platform/Pelko/MapDescriptor.h"

#include <ostream>

#include "base/Text.h"

namespace Pelko {

std::ostream& operator<<(std::ostream& out, PelkoType type) {
  constexpr const char* kNames[] = {"writer", "shadow", "reader", "keyshadow"};
  const auto index = static_cast<U32>(type);
  return index < std::size(kNames) ? out << kNames[index] : out;
}

std::string MapDescriptor::toString() const {
  return Dravo::concat("MapDescriptor{ local:", local, " mode:", mode, " size:", size,
                       " fixed:", fixed, " shrink:", shrink, " shrinkBuckets:", shrinkBuckets,
                       " conquer:", conquer, " notifyOnFlush:", notifyOnFlush, " heap:", heap,
                       " heapCheck:", heapCheck, " cleanupFirst:", cleanupFirst, " }");
}

}  // namespace Pelko
