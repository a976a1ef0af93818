#include "platform/Pelko/IterHint.h"

#include <ostream>

namespace Pelko {

std::ostream& operator<<(std::ostream& out, const IterHint& hint) {
  return out << "IterHint{ state: " << hint.state << " slot: " << hint.slot
             << " bucket: " << hint.bucket << " }";
}

}  // namespace Pelko
