/*
 * Forks a writer that changes a table in random steps, while the test process reads the same table
 * and judges each result. Both work on one Ledger in shared memory: the test posts requests to run
 * or rest there, and the writer posts its progress and a pair of notes around each operation. A
 * reader copies a key's finished note, reads the table, and then asks allow() whether the notes
 * made since explain what it got. The ledger outlives a killed writer, so the next one can compare
 * the table with its predecessor's notes before it goes on.
 */
#include "support/Churn.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "base/Assert.h"
#include "support/Loop.h"

template class Pelko::PelkoMap<U64, Test::Sample, Test::SampleOps>;

namespace Test {
namespace {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

/// An operation on a key. Operations are numbered, and a write's number is its value's version.
struct Note {
  // One 64-bit word holds both fields, so that an atomic load pairs a number with the presence
  // that belongs to it.
  U64 number : 63 = 0;
  U64 present : 1 = false;
};

/// The ledger's page for one key.
struct KeyNotes {
  std::atomic<Note> begun;
  std::atomic<Note> finished;
  // Kept apart from `begun`, which a later write replaces: after removal 12 and write 15 it says
  // 15 and present, yet a reader may still have found the key missing.
  std::atomic<U64> removalBegun;

  /// Whether a read that followed the note `before` and has just ended may have had this outcome.
  bool allow(Note before, const Sample* value) const {
    // With `before` at 10 and present, a miss needs a removal numbered above 10, and a value needs
    // a version from 10 up to the newest begun. Call this only after the read, or `begun` may be
    // older than the value.
    if (!value) return !before.present || removalBegun > before.number;
    return value->version() >= before.number && value->version() <= begun.load().number;
  }
};

constexpr U32 kAtOnce = 0xFFFFFFFF;

}  // namespace

bool iteratesBefore(U64 a, U64 b) {
  const auto place = [](U64 key) {
    // Pairs compare the key only when the hashes tie. Keys 6 and 7 both hash as 3, so 6 comes
    // first.
    return std::pair(Dravo::Util::reverse(SampleOps::hash(key)), key);
  };
  return place(a) < place(b);
}

double soakSeconds(double usual) {
  const char* const seconds = std::getenv("VANTREL_SOAK_SECONDS");
  // Text that is not a number gives 0 seconds.
  return seconds ? std::atof(seconds) : usual;
}

struct Churn::Ledger {
  // From the test. Requests are numbered, so that the answer to an earlier one is told apart.
  std::atomic<U32> restRequest = 1;
  std::atomic<U32> restAt = kAtOnce;
  std::atomic<bool> running = false;

  // From the writer.
  std::atomic<U32> restGranted = 0;
  std::atomic<bool> started = false;
  std::atomic<bool> keptTable = false;
  std::atomic<SharedMem::FenixId> identity = 0;
  std::atomic<U32> waves = 0;
  std::atomic<U64> operations = 0;
  KeyNotes keys[kKeys];
};

/// Runs in the child.
class Churn::Writer {
 public:
  // Seeding with the operations done so far gives a successor another sequence than its
  // predecessor had, once that has done any. `started` is set last, so a writer that fails
  // takeOver() never reports it.
  explicit Writer(Ledger& ledger) : ledger_(ledger), random_(ledger.operations) {
    map_.init(Pelko::MapDescriptor(Pelko::PelkoType::writer, 2048));
    takeOver();
    ledger_.started = true;
  }

  [[noreturn]] void run() {
    for (;;) {
      // Read before `running` and `restAt`, since rest() raises the number last. If a newer
      // request arrives meanwhile, the grant below carries the old number and resting() stays
      // false.
      const U32 request = ledger_.restRequest;
      const U32 restAt = ledger_.running ? wave() : ledger_.restAt.load();
      if (!ledger_.running && (restAt == kAtOnce || restAt == present_.size())) {
        DRAVO_ASSERT(map_.validate());
        ledger_.restGranted = request;
        (void)runUntil([&] { return ledger_.running || ledger_.restRequest != request; },
                       kRestSeconds);
      } else if (restAt != kAtOnce) {
        // A step changes the size by one at most, so the target cannot be jumped over. The limit
        // of 64 steps lets the event loop have its turn during a long wave.
        for (int i = 0; i < kOperationsPerTurn && present_.size() != restAt; ++i) step(restAt);
        runPending();
      }
    }
  }

 private:
  static constexpr int kOperationsPerTurn = 64;
  static constexpr double kRestSeconds = 3600;

  /// The promise after a crash: the same identity and each key as it was before or after the
  /// operation in flight, or the next identity and no entries.
  void takeOver() {
    const SharedMem::FenixId previous = ledger_.identity;
    const bool kept = map_.fenixId() == previous;
    DRAVO_ASSERT(kept || !previous || map_.fenixId() == SharedMem::nextFenixId(previous));
    for (U64 key = 0; key < kKeys; ++key) {
      KeyNotes& notes = ledger_.keys[key];
      bool found;
      const Sample& value = map_.safeLookup(key, found);
      // Suppose `finished` says 40 and `begun` says 57, both present. Version 57 means that the
      // write got through, and finish() closes it. Version 40 means that it did not, and `begun`
      // goes back to 40. Anything else fails.
      const auto matches = [&](Note note) {
        return note.present ? found && value == Sample(key, note.number) : !found;
      };
      if (!kept) {
        DRAVO_ASSERT(!found, "a new table holds ", value);
        // The loss is noted as a removal of each key, so that a reader whose earlier note says
        // present accepts the miss.
        begin(key, false);
      } else if (!matches(notes.begun)) {
        DRAVO_ASSERT(matches(notes.finished), "key ", key, " found:", found, " as ", value);
        notes.begun = notes.finished.load();
      }
      finish(key);
      (found ? present_ : absent_).push_back(key);
    }
    DRAVO_ASSERT(map_.members() == present_.size());
    ledger_.keptTable = kept;
    ledger_.identity = map_.fenixId();
  }

  /// The number of entries that the present wave is heading for.
  U32 wave() {
    // Neighbouring targets differ, also from the last back to the first, so reaching one counts a
    // single wave and the returned target is again ahead. The count is in the ledger, so a
    // successor carries on with the same wave.
    static constexpr U32 kTargets[] = {3000, 0, 700, 20, 1500, 150};
    const auto target = [this] { return kTargets[ledger_.waves % std::size(kTargets)]; };
    if (present_.size() == target()) ++ledger_.waves;
    return target();
  }

  // With 100 entries and a target of 700, dice 1 to 10 add a key, 11 to 15 rewrite one and 0
  // removes one. The size thus drifts to the target with some steps back. An empty table has
  // nothing to rewrite, so 11 to 15 then add as well.
  void step(U32 target) {
    const auto dice = random_() % 16;
    const bool grow = (present_.size() < target) == (dice != 0);
    if (dice >= 11 && !present_.empty()) {
      write(present_[random_() % present_.size()]);
    } else if (grow) {
      write(moveRandomKey(absent_, present_));
    } else if (!present_.empty()) {
      remove(moveRandomKey(present_, absent_));
    }
  }

  // Swapping the chosen key to the end makes its removal cheap; the order of the lists does not
  // matter. `from` must not be empty.
  U64 moveRandomKey(std::vector<U64>& from, std::vector<U64>& to) {
    std::swap(from[random_() % from.size()], from.back());
    to.push_back(from.back());
    from.pop_back();
    return to.back();
  }

  void write(U64 key) {
    const Sample value(key, begin(key, true));
    // Versions divisible by 8 take the direct path and the rest safeWrite(), so that readers meet
    // both under the same notes.
    if (value.version() % 8) {
      map_.safeWrite(value);
    } else {
      *map_.directWrite(key) = value;
      map_.directCommit();
    }
    finish(key);
  }

  void remove(U64 key) {
    begin(key, false);
    const bool removed = map_.safeRemove(key);
    DRAVO_ASSERT(removed, "key ", key);
    finish(key);
  }

  // Must come before the table changes, or a reader could meet a version above `begun` and reject
  // it. Numbers are never reused, even after a crash.
  U64 begin(U64 key, bool present) {
    const U64 number = ++ledger_.operations;
    if (!present) ledger_.keys[key].removalBegun = number;
    ledger_.keys[key].begun = Note{number, present};
    return number;
  }
  // Must come after the table has changed, because from here on readers insist on the new state.
  void finish(U64 key) { ledger_.keys[key].finished = ledger_.keys[key].begun.load(); }

  Ledger& ledger_;
  std::mt19937_64 random_;
  SampleMap map_{kTableName};
  // Together these two hold each key below kKeys exactly once.
  std::vector<U64> present_;
  std::vector<U64> absent_;
};

// MAP_SHARED makes the fork write to the same pages as the test; a private mapping would leave
// each with its own copy.
Churn::Churn()
    : ledger_(new (::mmap(nullptr, sizeof(Ledger), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Ledger),
      seen_(kKeys) {}

Churn::~Churn() {
  writer_.reset();
  ::munmap(ledger_, sizeof(Ledger));
}

// The request to rest and the cleared flag precede the fork, so the new writer neither starts a
// wave nor seems started because of its predecessor. emplace() first destroys an earlier
// ChildProcess, which kills and reaps it.
void Churn::startWriter() {
  rest();
  ledger_->started = false;
  writer_.emplace([this] { Writer(*ledger_).run(); });
}

bool Churn::writerStarted() const { return ledger_->started; }

bool Churn::writerKeptTable() const { return ledger_->keptTable; }

SharedMem::FenixId Churn::writerIdentity() const { return ledger_->identity; }

bool Churn::writerFailed() { return writer_ && !writer_->running(); }

void Churn::killWriter() {
  EXPECT_FALSE(writerFailed());
  writer_.reset();
}

void Churn::resume() { ledger_->running = true; }

// The number goes up last, so that a writer that sees it also sees the target and the cleared
// `running`.
void Churn::rest(std::optional<U32> members) {
  ledger_->restAt = members.value_or(kAtOnce);
  ledger_->running = false;
  ++ledger_->restRequest;
}

bool Churn::resting() const {
  // A fresh ledger has request 1 and grant 0, so it does not count as resting before a writer has
  // answered.
  return !ledger_->running && ledger_->restGranted == ledger_->restRequest;
}

U32 Churn::waves() const { return ledger_->waves; }

std::vector<U64> Churn::keys() const {
  std::vector<U64> keys;
  for (U64 key = 0; key < kKeys; ++key) {
    if (ledger_->keys[key].finished.load().present) keys.push_back(key);
  }
  return keys;
}

AssertionResult Churn::checkValue(const Sample& value, U64 key) {
  if (!value.whole()) return AssertionFailure() << value << " is torn";
  if (value.key() != key) return AssertionFailure() << value << " was read for key " << key;
  // Holds across a lost table too, since its successor's versions go on from the same counter.
  if (value.version() < seen_.at(key)) {
    return AssertionFailure() << value << " was read after version " << seen_[key];
  }
  seen_[key] = value.version();
  return AssertionSuccess();
}

AssertionResult Churn::checkLookup(const SampleMap& map, U64 key, bool current) {
  const KeyNotes& notes = ledger_->keys[key];
  // Has to be read before the lookup: a later note could demand an operation that the lookup was
  // too early to see.
  const Note before = notes.finished;
  bool found;
  const Sample& value = map.directLookup(key, found);
  if (current && !notes.allow(before, found ? &value : nullptr)) {
    return AssertionFailure() << "key " << key << " found:" << found << " as " << value
                              << " after operation " << before.number;
  }
  return found ? checkValue(value, key) : AssertionSuccess();
}

AssertionResult Churn::checkIteration(const SampleMap& map, bool current) {
  std::vector<Note> before(kKeys);
  for (U64 key = 0; key < kKeys; ++key) before[key] = ledger_->keys[key].finished;

  std::vector<bool> met(kKeys);
  std::optional<U64> previous;
  for (SampleMap::IteratorConst entry(&map); entry; ++entry) {
    const U64 key = entry.key();
    if (auto sound = checkValue(*entry, key); !sound) return sound;
    // The order is strict, so a key that is met twice fails here too.
    if (previous && !iteratesBefore(*previous, key)) {
      return AssertionFailure() << "key " << key << " came after " << *previous;
    }
    if (current && !ledger_->keys[key].allow(before[key], &*entry)) {
      return AssertionFailure() << *entry << " was met after operation " << before[key].number;
    }
    met[key] = true;
    previous = key;
  }
  // A key added during the iteration may be missed, as its earlier note says absent. One that was
  // present needs a removal begun since.
  for (U64 key = 0; current && key < kKeys; ++key) {
    if (!met[key] && !ledger_->keys[key].allow(before[key], nullptr)) {
      return AssertionFailure() << "key " << key << " was there throughout, but not met";
    }
  }
  return AssertionSuccess();
}

}  // namespace Test
