#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileDescriptor.h"

/// A process that a test starts. It is killed and reaped by the destructor, and dies with the test.
/// Its standard output and error are collected together, never block it, and are shown if the test
/// fails.
///
/// The waits here leave the test's event loop alone. If the child needs it, say
/// `runUntil([&] { return child.printed("ready"); })` or the same with `!child.running()`.
class ChildProcess {
 public:
  /// Runs a program, with "NAME=value" items added to the environment.
  explicit ChildProcess(const std::vector<std::string>& commandLine,
                        const std::vector<std::string>& environment = {});
  /// Runs `body` in a fork, whose event loop starts empty. The exit status is 1 if it throws or an
  /// expectation fails, else 0.
  explicit ChildProcess(const std::function<void()>& body);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int number);

  /// Waits for the end and gives the exit status, 128 + n after signal n, or -1 if it never came.
  int wait();
  /// SIGKILL, then wait().
  int kill();

  /// All that has been printed so far.
  const std::string& output();
  bool printed(std::string_view text) { return output().find(text) != std::string::npos; }
  /// Waits for the next line. Nothing if the child ends, or time runs out, without one.
  std::optional<std::string> readLine();
  /// Reads lines up to and including the first that holds `text`.
  [[nodiscard]] bool awaitLine(std::string_view text);

 private:
  Dravo::FileDescriptor outputFile_;
  std::string output_;
  std::size_t linesEnd_ = 0;  // How much of output_ readLine() has returned.
  pid_t pid_ = 0;
  std::optional<int> status_;
};
