/*
 * Reports an array size above the capacity, reading no more than `dumpBytes` of the source, since
 * the size itself may be wrong.
 */
#include "runtime/PodArray.h"

#include "base/Exception.h"
#include "base/Text.h"

namespace Nuvi {

void throwOversize(U32 capacity, U32 size, const void* source, std::size_t dumpBytes) {
  Dravo::InvalidSizeException::throwException(
      "PodArray::set expected size <= ", capacity, ", instead got ", size,
      ". Buffer is at address: ", source, " with contents: ", Dravo::dumpHex(source, dumpBytes));
}

}  // namespace Nuvi
