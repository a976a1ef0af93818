/*
 * Changes one environment variable and puts back what was there before.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/// Sets an environment variable, or with std::nullopt removes it, for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // Copied, because a later setenv() may invalidate the pointer.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    valueIs(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // A variable that did not exist before is removed again, as `old_` is then empty.
  ~ScopedEnv() { valueIs(old_); }

  void valueIs(const std::optional<std::string>& value) {
    value ? ::setenv(name_.c_str(), value->c_str(), 1) : ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};
