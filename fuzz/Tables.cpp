// A table's files, as a starting writer, a reader and a shadow meet them.
//
// An input names one of the statistics tables and one of the three, and lists the table's files.
// The table's folder is emptied and they are written anew, so no file that is mapped is ever cut
// short. A reader or shadow may also attach to sound files first, and then find the input's bytes
// written over them. Damage must be refused or reported; a reader and a shadow never raise it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Pelko/PelkoMap.h"
#include "base/RunDir.h"
#include "fuzz/Target.h"
#include "platform/Kel/EventLoop.h"
#include "stats/FwkStats.h"
#include "stats/HashMapStats.h"
#include "stats/MountStats.h"

namespace Fuzz {
namespace {

constexpr char kTable[] = "fuzz/stats";
/// Larger files are cut to this, which is many times what a seed holds.
constexpr U32 kMaxFileSize = 16 << 20;
/// More entries than this in one iteration means that it would never end.
constexpr U32 kMaxIteration = 1 << 20;
constexpr int kShadowTurns = 200;

// The form of an input: a byte that chooses the table and who meets it, then for each file its
// name's length (one byte), its name, its size and how many of its first bytes follow (four bytes
// each, the least significant first), and those bytes. The rest of a file is zeros.

U32 takeU32(std::string_view& input) {
  U32 value = 0;
  const std::size_t count = std::min<std::size_t>(4, input.size());
  for (std::size_t i = 0; i < count; ++i) value |= U32(U8(input[i])) << (8 * i);
  input.remove_prefix(count);
  return value;
}

std::string_view take(std::string_view& input, std::size_t count) {
  const std::string_view taken = input.substr(0, count);
  input.remove_prefix(taken.size());
  return taken;
}

void putU32(std::string& out, U32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

bool safeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::filesystem::path folder() { return Dravo::runDir("tables") + "/" + kTable; }

/// Calls `use(name, size, bytes)` for each file of `input` that has a safe name.
template <class Use>
void forEachFile(std::string_view input, Use use) {
  while (!input.empty()) {
    const std::string name(take(input, U8(take(input, 1)[0])));
    const U32 size = std::min(takeU32(input), kMaxFileSize);
    const std::string_view bytes = take(input, takeU32(input)).substr(0, size);
    if (safeName(name)) use(folder() / name, size, bytes);
  }
}

/// Empties the table's folder and writes the files of `input` into it as new files.
void layFiles(std::string_view input) {
  std::error_code ignored;
  std::filesystem::remove_all(folder(), ignored);
  std::filesystem::create_directories(folder());
  forEachFile(input, [](const std::filesystem::path& path, U32 size, std::string_view bytes) {
    const Dravo::FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file) return;
    check(::write(file.get(), bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
              ::ftruncate(file.get(), size) == 0,
          "cannot write a table file");
  });
}

/// Writes the bytes of `input` over the start of the files of those names that are in place,
/// within their length: what a map that is attached meets when its writer goes wrong.
void scribble(std::string_view input) {
  forEachFile(input, [](const std::filesystem::path& path, U32, std::string_view bytes) {
    const Dravo::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat status;
    if (!file || ::fstat(file.get(), &status) != 0) return;
    const std::size_t count = std::min<std::size_t>(bytes.size(), status.st_size);
    check(::pwrite(file.get(), bytes.data(), count, 0) == ssize_t(count),
          "cannot write a table file");
  });
}

template <class K, class V>
using Map = Pelko::PelkoMap<K, V>;

/// Iterates and looks up what it found and a few other keys.
template <class K, class V>
void readAll(const Map<K, V>& map) {
  std::vector<K> keys = {K(0), K(1), K(2)};
  U32 entries = 0;
  for (typename Map<K, V>::IteratorConst entry(&map); entry; ++entry) {
    check(++entries <= kMaxIteration, "an iteration does not end");
    if (keys.size() < 16) keys.push_back(entry.key());
  }
  for (const K& key : keys) {
    bool found = false;
    const V& value = map.safeLookup(key, found);
    check(!found || value.key() == key, "a lookup finds another key");
  }
}

template <class K, class V>
void meetAsReader(std::string_view files) {
  layFiles(files);
  Map<K, V> reader(kTable);
  reader.init(Pelko::MapDescriptor(Pelko::PelkoType::reader));
  readAll(reader);
}

template <class K, class V>
void meetAsShadow(std::string_view files) {
  layFiles(files);
  Map<K, V> shadow(kTable);
  shadow.init(Pelko::MapDescriptor(Pelko::PelkoType::keyshadow));
  for (int turn = 0; turn < kShadowTurns && Kel::eventLoop().runOnce(0); ++turn) {
  }
  readAll(shadow);
}

template <class K, class V>
void meetAsWriter(std::string_view files) {
  layFiles(files);
  Map<K, V> writer(kTable);
  try {
    writer.init(Pelko::MapDescriptor(Pelko::PelkoType::writer, 64));
    readAll(writer);
    writer.safeWrite(V(K(1)));
    writer.safeRemove(K(1));
    readAll(writer);
  } catch (const Dravo::Exception&) {
    // A refusal of damaged files.
  }
}

template <class K, class V>
const std::string& soundFiles();

template <class K, class V>
void meetAsAttachedReader(std::string_view files) {
  layFiles(soundFiles<K, V>());
  Map<K, V> reader(kTable);
  reader.init(Pelko::MapDescriptor(Pelko::PelkoType::reader));
  readAll(reader);
  scribble(files);
  readAll(reader);
}

template <class K, class V>
void meetAsAttachedShadow(std::string_view files) {
  layFiles(soundFiles<K, V>());
  Map<K, V> shadow(kTable);
  shadow.init(Pelko::MapDescriptor(Pelko::PelkoType::keyshadow));
  for (int turn = 0; turn < kShadowTurns && Kel::eventLoop().runOnce(0); ++turn) {
  }
  scribble(files);
  for (int turn = 0; turn < kShadowTurns && Kel::eventLoop().runOnce(0); ++turn) {
  }
  readAll(shadow);
}

using FwkKey = Agent::FwkStats::Key;
using FwkEntry = Agent::FwkStats::StatsEntry;
using HashMapKey = Agent::HashMapStats::Key;
using HashMapEntry = Agent::HashMapStats::BucketStats;
using MountKey = Agent::MountStats::NameOrdinal;
using MountEntry = Agent::MountStats::EntityReads;

/// By table and then by who meets the files.
template <class K, class V>
constexpr void (*kMeetings[])(std::string_view) = {meetAsReader<K, V>, meetAsShadow<K, V>,
                                                   meetAsWriter<K, V>, meetAsAttachedReader<K, V>,
                                                   meetAsAttachedShadow<K, V>};
using Meeting = void (*)(std::string_view);
constexpr const Meeting* kTables[] = {kMeetings<FwkKey, FwkEntry>,
                                      kMeetings<HashMapKey, HashMapEntry>,
                                      kMeetings<MountKey, MountEntry>};
constexpr U8 kCases = std::size(kTables) * std::size(kMeetings<FwkKey, FwkEntry>);

void run(std::string_view input) {
  if (input.empty()) return;
  const U8 chosen = U8(input[0]) % kCases;
  kTables[chosen % std::size(kTables)][chosen / std::size(kTables)](input.substr(1));
  while (Kel::eventLoop().runOnce(0)) {
  }
}

/// The files that a writer leaves after writing `values`, in the form of an input.
template <class K, class V>
std::string filesOf(const std::vector<V>& values) {
  {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    Map<K, V> writer(kTable);
    writer.init(Pelko::MapDescriptor(Pelko::PelkoType::writer, 64));
    for (const V& value : values) writer.safeWrite(value);
  }
  std::string input;
  for (const auto& file : std::filesystem::directory_iterator(folder())) {
    if (!file.is_regular_file()) continue;
    const std::string name = file.path().filename();
    std::string bytes(file.file_size(), '\0');
    const Dravo::FileDescriptor in(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
    check(::pread(in.get(), bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()),
          "cannot read a table file");
    const U32 size = static_cast<U32>(bytes.size());
    bytes.erase(bytes.find_last_not_of('\0') + 1);
    input.push_back(static_cast<char>(name.size()));
    input += name;
    putU32(input, size);
    putU32(input, static_cast<U32>(bytes.size()));
    input += bytes;
  }
  return input;
}

template <class V>
std::vector<V> samples();

template <>
std::vector<FwkEntry> samples() {
  FwkEntry fwk;
  fwk.mountCompleteCountIs(3);
  fwk.setMaxActivityName("loop");
  return {fwk};
}

template <>
std::vector<HashMapEntry> samples() {
  std::vector<HashMapEntry> buckets;
  for (U32 type = 1; type <= 3; ++type) {
    buckets.emplace_back(HashMapKey(type * 977), type);
    buckets.back().typeNameIs("Kel::Dir");
  }
  return buckets;
}

template <>
std::vector<MountEntry> samples() {
  std::vector<MountEntry> reads;
  for (U64 key = 1; key <= 5; ++key) {
    reads.emplace_back(MountKey(key), true, key % 2, key * 10, 7);
    reads.back().entityFullNameIs("lab/status");
  }
  return reads;
}

/// Those of a writer that has written the samples.
template <class K, class V>
const std::string& soundFiles() {
  static const std::string files = filesOf<K, V>(samples<V>());
  return files;
}

std::vector<std::string> seeds() {
  const std::string* const files[] = {&soundFiles<FwkKey, FwkEntry>(),
                                      &soundFiles<HashMapKey, HashMapEntry>(),
                                      &soundFiles<MountKey, MountEntry>()};
  std::vector<std::string> inputs;
  for (U8 chosen = 0; chosen < kCases; ++chosen) {
    inputs.push_back(static_cast<char>(chosen) + *files[chosen % std::size(files)]);
  }
  return inputs;
}

}  // namespace

const Target tables{"tables", run, seeds};

}  // namespace Fuzz
