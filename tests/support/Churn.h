// A writer process that never lets its table rest, and the means to check what others read of it.
//
// Before and after each operation the writer makes a note in a ledger that the test shares with it.
// From the notes taken around a read, a reader knows every outcome that the read may have.

#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Pelko/PelkoMap.h"
#include "support/ChildProcess.h"
#include "support/Sample.h"

namespace Test {

/// Keys share their hash in pairs, so that runs are ordered by key as well as by hash.
struct SampleOps : Pelko::Ops<U64, Sample> {
  static U32 hash(U64 key) { return Ops::hash(key / 2); }
};

using SampleMap = Pelko::PelkoMap<U64, Sample, SampleOps>;

/// Whether `a` comes before `b` in an iteration.
bool iteratesBefore(U64 a, U64 b);

/// `usual`, or VANTREL_SOAK_SECONDS if that is set: how long a test of races keeps at it.
double soakSeconds(double usual);

/// The table "churn" and the process that writes it. Its waves fill it with up to a few thousand
/// entries and empty it again, which grows and shrinks every kind of file.
class Churn {
 public:
  static constexpr char kTableName[] = "churn";
  /// The keys are those below this.
  static constexpr U64 kKeys = 4096;

  Churn();
  ~Churn();

  /// Starts a writer, which takes the table over, checks it against the ledger and then rests.
  void startWriter();
  /// Whether it has got that far.
  bool writerStarted() const;
  /// Of a started writer: whether it found its predecessor's entries, or an empty table.
  bool writerKeptTable() const;
  SharedMem::FenixId writerIdentity() const;
  /// Whether it has ended by itself, which it does when a check of its own fails.
  bool writerFailed();
  /// With SIGKILL, wherever it happens to be.
  void killWriter();

  void resume();
  /// Asks the writer to rest between two operations: at once, or when it holds that many entries.
  void rest(std::optional<U32> members = {});
  /// Whether it does, since it was last asked. A resting writer still serves its event loop.
  bool resting() const;
  /// How often it has filled or emptied the table.
  U32 waves() const;
  /// The keys of a resting writer, in ascending order.
  std::vector<U64> keys() const;

  /// Looks a key up. The value must be whole, the key's own and never older than one seen before.
  /// If `current`, the map reads the writer's present files, and must also agree with the ledger.
  testing::AssertionResult checkLookup(const SampleMap& map, U64 key, bool current = true);
  /// The same for a whole iteration, which must also be in order.
  testing::AssertionResult checkIteration(const SampleMap& map, bool current = true);

 private:
  struct Ledger;
  class Writer;

  testing::AssertionResult checkValue(const Sample& value, U64 key);

  Ledger* const ledger_;
  std::optional<ChildProcess> writer_;
  /// By key, the newest version that this process has read.
  std::vector<U64> seen_;
};

}  // namespace Test

extern template class Pelko::PelkoMap<U64, Test::Sample, Test::SampleOps>;
