// What the benchmark's figures share: the table's types, the keys, the clock and the sums.

#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Pelko/PelkoMap.h"
#include "base/Types.h"

namespace Bench {

inline constexpr U32 kValueSize = 64;

/// An 8-byte key and 64 bytes of value. The first word of the value can carry a time.
class Entry {
 public:
  static constexpr U32 kMaxSerializedSize = sizeof(U64) + kValueSize;

  explicit Entry(U64 key = 0) : key_(key) {}
  Entry(U64 key, U64 stamp) : key_(key) { std::memcpy(value_.data(), &stamp, sizeof stamp); }

  U64 key() const { return key_; }
  U64 stamp() const {
    U64 stamp;
    std::memcpy(&stamp, value_.data(), sizeof stamp);
    return stamp;
  }
  const std::byte* value() const { return value_.data(); }
  std::byte* value() { return value_.data(); }

  U32 serializeLen() const { return kMaxSerializedSize; }
  void serialize(void* out) const {
    std::memcpy(out, &key_, sizeof key_);
    std::memcpy(static_cast<std::byte*>(out) + sizeof key_, value_.data(), kValueSize);
  }
  U32 deserializeLen(const void*, U32 length) const {
    return length == kMaxSerializedSize ? length : 0;
  }
  void deserialize(const void* in, U32) {
    std::memcpy(&key_, in, sizeof key_);
    std::memcpy(value_.data(), static_cast<const std::byte*>(in) + sizeof key_, kValueSize);
  }

 private:
  U64 key_;
  std::array<std::byte, kValueSize> value_{};
};

using Map = Pelko::PelkoMap<U64, Entry>;

/// `count` distinct random keys, never 0 (the empty key), in random order. The same in every
/// process for the same arguments.
std::vector<U64> randomKeys(std::size_t count, U64 seed);

/// Nanoseconds on the monotonic clock, which every process on the machine shares.
inline U64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// Nanoseconds of processor time that this thread has used.
inline U64 cpuNs() {
  timespec now;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<U64>(now.tv_sec) * 1'000'000'000 + static_cast<U64>(now.tv_nsec);
}

/// Nanoseconds per call of `step(i)` for i in [0, count).
template <class Step>
double nsPerOp(std::size_t count, Step step) {
  const U64 start = nowNs();
  for (std::size_t i = 0; i < count; ++i) step(i);
  return static_cast<double>(nowNs() - start) / static_cast<double>(count);
}

double median(std::vector<double> samples);

/// Runs the event loop until `done`; throws if that takes over a minute.
void await(const std::string& what, const std::function<bool()>& done);

/// The bytes that a file, or the files below a directory, take on their file system.
double allocatedBytes(const std::string& path);

/// One line of the table: our cost, the reference's, and their ratio, each a median of rounds.
struct Figure {
  Figure(std::string figureName, std::string figureUnit, double figureLimit, bool inJson = true)
      : name(std::move(figureName)),
        unit(std::move(figureUnit)),
        limit(figureLimit),
        reported(inJson) {}

  std::string name;
  std::string unit;
  std::vector<double> ours;
  std::vector<double> reference;  ///< Empty for a figure that stands alone.
  double limit;                   ///< 0: none.
  bool reported;                  ///< Whether build/bench.json holds it.

  void add(double our, double theirs) {
    ours.push_back(our);
    reference.push_back(theirs);
  }
  /// The median of the rounds' ratios, or of our costs where there is no reference.
  double value() const;
};

}  // namespace Bench
