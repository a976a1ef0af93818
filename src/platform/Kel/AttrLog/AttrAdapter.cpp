/*
 * Formats the standard error line for something left unsent, naming the subject and its entity.
 */
#include "platform/Kel/AttrLog/AttrAdapter.h"

#include "platform/Kel/AttrLog/Connection.h"

namespace Kel::NboAttrLog {

void AttrAdapter::reportTooLong(std::string_view subject) const {
  report(Dravo::concat("not sending ", subject, " of ", entity().fullName(), ": it is too long"));
}

}  // namespace Kel::NboAttrLog
