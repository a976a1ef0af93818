// A place where foreign bytes arrive, as a fuzzer drives it: one input at a time, each in a fresh
// world of its own, from valid inputs that the project's own code writes.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

struct Target {
  const char* name;
  /// Handles one input. Whatever it holds, this returns, and leaves nothing behind.
  void (*run)(std::string_view input);
  /// Inputs that a well-behaved peer or writer produces, to start the search from.
  std::vector<std::string> (*seeds)();
};

extern const Target connection;
extern const Target tables;

/// Gives the process a run directory of its own, removed when it exits. Comes before any table or
/// socket is opened.
void useFreshRunDir();

/// Ends the process with `what` if `holds` is false: a finding that no sanitizer would report.
void check(bool holds, const char* what);

}  // namespace Fuzz
