// The benchmark's other processes. Each dies with the benchmark and is killed and reaped when its
// handle goes.

#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Scheduler.h"

namespace Bench {

class Process {
 public:
  /// Runs a program with these arguments and "NAME=value" items added to its environment, its
  /// standard input and output piped to this process (or its output dropped, if not `piped`) and
  /// its standard error shared.
  explicit Process(const std::vector<std::string>& commandLine,
                   const std::vector<std::string>& environment = {}, bool piped = true);
  /// Runs `body` in a fork, which exits when it returns. It must not use the event loop.
  explicit Process(const std::function<void()>& body);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  void signal(int number) const;
  /// The next line of its output, without the newline; throws if it ends first. The event loop
  /// runs meanwhile, and waits for the line as it waits for anything else.
  std::string readLine();
  void writeLine(const std::string& line) const;
  /// Its resident set, in megabytes.
  double residentMb() const;

 private:
  class Output;

  void start(const std::function<void()>& child);

  pid_t pid_ = -1;
  int input_ = -1;   // Its standard input.
  int output_ = -1;  // Its standard output.
  std::string buffered_;
  bool ended_ = false;
  std::unique_ptr<Output> outputWatch_;
};

/// This program, started again with a role's arguments.
std::vector<std::string> self(std::vector<std::string> arguments);

}  // namespace Bench
