// `make bench`: the costs of tables and pings against their references, measured in one run.
//
//     vantrel-bench OUTPUT.json
//
// Prints a table, and writes each figure's ratio (or, for a figure without a reference, its value)
// to OUTPUT.json. Everything runs in a run directory of its own, removed at the end.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Figures.h"

namespace {

using Bench::Figure;
using Bench::Figures;

constexpr int kTableRounds = 3;
constexpr int kLatencyRounds = 5;

Figures declared() {
  Figures figures;
  const Figure all[] = {
      {"lookup_1k", "ns", 0.5},      {"lookup_1m", "ns", 0.5},      {"insert_1m", "ns", 0.75},
      {"replace_1m", "ns", 0.5},     {"remove_1m", "ns", 0.5},      {"iteration", "ns", 0, false},
      {"bytes_1m", "MB", 1.5},       {"bytes_emptied", "MB", 0.1},  {"readers_4", "ns", 1.25},
      {"stopped_reader", "ns", 1.2}, {"shadow_latency", "us", 1.0}, {"ping", "us", 1.5},
      {"ping_200", "us", 1.5},       {"idle_rss_mb", "MB", 12},
  };
  for (const Figure& figure : all) figures.declare(figure);
  return figures;
}

/// How a cost in nanoseconds or bytes shows in the figure's unit.
double shown(const Figure& figure, double value) {
  if (figure.unit == "MB" && !figure.reference.empty()) return value / 1e6;
  if (figure.unit == "us") return value / 1e3;
  return value;
}

/// A number of the table, or a dash where there is none.
std::string cell(bool present, double value, int decimals) {
  if (!present) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void print(const Figures& figures) {
  std::printf("\n%-15s %10s %10s %5s %7s %6s\n", "figure", "ours", "reference", "unit", "ratio",
              "limit");
  for (const std::string& name : figures.order()) {
    const Figure& figure = figures[name];
    const bool referenced = !figure.reference.empty();
    const bool missed = figure.limit != 0 && figure.value() > figure.limit;
    std::printf("%-15s %10.2f %10s %5s %7s %6s%s\n", name.c_str(),
                shown(figure, Bench::median(figure.ours)),
                cell(referenced, shown(figure, Bench::median(figure.reference)), 2).c_str(),
                figure.unit.c_str(), cell(referenced, figure.value(), 3).c_str(),
                cell(figure.limit != 0, figure.limit, 2).c_str(), missed ? "  missed" : "");
  }
}

void write(const Figures& figures, const std::string& path) {
  std::ofstream out(path);
  out << "{";
  const char* separator = "\n";
  for (const std::string& name : figures.order()) {
    const Figure& figure = figures[name];
    if (!figure.reported) continue;
    out << separator << "  \"" << name << "\": " << figure.value();
    separator = ",\n";
  }
  out << "\n}\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

/// A private run directory in shared memory, for this process and those it starts.
class RunDir {
 public:
  RunDir() {
    char pattern[] = "/dev/shm/vantrel-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    ::setenv("VANTREL_RUN_DIR", path_.c_str(), 1);
  }
  ~RunDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int measure(const std::string& output) {
  const RunDir runDir;
  Figures figures = declared();
  for (int round = 0; round < kTableRounds; ++round) {
    std::fprintf(stderr, "tables, round %d of %d\n", round + 1, kTableRounds);
    Bench::measureTable(figures, runDir.path());
  }
  std::fprintf(stderr, "a shadow in another process\n");
  for (int round = 0; round < kLatencyRounds; ++round) Bench::measureShadowLatency(figures);
  std::fprintf(stderr, "pings through the database\n");
  Bench::measurePings(figures);
  print(figures);
  write(figures, output);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "reader" && argc == 5)
      Bench::runReader(argv[2], std::stoul(argv[3]), std::stod(argv[4]));
    if (role == "shadow" && argc == 4) Bench::runShadow(argv[2], std::stoul(argv[3]));
    if (argc == 2) return measure(role);
    std::fprintf(stderr, "usage: %s OUTPUT.json\n", argv[0]);
    return 64;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-bench: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
