#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

/// Collects this process's traces for a scope. `setting` is a value for TRACE; "Syslog" gives
/// everything that is logged.
class TraceCapture {
 public:
  explicit TraceCapture(const std::string& setting);
  ~TraceCapture();

  std::string text() const;
  /// How often `part` occurs in text().
  int count(std::string_view part) const;
  /// The texts of the lines of one handle at one level, in order, without what frames them.
  std::vector<std::string> messages(std::string_view handle, int level) const;

 private:
  TempDir folder_;
  std::string file_ = folder_ / "trace";
  std::optional<ScopedEnv> setting_;
};
