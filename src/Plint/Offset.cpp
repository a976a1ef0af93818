/*
 * Prints an offset as slab and index; no value prints 31 and 134217727.
 */
#include "Plint/Offset.h"

#include <ostream>

namespace Plint {

std::ostream& operator<<(std::ostream& out, Offset offset) {
  return out << "Offset{ slab: " << offset.slab() << " index: " << offset.index() << " }";
}

}  // namespace Plint
