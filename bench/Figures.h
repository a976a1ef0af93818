// The measurements, each of which adds one round to its figures.

#pragma once

#include <map>
#include <string>

#include "Bench.h"

namespace Bench {

/// The figures by name.
class Figures {
 public:
  Figure& operator[](const std::string& name) { return figures_.at(name); }
  const Figure& operator[](const std::string& name) const { return figures_.at(name); }
  void declare(Figure figure) {
    order_.push_back(figure.name);
    figures_.emplace(figure.name, std::move(figure));
  }
  const std::vector<std::string>& order() const { return order_; }

 private:
  std::vector<std::string> order_;
  std::map<std::string, Figure> figures_;
};

/// Entries of this table, and of LMDB in `scratch`, from insertion to removal.
void measureTable(Figures& figures, const std::string& scratch);
/// A write's way to a key shadow in another process.
void measureShadowLatency(Figures& figures);
/// Pings through a real database, and the memory of an idle agent.
void measurePings(Figures& figures);

// The roles in which the benchmark starts itself; each runs until it is killed.

/// Looks up keys as a reader, when told to, and says how long a lookup took.
void runReader(const std::string& table, std::size_t entries, double seconds);
/// Follows a table as a key shadow and says how long after writing it heard of the probe key.
void runShadow(const std::string& table, std::size_t entries);

/// The key that the shadow times. The table's other keys are odd.
inline constexpr U64 kProbeKey = 2;
/// The seed of the keys of the big table.
inline constexpr U64 kSeed = 0x5eed;

}  // namespace Bench
