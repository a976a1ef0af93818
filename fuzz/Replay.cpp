// Runs a fuzz target over its seeds and over kept inputs, with any compiler and no fuzzer, so that
// every finding stays a test:
//
//     fuzz-replay TARGET [PATH...]       the seeds, then each file or each file in each folder
//     fuzz-replay TARGET --seeds FOLDER  writes the seeds there, for a fuzzer to start from

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/Target.h"

namespace {

const Fuzz::Target* const kTargets[] = {&Fuzz::connection, &Fuzz::tables};

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& path) {
  if (!std::filesystem::is_directory(path)) return {path};
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    if (entry.is_regular_file() && entry.path().filename().c_str()[0] != '.') {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

int usage() {
  std::fprintf(stderr, "usage: fuzz-replay TARGET [--seeds FOLDER | PATH...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const auto found =
      std::find_if(std::begin(kTargets), std::end(kTargets),
                   [&](const Fuzz::Target* t) { return t->name == std::string_view(argv[1]); });
  if (found == std::end(kTargets)) return usage();
  const Fuzz::Target& target = **found;
  Fuzz::useFreshRunDir();

  if (argc == 4 && std::strcmp(argv[2], "--seeds") == 0) {
    std::filesystem::create_directories(argv[3]);
    int number = 0;
    for (const std::string& seed : target.seeds()) {
      std::ofstream(std::filesystem::path(argv[3]) / ("seed-" + std::to_string(++number)),
                    std::ios::binary)
          << seed;
    }
    return 0;
  }

  int inputs = 0;
  for (const std::string& seed : target.seeds()) {
    target.run(seed);
    ++inputs;
  }
  for (int i = 2; i < argc; ++i) {
    for (const auto& file : filesIn(argv[i])) {
      std::printf("%s\n", file.filename().c_str());
      target.run(contentsOf(file));
      ++inputs;
    }
  }
  std::printf("%s: %d inputs handled\n", target.name, inputs);
  return 0;
}
