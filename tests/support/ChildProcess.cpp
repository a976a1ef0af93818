/*
 * Runs a command or a function in a forked child and collects what it prints. Output goes into an
 * anonymous memory file that both processes share, so the parent can read it at any time, even
 * after the child has ended. The parent learns of the end by polling, keeps the exit status once
 * it has it, and kills the child on destruction.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "platform/Kel/EventLoop.h"
#include "support/Loop.h"

namespace {

void execute(const std::vector<std::string>& commandLine,
             const std::vector<std::string>& environment) {
  // putenv keeps the pointer instead of copying, so the strings must live until execvp replaces
  // the process. They do, as the constructor that owns the references is still running in the
  // child.
  for (const std::string& item : environment) ::putenv(const_cast<char*>(item.c_str()));
  std::vector<char*> argv;
  for (const std::string& word : commandLine) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  Dravo::SystemException::throwException("cannot run ", argv[0]);
}

// Turns the outcome into 0 or 1. Catching everything stops an exception from unwinding into the
// parent's test code, which the child has a copy of.
int exitStatusOf(const std::function<void()>& body) {
  try {
    body();
    return testing::Test::HasFailure();
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
  } catch (...) {
    std::puts("unknown exception");
  }
  return 1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& commandLine,
                           const std::vector<std::string>& environment)
    : ChildProcess([&] { execute(commandLine, environment); }) {}

ChildProcess::ChildProcess(const std::function<void()>& body)
    : outputFile_(::memfd_create("child output", MFD_CLOEXEC)) {
  const pid_t parent = ::getpid();
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  if (!outputFile_ || ::fcntl(outputFile_.get(), F_SETFL, O_APPEND) != 0 || (pid_ = ::fork()) < 0) {
    Dravo::SystemException::throwException("cannot start a child");
  }
  if (pid_ != 0) return;

  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would come. A changed parent
  // number reveals that case.
  if (::getppid() != parent) ::_exit(1);
  ::dup2(outputFile_.get(), STDOUT_FILENO);
  ::dup2(outputFile_.get(), STDERR_FILENO);
  // _exit doesn't flush stdio, so buffered output would be lost at the end.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Kel::eventLoop().abandonWork();
  ::_exit(exitStatusOf(body));
}

ChildProcess::~ChildProcess() {
  kill();
  if (testing::Test::HasFailure() && !output().empty()) {
    std::printf("---- output of child %d ----\n%s\n", pid_, output_.c_str());
  }
}

bool ChildProcess::running() {
  int status;
  // waitpid reports an ended child only once, so the status is stored and later calls rely on it.
  if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    // Death by a signal follows the shell's convention: SIGKILL, number 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !status_;
}

void ChildProcess::signal(int number) {
  // Once the child is reaped its number may belong to another process, so no signal is sent then.
  if (running()) ::kill(pid_, number);
}

int ChildProcess::wait() {
  return waitUntil([&] { return !running(); }) ? *status_ : -1;
}

int ChildProcess::kill() {
  signal(SIGKILL);
  return wait();
}

const std::string& ChildProcess::output() {
  char block[4096];
  ssize_t length;
  // pread leaves the file offset shared with the child alone, and starting at output_.size()
  // fetches only what is new.
  while ((length = ::pread(outputFile_.get(), block, sizeof block, output_.size())) > 0) {
    output_.append(block, length);
  }
  return output_;
}

std::optional<std::string> ChildProcess::readLine() {
  const auto lineEnd = [&] { return output().find('\n', linesEnd_); };
  const bool inTime = waitUntil([&] { return lineEnd() != std::string::npos || !running(); });
  // Looks once more because the child may have printed its last line and ended between the two
  // checks above. A last line without a newline is not returned.
  const std::size_t end = lineEnd();
  if (!inTime || end == std::string::npos) return std::nullopt;
  const std::size_t start = std::exchange(linesEnd_, end + 1);
  return output_.substr(start, end - start);
}

bool ChildProcess::awaitLine(std::string_view text) {
  // Lines passed over are used up, so a later call can't find them again.
  while (const auto line = readLine()) {
    if (line->find(text) != std::string::npos) return true;
  }
  return false;
}
