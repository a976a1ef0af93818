/*
 * Makes repeatable test keys, waits on conditions while the event loop turns, and boils rounds of
 * measurements down to one number. A figure's ratios are taken round by round before their median,
 * so each compares costs of the same round.
 */
#include "Bench.h"

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/Kel/EventLoop.h"

namespace Bench {

std::vector<U64> randomKeys(std::size_t count, U64 seed) {
  std::mt19937_64 random(seed);
  std::vector<U64> keys;
  // An eighth more is drawn to make up for duplicates: 800 keys start as 900 draws.
  keys.reserve(count + count / 8);
  while (keys.size() < count) {
    while (keys.size() < count + count / 8) keys.push_back(random() | 1);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  // The keys are sorted at this point, so cutting them before the shuffle would keep just the
  // smallest.
  std::shuffle(keys.begin(), keys.end(), random);
  keys.resize(count);
  return keys;
}

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

void await(const std::string& what, const std::function<bool()>& done) {
  const U64 deadline = nowNs() + 60'000'000'000;
  while (!done()) {
    if (nowNs() > deadline) throw std::runtime_error("gave up waiting for " + what);
    Kel::eventLoop().runOnce(0.01);
  }
}

double allocatedBytes(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return 0;
  // st_blocks counts units of 512 bytes, whatever the file system's block size.
  if (S_ISREG(status.st_mode)) return static_cast<double>(status.st_blocks) * 512;
  double bytes = 0;
  if (S_ISDIR(status.st_mode)) {
    for (const auto& file : std::filesystem::directory_iterator(path))
      bytes += allocatedBytes(file.path());
  }
  return bytes;
}

double Figure::value() const {
  if (reference.empty()) return median(ours);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / reference[i]);
  return median(ratios);
}

}  // namespace Bench
