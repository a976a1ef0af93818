#include "Pelko/DynamicSlotAllocator.h"

#include "base/Exception.h"

namespace Pelko::DynamicSlotAllocator {

void corruptedData(const char* context, Plint::Offset offset, const void* data, U32 length) {
  Dravo::CorruptionDetectedException::throwException(
      context, " Corrupted serialized value detected at offset: ", offset,
      ", contents: ", Dravo::dumpHex(data, length));
}

}  // namespace Pelko::DynamicSlotAllocator
