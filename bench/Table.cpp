// One round of the table figures: LMDB and a table grow from empty to a million entries, are read,
// rewritten and emptied, each step timed on both.

#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "Figures.h"
#include "Lmdb.h"
#include "Process.h"
#include "platform/Kel/EventLoop.h"

namespace Bench {
namespace {

constexpr std::size_t kBig = 1'000'000;
constexpr std::size_t kSmall = 1'000;
/// Lookups per pass over the small table.
constexpr std::size_t kSmallLookups = 1'000'000;
/// Replacements timed against a stopped shadow, and without one.
constexpr std::size_t kStoppedReplaces = 200'000;
constexpr double kReaderSeconds = 0.5;
constexpr char kBigTable[] = "bench/big";
constexpr char kSmallTable[] = "bench/small";
/// The slot count up to which a table doubles: beyond a million entries.
constexpr U32 kDoublingSize = 1 << 20;

Pelko::MapDescriptor writerDescriptor() {
  Pelko::MapDescriptor descriptor(Pelko::PelkoType::writer, kDoublingSize);
  descriptor.cleanupFirst = true;
  return descriptor;
}

std::vector<U64> reordered(std::vector<U64> keys, U64 seed) {
  std::shuffle(keys.begin(), keys.end(), std::mt19937_64(seed));
  return keys;
}

/// A fresh directory for an LMDB environment.
std::string lmdbDirectory(const std::string& scratch, const char* name) {
  const std::string directory = scratch + '/' + name;
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  return directory;
}

/// A reader-mode map of `table` with all its entries.
std::unique_ptr<Map> reader(const char* table, std::size_t entries) {
  auto map = std::make_unique<Map>(table);
  map->init(Pelko::MapDescriptor(Pelko::PelkoType::reader));
  await("the reader", [&] { return map->members() == entries; });
  return map;
}

void check(bool found) {
  if (!found) throw std::logic_error("a lookup missed");
}

/// Nanoseconds per hit through `map`, and through LMDB, looking up `keys` over `count` lookups.
std::pair<double, double> lookups(const Map& map, Lmdb& lmdb, const std::vector<U64>& keys,
                                  std::size_t count) {
  bool found = true;
  const double ours = nsPerOp(count, [&](std::size_t i) {
    const Entry& entry = map.safeLookup(keys[i % keys.size()], found);
    check(found);
    benchmark::DoNotOptimize(entry.stamp());
  });
  Entry copy;
  const double theirs = nsPerOp(count, [&](std::size_t i) {
    check(lmdb.get(keys[i % keys.size()], copy));
    benchmark::DoNotOptimize(copy.stamp());
  });
  return {ours, theirs};
}

/// The median of the reader processes' nanoseconds per lookup, all looking up at once.
double concurrentLookups(std::size_t readers) {
  std::vector<std::unique_ptr<Process>> processes;
  for (std::size_t i = 0; i < readers; ++i) {
    processes.push_back(std::make_unique<Process>(
        self({"reader", kBigTable, std::to_string(kBig), std::to_string(kReaderSeconds)})));
  }
  for (auto& process : processes) process->readLine();  // "ready"
  for (auto& process : processes) process->writeLine("go");
  std::vector<double> ns;
  for (auto& process : processes) ns.push_back(std::stod(process->readLine()));
  return median(ns);
}

/// The shadows connected to the writer `map`.
U32 readers(const Map& map) { return map.writerCounters().queueReaders; }

/// The table's slot, bucket and slab files.
double sharedBytes(const Map& map) {
  double bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(map.rootPath())) {
    const std::string name = file.path().filename();
    if (name.starts_with("slots") || name.starts_with("buckets") || name.starts_with("slab")) {
      bytes += allocatedBytes(file.path());
    }
  }
  return bytes;
}

}  // namespace

void measureTable(Figures& figures, const std::string& scratch) {
  const std::vector<U64> keys = randomKeys(kBig, kSeed);
  const std::vector<U64> small(keys.begin(), keys.begin() + kSmall);
  U64 stamp = 1;

  {
    Map table(kSmallTable);
    table.init(writerDescriptor());
    Lmdb lmdb(lmdbDirectory(scratch, "small"));
    for (U64 key : small) {
      table.safeWrite(Entry(key, stamp));
      lmdb.put(Entry(key, stamp));
    }
    const auto [ours, theirs] =
        lookups(*reader(kSmallTable, kSmall), lmdb, reordered(small, stamp), kSmallLookups);
    figures["lookup_1k"].add(ours, theirs);
    table.cleanupAndDetach();
  }

  Map table(kBigTable);
  table.init(writerDescriptor());
  Lmdb lmdb(lmdbDirectory(scratch, "big"));
  ++stamp;
  figures["insert_1m"].add(
      nsPerOp(kBig, [&](std::size_t i) { table.safeWrite(Entry(keys[i], stamp)); }),
      nsPerOp(kBig, [&](std::size_t i) { lmdb.put(Entry(keys[i], stamp)); }));
  figures["bytes_1m"].add(allocatedBytes(table.rootPath()), lmdb.bytesInUse());
  double peak = sharedBytes(table);

  {
    const std::unique_ptr<Map> map = reader(kBigTable, kBig);
    const auto [ours, theirs] = lookups(*map, lmdb, reordered(keys, stamp), kBig);
    figures["lookup_1m"].add(ours, theirs);

    Entry copy;
    std::size_t visited = 0;
    const U64 start = nowNs();
    for (Map::IteratorConst entry(map.get()); entry; ++entry) ++visited;
    const double iteration = static_cast<double>(nowNs() - start) / kBig;
    const U64 lmdbStart = nowNs();
    if (lmdb.iterate(copy) != kBig || visited != kBig) throw std::logic_error("iteration missed");
    figures["iteration"].add(iteration, static_cast<double>(nowNs() - lmdbStart) / kBig);
  }

  const double one = concurrentLookups(1);
  figures["readers_4"].add(concurrentLookups(4), one);

  ++stamp;
  const std::vector<U64> replaced = reordered(keys, stamp);
  figures["replace_1m"].add(
      nsPerOp(kBig, [&](std::size_t i) { table.safeWrite(Entry(replaced[i], stamp)); }),
      nsPerOp(kBig, [&](std::size_t i) { lmdb.put(Entry(replaced[i], stamp)); }));
  peak = std::max(peak, sharedBytes(table));

  // Without a reader before and after, as the cost drifts while the queue grows.
  const auto replacePass = [&] {
    ++stamp;
    return nsPerOp(kStoppedReplaces,
                   [&](std::size_t i) { table.safeWrite(Entry(replaced[i], stamp)); });
  };
  const double before = replacePass();
  double stopped;
  {
    Process shadow(self({"shadow", kBigTable, std::to_string(kBig)}));
    shadow.readLine();  // "ready"
    await("the shadow's connection", [&] { return readers(table) == 1; });
    shadow.signal(SIGSTOP);
    stopped = replacePass();
  }
  await("the shadow's end", [&] { return readers(table) == 0; });
  figures["stopped_reader"].add(stopped, (before + replacePass()) / 2);

  const std::vector<U64> removed = reordered(keys, ++stamp);
  figures["remove_1m"].add(nsPerOp(kBig, [&](std::size_t i) { table.safeRemove(removed[i]); }),
                           nsPerOp(kBig, [&](std::size_t i) { lmdb.remove(removed[i]); }));
  // Shrinking that waits for a turn of the loop.
  for (int turn = 0; turn < 10; ++turn) Kel::eventLoop().runOnce(0);
  figures["bytes_emptied"].add(sharedBytes(table), peak);
  table.cleanupAndDetach();
}

void runReader(const std::string& table, std::size_t entries, double seconds) {
  const std::vector<U64> keys = reordered(randomKeys(kBig, kSeed), ::getpid());
  const std::unique_ptr<Map> map = reader(table.c_str(), entries);
  std::puts("ready");
  std::fflush(stdout);
  char go[8];
  if (!std::fgets(go, sizeof go, stdin)) return;

  // Processor time, not the wall clock's: on a busy machine the four readers also wait for a
  // processor, which is the scheduler's cost and not the table's. Waiting for memory counts.
  const U64 end = nowNs() + static_cast<U64>(seconds * 1e9);
  const U64 start = cpuNs();
  std::size_t done = 0;
  bool found = true;
  while (nowNs() < end) {
    for (std::size_t i = 0; i < 1024; ++i, ++done) {
      const Entry& entry = map->safeLookup(keys[done % keys.size()], found);
      check(found);
      benchmark::DoNotOptimize(entry.stamp());
    }
  }
  std::printf("%f\n", static_cast<double>(cpuNs() - start) / static_cast<double>(done));
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace Bench
