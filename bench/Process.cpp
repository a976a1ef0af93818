/*
 * Forks child processes and talks with them over two pipes, one each way. Both constructors hand
 * start the work to do in the child; the parent keeps the other ends and has the event loop watch
 * the output. Turns of the loop add bytes to a buffer, from which readLine cuts lines.
 */
#include "Process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "platform/Kel/EventLoop.h"

namespace Bench {

/// Gathers the process's output whenever the event loop finds it readable.
class Process::Output final : private Dravo::Platform::FdEventHandler {
 public:
  explicit Output(Process& process)
      : process_(process), watch_(Dravo::Platform::watchFd(process.output_, *this)) {}

 private:
  void readFdEvent(int fd) override {
    char bytes[256];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
      process_.ended_ = true;
      // A pipe at its end stays readable, so without this the loop would call back again and
      // again.
      watch_->readInterestIs(false);
      return;
    }
    process_.buffered_.append(bytes, static_cast<std::size_t>(got));
  }

  Process& process_;
  Dravo::Platform::FdWatch watch_;
};

Process::Process(const std::vector<std::string>& commandLine,
                 const std::vector<std::string>& environment, bool piped) {
  start([&] {
    // putenv keeps the pointer rather than a copy, so the strings must live until execv; the
    // constructor's argument sees to that.
    for (const std::string& item : environment) ::putenv(const_cast<char*>(item.c_str()));
    if (!piped) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& argument : commandLine)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::perror(argv[0]);
  });
}

Process::Process(const std::function<void()>& body) { start(body); }

void Process::start(const std::function<void()>& child) {
  int in[2], out[2];
  // Close-on-exec keeps these ends out of programs started later, which would otherwise hold a
  // pipe open and hide its end. The copies made by dup2 lack the flag and survive execv.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    // Whatever happens, the fork never returns into its parent's code.
    try {
      child();
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  outputWatch_ = std::make_unique<Output>(*this);
}

Process::~Process() {
  // The watch goes before its descriptor is closed, or the loop could watch a number that has been
  // reused.
  outputWatch_.reset();
  ::close(input_);
  ::close(output_);
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void Process::signal(int number) const { ::kill(pid_, number); }

std::string Process::readLine() {
  for (;;) {
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      // With "ready", a newline and "12" buffered, the call returns "ready" and leaves "12" for
      // the next one.
      buffered_.erase(0, end + 1);
      return line;
    }
    // Tested after the search, so whole lines that arrived before the end are still given out.
    if (ended_) throw std::runtime_error("a benchmark process ended early");
    // This process's own tables may have to answer the other process meanwhile: a writer, for
    // one, kicks its readers at the end of a turn and hears their reports.
    Kel::eventLoop().runOnce();
  }
}

void Process::writeLine(const std::string& line) const {
  const std::string text = line + '\n';
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("a benchmark process does not listen");
  }
}

double Process::residentMb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string word; status >> word;) {
    if (word == "VmRSS:") {
      double kilobytes;
      status >> kilobytes;
      return kilobytes / 1024;
    }
  }
  throw std::runtime_error("no resident set");
}

std::vector<std::string> self(std::vector<std::string> arguments) {
  // execv resolves this path in the fork, which still runs this program.
  arguments.insert(arguments.begin(), "/proc/self/exe");
  return arguments;
}

}  // namespace Bench
