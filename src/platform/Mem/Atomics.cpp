#include "platform/Mem/Atomics.h"

#include <ostream>

namespace Mem {

std::ostream& operator<<(std::ostream& out, const VerU32& word) {
  return out << std::hex << word.version << ':' << std::dec << word.value;
}

}  // namespace Mem
