/*
 * Gives StatsEntry its serialised form, made of its fields in attribute order, its text for
 * printing, and a trace of its name lengths that follows each successful conversion.
 */
#include "stats/FwkStats.h"

#include "platform/Kel/Define.h"

namespace Agent::FwkStats {

KEL_DEFINE_TYPE(Agent::FwkStats::NameIndex);
KEL_DEFINE_TYPE(Agent::FwkStats::StatsEntry);
KEL_DEFINE_TYPE(Agent::FwkStats::StatsWrapper);
KEL_DEFINE_TYPE(Agent::FwkStats::Key);

STATS_DEFINE_FORM(StatsEntry, kelFields(), traceLengths)

Kel::String StatsEntry::pelkoString() const {
  return Dravo::concat("[", timeStamp_, ",", activityMgrLoopCounter_,
                       ",maxActivityName=", maxActivityName_.text(),
                       ",maxMountStatMountName=", maxMountStatMountName_.text(),
                       ",maxMountStatPeerName=", maxMountStatPeerName_.text(),
                       ",maxRemoteMountStatMountName=", maxRemoteMountStatMountName_.text(),
                       ",maxRemoteMountStatPeerName=", maxRemoteMountStatPeerName_.text(), "]");
}

// The text in `operation` begins with "::", so it completes the type name to a full signature. The
// sizes count stored elements, including the zero that ends a name, and so can exceed the length
// that text() yields.
void StatsEntry::traceLengths(const char* operation) const {
  KEL_TRACE(traceHandle, 9, "void Agent::FwkStats::StatsEntry", operation,
            " maxActivityName: ", maxActivityName_.size(),
            ", maxMountStatsMountName: ", maxMountStatMountName_.size(),
            ", maxMountStatPeerName: ", maxMountStatPeerName_.size(),
            ", maxRemoteMountStatMountName: ", maxRemoteMountStatMountName_.size(),
            ", maxRemoteMountStatPeerName: ", maxRemoteMountStatPeerName_.size());
}

}  // namespace Agent::FwkStats
