/*
 * Defines the forms and texts of the values in the two mount tables, and a collector whose
 * constructor always throws. Each form comes from a partsOf overload, which adds gaps to the
 * fields. The same tuple serves measuring, writing, checking and reading, so these agree on the
 * layout. When a form is read, its gap bytes land in the tuple's own copies and are dropped.
 */
#include "stats/MountStats.h"

#include "platform/Kel/Define.h"
#include "platform/Kel/Trace.h"

namespace Agent::MountStats {
namespace {

constinit Kel::TraceHandle traceHandle("AgentEntityUse");

// The key takes 8 bytes and the flags one each, so the two-byte gap puts size at offset 12. The
// binding goes by position and must follow the order of the attributes.
auto partsOf(const EntityReads& value) {
  const auto& [key, read, modified, size, mountPointHash, name] = value.kelFields();
  return std::tuple_cat(std::tie(key, read, modified), std::tuple(Record::Gap<2>()),
                        std::tie(size, mountPointHash, name), std::tuple(Record::Gap<3>()));
}

auto partsOf(const MountPointPelko& value) {
  return std::tuple_cat(value.kelFields(), std::tuple(Record::Gap<3>()));
}

}  // namespace

KEL_DEFINE_TYPE(Agent::MountStats::MountPointPelko);
KEL_DEFINE_TYPE(Agent::MountStats::NameIndex);
KEL_DEFINE_TYPE(Agent::MountStats::MountPoint);
KEL_DEFINE_TYPE(Agent::MountStats::NameOrdinal);
KEL_DEFINE_TYPE(Agent::MountStats::AgentEntityStats);
KEL_DEFINE_TYPE(Agent::MountStats::EntityStats);
KEL_DEFINE_TYPE(Agent::MountStats::EntityReads);

STATS_DEFINE_FORM(EntityReads, partsOf(*this), STATS_NO_TRACE)
STATS_DEFINE_FORM(MountPointPelko, partsOf(*this), STATS_NO_TRACE)

Kel::String EntityReads::pelkoString() const {
  // The flags go in as int, so that they appear as the numbers 0 and 1.
  return Dravo::concat("[", entityFullName(), ",", int{read_}, ",", int{modified_}, "]");
}

Kel::String MountPointPelko::pelkoString() const {
  return Dravo::concat("[", mountPathName(), ",", totalSize_, ",", totalEntities_, ",",
                       totalUnread_, ",", totalUnmodified_, "]");
}

AgentEntityStats::AgentEntityStats(const Kel::Ptr<Orvel::EntityManager>&,
                                   const Kel::Ptr<KelPelko::EntityManager>&,
                                   const Kel::Ptr<const Kel::Clock>&, const Kel::String&) {
  constexpr char kRefusal[] = "KELC_ENTITY_ACCESS_COUNTERS not available";
  KEL_TRACE(traceHandle, 0, kRefusal);
  throw Kel::OpNotSupportedException(kRefusal);
}

}  // namespace Agent::MountStats
