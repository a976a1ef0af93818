// The table in which an agent publishes what its runtime has measured of itself.

#pragma once

#include "KelPelko/Table.h"
#include "platform/Kel/Trace.h"
#include "stats/Record.h"

namespace Agent::FwkStats {

// One handle for all translation units that include this. It is ready before any dynamic
// initialisation, since constinit demands a constant initialiser.
inline constinit Kel::TraceHandle traceHandle("AgentFwkStats");

// Both limits are 0, the one key in use. The constructor stores its argument without comparing it
// to them, unlike the index types that STATS_INDEX makes.
#define FWK_STATS_KEY_ATTRS(ATTR)     \
  ATTR(Field, 2, U32, value, Value)   \
  ATTR(Constant, 3, U32, min, Min, 0) \
  ATTR(Constant, 4, U32, max, Max, 0) \
  ATTR(Function, 5, hash)

/// The table has one entry, under 0.
class Key {
  KEL_VALUE_TYPE(Key, FWK_STATS_KEY_ATTRS)
  Key(U32 value = 0) : value_(value) {}
  // A constant is enough for a table with a single entry: there is nothing to spread, and equal
  // keys still have equal hashes, as any hash lookup needs.
  U32 hash() const { return 0; }
};

// The last index is 63, so a NameArray has 64 elements: 63 characters and the zero that ends them.
// NameIndex(64) raises the range error.
STATS_INDEX(NameIndex, 63);
using NameArray = Record::Array<U8, NameIndex>;

// The order and types of the fields and arrays here fix the bytes of the form, since kelFields()
// is what gets serialised. Moving, adding or retyping one changes what other processes must read,
// and a new size also changes the maximum given to STATS_RECORD. The ids from 44 on go to the five
// common functions.
#define FWK_STATS_ENTRY_ATTRS(ATTR)                                                      \
  ATTR(Field, 2, Key, key, Key)                                                          \
  ATTR(Field, 3, double, timeStamp, TimeStamp)                                           \
  ATTR(Field, 4, double, maxMountStatTime, MaxMountStatTime)                             \
  ATTR(Field, 5, double, avgMountTime, AvgMountTime)                                     \
  ATTR(Field, 6, double, maxRemoteMountStatTime, MaxRemoteMountStatTime)                 \
  ATTR(Field, 7, double, avgRemoteMountTime, AvgRemoteMountTime)                         \
  ATTR(Field, 8, U64, mountCompleteCount, MountCompleteCount)                            \
  ATTR(Field, 9, U64, mountRequestCount, MountRequestCount)                              \
  ATTR(Field, 10, U64, mountRemoteCompleteCount, MountRemoteCompleteCount)               \
  ATTR(Field, 11, U64, mountRemoteRequestCount, MountRemoteRequestCount)                 \
  ATTR(Field, 12, U64, kelElEntityRefCount, KelElEntityRefCount)                         \
  ATTR(Field, 13, U64, entityFlowOutVersionChangeCount, EntityFlowOutVersionChangeCount) \
  ATTR(Field, 14, U64, activityMgrLoopCounter, ActivityMgrLoopCounter)                   \
  ATTR(Field, 15, double, maxIOWaitTime, MaxIOWaitTime)                                  \
  ATTR(Field, 16, double, avgIOWaitTime, AvgIOWaitTime)                                  \
  ATTR(Field, 17, double, maxActivityTime, MaxActivityTime)                              \
  ATTR(Field, 18, double, avgActivityTime, AvgActivityTime)                              \
  ATTR(Field, 19, U64, totalFlowOutCount, TotalFlowOutCount)                             \
  ATTR(Field, 20, U32, currentFlowOutCount, CurrentFlowOutCount)                         \
  ATTR(Field, 21, U32, maxFdsPerCycle, MaxFdsPerCycle)                                   \
  ATTR(Field, 22, float, avgFdsPerCycle, AvgFdsPerCycle)                                 \
  ATTR(Field, 23, U32, maxFlowOutCount, MaxFlowOutCount)                                 \
  ATTR(Field, 24, double, avgFlowOutRunTime, AvgFlowOutRunTime)                          \
  ATTR(Field, 25, double, maxFlowOutRunTime, MaxFlowOutRunTime)                          \
  ATTR(Field, 26, double, avgCombinedFlowOutRunTime, AvgCombinedFlowOutRunTime)          \
  ATTR(Field, 27, double, maxCombinedFlowOutRunTime, MaxCombinedFlowOutRunTime)          \
  ATTR(Field, 28, double, totalFlowOutSkipTime, TotalFlowOutSkipTime)                    \
  ATTR(Field, 29, U32, maxActivitiesPerCycle, MaxActivitiesPerCycle)                     \
  ATTR(Field, 30, float, avgActivitiesPerCycle, AvgActivitiesPerCycle)                   \
  ATTR(Field, 31, U32, maxActivityPrio, MaxActivityPrio)                                 \
  ATTR(Field, 32, U32, maxQueuedActivitiesPerCycle, MaxQueuedActivitiesPerCycle)         \
  ATTR(Field, 33, float, avgQueuedActivitiesPerCycle, AvgQueuedActivitiesPerCycle)       \
  ATTR(Array, 34, NameArray, maxActivityName, MaxActivityName)                           \
  ATTR(Function, 35, setMaxActivityName)                                                 \
  ATTR(Array, 36, NameArray, maxMountStatMountName, MaxMountStatMountName)               \
  ATTR(Function, 37, setMaxMountStatMountName)                                           \
  ATTR(Array, 38, NameArray, maxMountStatPeerName, MaxMountStatPeerName)                 \
  ATTR(Function, 39, setMaxMountStatPeerName)                                            \
  ATTR(Array, 40, NameArray, maxRemoteMountStatMountName, MaxRemoteMountStatMountName)   \
  ATTR(Function, 41, setMaxRemoteMountStatMountName)                                     \
  ATTR(Array, 42, NameArray, maxRemoteMountStatPeerName, MaxRemoteMountStatPeerName)     \
  ATTR(Function, 43, setMaxRemoteMountStatPeerName)                                      \
  STATS_RECORD_ATTRS(ATTR, 44)

/// Kel::ActivityManagerStatus at one moment. Its form is its fields in order.
class StatsEntry {
  // The 556 bytes are the largest form. Key, 14 doubles, 8 U64, 6 U32 and 3 floats take 4 + 112 +
  // 64 + 24 + 12 = 216. Each of the five names takes at most a 4-byte length and 64 elements,
  // which adds 5 * 68 = 340. With all names empty of elements the form is 236 bytes.
  KEL_VALUE_TYPE(StatsEntry, FWK_STATS_ENTRY_ATTRS)
  KEL_CONSTRUCTOR(key)
  STATS_RECORD(556)

  explicit StatsEntry(Key key = 0) : key_(key) {}

  // Each keeps the first 63 characters.
  void setMaxActivityName(const Kel::String& name) { maxActivityName_.textCutToFitIs(name); }
  void setMaxMountStatMountName(const Kel::String& name) {
    // A name of 70 characters is cut to 63, which fill elements 0 to 62, and the zero goes to 63,
    // the last valid index. Only the start of the array is rewritten, so old bytes may remain
    // behind the zero after a shorter name; text() stops before them.
    maxMountStatMountName_.textCutToFitIs(name);
  }
  void setMaxMountStatPeerName(const Kel::String& name) {
    maxMountStatPeerName_.textCutToFitIs(name);
  }
  void setMaxRemoteMountStatMountName(const Kel::String& name) {
    maxRemoteMountStatMountName_.textCutToFitIs(name);
  }
  void setMaxRemoteMountStatPeerName(const Kel::String& name) {
    maxRemoteMountStatPeerName_.textCutToFitIs(name);
  }

 private:
  // Called from the serialize and deserialize that STATS_DEFINE_FORM generates, hence const. A
  // damaged form throws before the call, so it leaves no such trace.
  void traceLengths(const char* operation) const;
};

#define FWK_STATS_WRAPPER_ATTRS(ATTR)             \
  ATTR(Table, 258, Key, StatsEntry, stats, Stats) \
  ATTR(Function, 259, statsControl)

/// Mounted at "FwkStats/" and the agent's name.
class StatsWrapper : public Kel::Entity {
  // The table is a member and does not learn of a new parent by itself. Its name depends on where
  // the entity is placed, so handleParent must pass the event on.
  KEL_ENTITY(StatsWrapper, FWK_STATS_WRAPPER_ATTRS)
  void handleParent(const Kel::Ptr<Kel::Entity>&) override { stats_.handleParent(); }
};

inline constexpr Kel::Factory<StatsWrapper> statsWrapperFactory;

}  // namespace Agent::FwkStats
