/*
 * Fixes the byte layout and the text forms of the statistics records, which readers in other
 * processes depend on. formOf serializes a value, reads it back and tries shortened copies; at
 * then picks single fields out of the bytes by offset. The remaining tests cover name limits,
 * zeros inside names, and which text forms may be parsed back. A changed offset or size here means
 * that a writer and a reader built differently no longer agree.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/Kel/Builtin.h"
#include "stats/FwkStats.h"
#include "stats/HashMapStats.h"
#include "stats/MountStats.h"

namespace {

using Agent::FwkStats::StatsEntry;
using Agent::HashMapStats::BucketStats;
using Agent::MountStats::EntityReads;
using Agent::MountStats::MountPointPelko;
using Form = std::vector<char>;

/// Also checks that the form reads back, and that every shorter one is refused.
template <class V>
Form formOf(const V& value) {
  // Filled with a nonzero byte so that any byte serialize fails to write shows up in the
  // comparisons with all-zero forms.
  Form form(value.serializeLen(), '\xee');
  value.serialize(form.data());
  V copy;
  // Success is reported as the type's maximum size, whatever the length of this form; 0 means
  // refusal.
  EXPECT_EQ(copy.deserializeLen(form.data(), form.size()), V::kMaxSerializedSize);
  copy.deserialize(form.data(), form.size());
  EXPECT_TRUE(copy == value);
  // Each round copies the form's start, so the cost grows with the square of the length. The cap
  // matters for BucketStats, whose 65536 distribution entries alone take 262144 bytes.
  for (U32 length = 0; length < std::min<U32>(form.size(), 1100); ++length) {
    const Form cut(form.begin(), form.begin() + length);
    EXPECT_EQ(copy.deserializeLen(cut.data(), length), 0u) << length;
  }
  EXPECT_THROW(copy.deserialize(form.data(), form.size() - 1), Dravo::InvalidSizeException);
  return form;
}

template <class T>
T at(const Form& form, std::size_t offset) {
  T value;
  // Copies the bytes because offsets such as 23 aren't aligned for T. at() checks only the first
  // byte, so the whole T has to lie inside the form.
  std::memcpy(&value, &form.at(offset), sizeof value);
  return value;
}

TEST(StatsRecord, EmptyValuesAreAllZeros) {
  // 216 bytes of fixed fields and five empty names of 4 length bytes each make 236.
  EXPECT_EQ(formOf(StatsEntry()), Form(236));
  EXPECT_EQ(formOf(BucketStats()), Form(20));
  EXPECT_EQ(formOf(EntityReads()), Form(35));
  EXPECT_EQ(formOf(MountPointPelko()), Form(35));
}

TEST(StatsRecord, FrameworkEntryKeepsItsOffsets) {
  StatsEntry entry;
  entry.timeStampIs(1.5);
  entry.activityMgrLoopCounterIs(7);
  entry.avgFdsPerCycleIs(2.5);
  entry.avgQueuedActivitiesPerCycleIs(3.5);
  // Of the 70 characters 63 are kept, and the closing zero brings the stored length to 64.
  entry.setMaxActivityName(std::string(70, 'a'));
  Form form = formOf(entry);
  EXPECT_EQ(at<double>(form, 4), 1.5);
  EXPECT_EQ(at<U64>(form, 92), 7u);
  EXPECT_EQ(at<float>(form, 148), 2.5);
  EXPECT_EQ(at<float>(form, 212), 3.5);
  EXPECT_EQ(at<U32>(form, 216), 64u);
  EXPECT_EQ(entry.maxActivityName().text(), std::string(63, 'a'));

  // Padding to the maximum size rules out a short form as the reason for the refusal. Only the
  // length of 65, one above the name's capacity, is wrong.
  form.resize(StatsEntry::kMaxSerializedSize);
  form[216] = 65;
  EXPECT_EQ(entry.deserializeLen(form.data(), form.size()), 0u);
}

TEST(StatsRecord, BucketStatsFillToTheirMaximumAndNoFurther) {
  BucketStats stats(5, 6);
  stats.typeNameIs("hi");
  stats.distributionIs(0, Agent::HashMapStats::distributionEntry(5000, 7));
  // The empty form takes 20 bytes and "hi" with its zero adds 3, so the first distribution entry
  // starts at 23. The length 5000 doesn't fit in 12 bits and is capped at 4095, or 0xfff; the 7
  // buckets stay in the lower 20 bits.
  EXPECT_EQ(at<U32>(formOf(stats), 23), 0xfff00007);
  EXPECT_EQ(valueToStrep(stats),
            "Value('Agent::HashMapStats::BucketStats', ** {'key': 5, 'typeCount': 6, "
            "'name': [104, 105, 0], 'distribution': [4293918727]})");

  stats.typeNameIs(std::string(1023, 'n'));
  Agent::HashMapStats::DistributionIndex last = 65535;
  // Setting the highest index extends the distribution over all 65536 positions, and with a name
  // of 1023 characters plus zero the record is at its maximum.
  stats.distributionIs(last, 1);
  EXPECT_EQ(formOf(stats).size(), BucketStats::kMaxSerializedSize);
  EXPECT_THROW(stats.distributionIs(last += 1, 1), Kel::RangeException);
  // A type name that is too long is refused, whereas activity and entity names are cut.
  EXPECT_THROW(stats.typeNameIs(std::string(1024, 'n')), Kel::RangeException);
}

TEST(StatsRecord, EntityUseValuesKeepTheirOffsets) {
  EntityReads reads(1, false, true, 2, 3);
  // Cut to 1000 characters, which with the closing zero gives the length of 1001 found at offset
  // 28.
  reads.entityFullNameIs(std::string(2000, 'e'));
  Form form = formOf(reads);
  EXPECT_EQ(form.size(), EntityReads::kMaxSerializedSize);
  EXPECT_EQ(at<U64>(form, 12), 2u);
  EXPECT_EQ(at<U32>(form, 28), 1001u);
  // The form must still read back as the same value with a 2 in this byte, so a reader may not
  // insist on exactly what serialize wrote there.
  form[9] = 2;
  EntityReads copy;
  copy.deserialize(form.data(), form.size());
  EXPECT_TRUE(copy == reads);

  MountPointPelko totals(1, 2, 3, 4, 5);
  totals.mountPathNameIs("a/b");
  EXPECT_EQ(at<U32>(formOf(totals), 24), 5u);
  EXPECT_EQ(totals.pelkoString(), "[a/b,2,3,4,5]");
}

// What follows a zero is kept as zeros, so that the length still counts the whole text.
TEST(StatsRecord, ANameEndsAtAnInnerZeroAndKeepsItsLength) {
  EntityReads reads;
  // Six characters and the closing zero make 7. The "cd" behind the inner zero is stored as zeros.
  reads.entityFullNameIs(Kel::String("a/b\0cd", 6));
  EXPECT_EQ(reads.name().size(), 7u);
  EXPECT_EQ(valueToStrep(reads.name()), "[97, 47, 98, 0, 0, 0, 0]");
  EXPECT_EQ(reads.entityFullName(), "a/b");

  reads.entityFullNameIs("z");
  EXPECT_EQ(reads.name().size(), 7u) << "a shorter text overwrites only the start";
  EXPECT_EQ(reads.entityFullName(), "z");

  // In contrast to the entity name, the activity name keeps what follows an inner zero: the 98
  // survives.
  StatsEntry entry;
  entry.setMaxActivityName(Kel::String("a\0b", 3));
  EXPECT_EQ(valueToStrep(entry.maxActivityName()), "[97, 0, 98, 0]");
}

TEST(StatsRecord, TextFormsNameEveryFieldAndParseOnlyWhatMayBeParsed) {
  StatsEntry entry;
  // Setting an empty text still stores the closing zero, so this name prints as [0] while the
  // names never set print as [].
  entry.setMaxActivityName("");
  entry.activityMgrLoopCounterIs(9);
  EXPECT_EQ(valueToStrep(entry),
            "Value('Agent::FwkStats::StatsEntry', ** {'key': 0, 'timeStamp': 0, "
            "'maxMountStatTime': 0, 'avgMountTime': 0, 'maxRemoteMountStatTime': 0, "
            "'avgRemoteMountTime': 0, 'mountCompleteCount': 0, 'mountRequestCount': 0, "
            "'mountRemoteCompleteCount': 0, 'mountRemoteRequestCount': 0, "
            "'kelElEntityRefCount': 0, 'entityFlowOutVersionChangeCount': 0, "
            "'activityMgrLoopCounter': 9, 'maxIOWaitTime': 0, 'avgIOWaitTime': 0, "
            "'maxActivityTime': 0, 'avgActivityTime': 0, 'totalFlowOutCount': 0, "
            "'currentFlowOutCount': 0, 'maxFdsPerCycle': 0, 'avgFdsPerCycle': 0, "
            "'maxFlowOutCount': 0, 'avgFlowOutRunTime': 0, 'maxFlowOutRunTime': 0, "
            "'avgCombinedFlowOutRunTime': 0, 'maxCombinedFlowOutRunTime': 0, "
            "'totalFlowOutSkipTime': 0, 'maxActivitiesPerCycle': 0, 'avgActivitiesPerCycle': 0, "
            "'maxActivityPrio': 0, 'maxQueuedActivitiesPerCycle': 0, "
            "'avgQueuedActivitiesPerCycle': 0, 'maxActivityName': [0], "
            "'maxMountStatMountName': [], 'maxMountStatPeerName': [], "
            "'maxRemoteMountStatMountName': [], 'maxRemoteMountStatPeerName': []})");
  // The short form leaves out most figures and shows the names as text instead of as byte lists.
  EXPECT_EQ(entry.pelkoString(),
            "[0,9,maxActivityName=,maxMountStatMountName=,maxMountStatPeerName=,"
            "maxRemoteMountStatMountName=,maxRemoteMountStatPeerName=]");

  EntityReads reads(1, true, false, 2, 3);
  reads.entityFullNameIs("a");
  EXPECT_EQ(valueToStrep(reads),
            "Value('Agent::MountStats::EntityReads', ** {'key': 1, 'read': True, "
            "'modified': False, 'size': 2, 'mountPointHash': 3, 'name': [97, 0]})");
  EXPECT_EQ(reads.pelkoString(), "[a,1,0]");
  Agent::MountStats::MountPoint point(4);
  point.nameIs("m'x");
  // The quote inside the name is escaped in the text form, and parsing has to undo that to give
  // back an equal value.
  const Kel::String pointText = valueToStrep(point);
  EXPECT_EQ(pointText, R"(Value('Agent::MountStats::MountPoint', ** {'key': 4, 'name': 'm\'x'}))");
  EXPECT_EQ(Kel::strepToValue<Agent::MountStats::MountPoint>(pointText), point);

  // Returns the exception's message, or "accepted" when nothing was thrown, so that a text parsed
  // by mistake fails the comparison.
  const auto refusal = [](auto parse) -> std::string {
    try {
      parse();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "accepted";
  };
  using testing::HasSubstr;
  EXPECT_EQ(valueToStrep(Agent::FwkStats::Key()), "0");
  EXPECT_EQ(refusal([] { Kel::strepToValue<Agent::FwkStats::Key>("1"); }),
            "Key::value < Key::min or > Key::max not allowed");
  EXPECT_EQ(refusal([] { Kel::strepToValue<Agent::FwkStats::NameIndex>("64"); }),
            "NameIndex::value < NameIndex::min or > NameIndex::max not allowed");
  // Same message as above but another type with another bound: 1000 is the highest index here, 63
  // there.
  EXPECT_EQ(refusal([] { Kel::strepToValue<Agent::MountStats::NameIndex>("1001"); }),
            "NameIndex::value < NameIndex::min or > NameIndex::max not allowed");
  // A value with a collection can be printed but not parsed, even from the text it has just
  // produced.
  EXPECT_THAT(refusal([&] { Kel::strepToValue<StatsEntry>(valueToStrep(entry)); }),
              HasSubstr("No String constructor for StatsEntry - has collection"));
  EXPECT_THAT(refusal([&] { Kel::strepToValue<BucketStats>(valueToStrep(BucketStats())); }),
              HasSubstr("No String constructor for BucketStats - has collection"));
}

}  // namespace
