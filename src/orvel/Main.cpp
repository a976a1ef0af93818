#include <argp.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <cstdlib>

#include "base/Exception.h"
#include "base/RunDir.h"
#include "orvel/Database.h"
#include "platform/Kel/EventLoop.h"

namespace {

struct Options {
  Kel::String sysname = Orvel::kDefaultSysname;
  Kel::String sockName;
  U64 port = 0;
};

enum OptionKey { kSysname = 's', kSockName = 256, kPort };

constexpr argp_option kOptions[] = {
    {"sysname", kSysname, "NAME", 0, "System name.", 0},
    {"orvelsockname", kSockName, "PATH", 0, "Listen here, not on the system's default socket.", 0},
    {"orvelport", kPort, "N", 0, "Also listen on this loopback port, for any local user.", 0},
    {}};

error_t parseOption(int key, char* value, argp_state* state) {
  Options& options = *static_cast<Options*>(state->input);
  switch (key) {
    case kSysname:
      if (!Dravo::isSafeFileName(value)) argp_error(state, "bad system name '%s'", value);
      options.sysname = value;
      return 0;
    case kSockName:
      options.sockName = value;
      return 0;
    case kPort:
      if (!Dravo::parseDecimal(value, UINT16_MAX, options.port)) {
        argp_error(state, "bad port '%s'", value);
      }
      return 0;
    default:
      return ARGP_ERR_UNKNOWN;
  }
}

/// Turns SIGTERM and SIGINT into an event of the loop.
class StopSignal final : Dravo::Platform::FdEventHandler {
 public:
  StopSignal() {
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGTERM);
    ::sigaddset(&signals, SIGINT);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    fd_.reset(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
    watch_ = Dravo::Platform::watchFd(fd_.get(), *this);
  }

  bool received() const { return received_; }

 private:
  void readFdEvent(int) override { received_ = true; }

  Dravo::FileDescriptor fd_;
  Dravo::Platform::FdWatch watch_;
  bool received_ = false;
};

}  // namespace

int main(int argc, char** argv) try {
  Options options;
  const argp parser{kOptions, parseOption, nullptr, "The Vantrel state database.", {}, {}, {}};
  ::argp_parse(&parser, argc, argv, 0, nullptr, &options);

  // Whoever read the messages may have gone.
  ::signal(SIGPIPE, SIG_IGN);
  StopSignal stop;
  Orvel::Database database(options.sysname, options.sockName, static_cast<U16>(options.port));
  std::printf("orvel: serving %s on %s\n", options.sysname.charPtr(),
              Orvel::socketPath(options.sysname, options.sockName).c_str());
  std::fflush(stdout);
  while (!stop.received()) Kel::eventLoop().runOnce();
  return EXIT_SUCCESS;
} catch (const std::exception& error) {
  std::fprintf(stderr, "orvel: %s\n", error.what());
  return EXIT_FAILURE;
}
