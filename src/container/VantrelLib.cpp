#include "container/VantrelLib.h"

#include <argp.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "container/Require.h"
#include "platform/Kel/TraceFacilityMan.h"
#include "platform/Zeeko/Zeeko.h"
#include "platform/ZovuRor/CmdLineArgs.h"

namespace {

using Vantrel::AgentContainer;

/// A key that is a letter is also the option's short form.
enum Key : int {
  kOrvelPort = 1,
  kOrvelSockName,
  kPyServerPort,
  kPyServerIpAddr,
  kPyServerUnixAddr,
  kIgnore,
  kPidFile,
  kDaemonize,
  kSliceId,
  kOrvelFd,
  kAgentTitle,
  kDemuxerOpts,
  kNoPlugins,
  kNoZeeko,
  kPreinitProfiles,
  kScheduled = 'c',
  kPluginDir = 'd',
  kPlugin = 'p',
  kSysname = 's',
  kFirstExtra = 1000,
};

constexpr argp_option row(const char* name, int key, const char* arg, const char* doc,
                          int flags = 0) {
  return {name, key, arg, flags, doc, 0};
}

constexpr argp_option standard_options[] = {
    row("sysname", kSysname, "SYSNAME", "System name."),
    row("plugin", kPlugin, "PLUGINS",
        "Load this plugin explicitly, and suppress normal plugin search.  May be specified "
        "repeatedly."),
    row("plugindir", kPluginDir, "PLUGINPATH",
        "Specify a directory containing plugins, and suppress  the normal set of plugin "
        "directories.  May be specified repeatedly."),
    row("noPlugins", kNoPlugins, nullptr,
        "Specify that no plugins are to be loaded for this agent"),
    row("preinitprofiles", kPreinitProfiles, "PREINITPROFILES",
        "Specify a preinitprofile to load or a directory containing preinitprofiles and "
        "suppress the normal set of preinitprofile directories. May be specified repeatedly."),
    row("scheduled", kScheduled, nullptr, "Allow attribute logs to be scheduled."),
    row("daemonize", kDaemonize, nullptr, "Run as daemon (forked into background)."),
    row("pidfile", kPidFile, "PIDFILE", "Write pid into the given file."),
    row("ignore", kIgnore, "IGNORE",
        "Use this parameter if you need to lengthen the command-line.  Its value will be ignored."),
    row("orvelport", kOrvelPort, "ORVELPORT",
        "Specify the host:port of the upstream Orvel process."),
    row("orvelfd", kOrvelFd, "ORVELFD", "Specify the file descriptor for the connection to Orvel",
        OPTION_HIDDEN),
    row("orvelsockname", kOrvelSockName, "ORVELSOCKNAME",
        "Specify the unix domain socket of the upstream Orvel process."),
    row("agenttitle", kAgentTitle, "AGENTTITLE", "Specify the agent title used by ConnMgr",
        OPTION_HIDDEN),
    row("demuxerOpts", kDemuxerOpts, "demuxerOpts",
        "Input and Output genId's ofDemuxer from the connection"),
    row("pyserverport", kPyServerPort, "PYSERVERPORT", "Port number for PyServer to listen on."),
    row("pyserveripaddr", kPyServerIpAddr, "PYSERVERIPADDR", "IP Addr for PyServer to listen on."),
    row("pyserverunixaddr", kPyServerUnixAddr, "PYSERVERUNIXADDR",
        "Unix Addr for PyServer to listen on."),
    row("nozeeko", kNoZeeko, nullptr, "Disable Zeeko counters within this Agent"),
};
// The count is exported as standard_options_len, whose value is fixed.
static_assert(std::size(standard_options) == 18);

struct ParseInput {
  AgentContainer& container;
  std::span<const ExtraOption_s> extra;
};

template <class Number>
Number numberArgument(const argp_state* state, const char* name, const char* text) {
  constexpr int kLimit = std::numeric_limits<Number>::max();
  U64 number = 0;
  if (!Dravo::parseDecimal(text, kLimit, number)) {
    argp_error(state, "--%s takes a whole number from 0 to %d, not '%s'", name, kLimit, text);
  }
  return static_cast<Number>(number);
}

/// Takes a number, and the separator after it, off the front of `text`.
U64 takeGenId(std::string_view& text, const char* which) {
  U64 genId = 0;
  const char* const end = std::from_chars(text.data(), text.data() + text.size(), genId).ptr;
  STARTUP_REQUIRE(genId > 0, "--demuxerOpts has no ", which, " generation id");
  text.remove_prefix(end - text.data());
  STARTUP_REQUIRE(!text.empty(), "--demuxerOpts has no separator after the ", which,
                  " generation id");
  text.remove_prefix(1);
  return genId;
}

/// "5:6:connection,process"; the colons may be any character.
void parseDemuxerOpts(AgentContainer& container, std::string_view text) {
  container.inputMountGenIdIs(takeGenId(text, "input"));
  container.outputMountGenIdIs(takeGenId(text, "output"));
  const std::size_t comma = text.find(',');
  STARTUP_REQUIRE(comma != text.npos, "--demuxerOpts has no comma");
  STARTUP_REQUIRE(comma > 0, "--demuxerOpts has no connection name");
  container.connNameIs(text.substr(0, comma));
  container.inputMountProcNameIs(text.substr(comma + 1));
  STARTUP_REQUIRE(!container.inputMountProcName().empty(), "--demuxerOpts has no process name");
}

error_t parse_opt(int key, char* arg, argp_state* state) {
  auto& [container, extra] = *static_cast<ParseInput*>(state->input);
  switch (key) {
    case kSysname:
      container.sysnameIs(arg);
      break;
    case kPlugin:
      container.pluginIs(arg, true);
      break;
    case kPluginDir:
      container.pluginDirIs(arg);
      break;
    case kNoPlugins:
      container.noPluginsIs(true);
      break;
    case kPreinitProfiles:
      container.preinitProfilesIs(arg, true);
      break;
    case kScheduled:
      container.scheduledIs(true);
      break;
    case kDaemonize:
      container.daemonizeIs(true);
      break;
    case kPidFile:
      container.pidFileIs(arg);
      break;
    case kIgnore:
      break;
    case kOrvelPort:
      container.orvelPortIs(numberArgument<U16>(state, "orvelport", arg));
      container.hostIs("localhost");
      break;
    case kOrvelFd:
      container.orvelFdIs(numberArgument<S32>(state, "orvelfd", arg));
      break;
    case kOrvelSockName:
      container.orvelSockNameIs(arg);
      break;
    case kAgentTitle:
      container.agentTitleIs(arg);
      break;
    case kDemuxerOpts:
      parseDemuxerOpts(container, arg);
      break;
    case kPyServerPort:
      container.pyServerPortIs(numberArgument<U16>(state, "pyserverport", arg));
      container.isInetServerIs(true);
      break;
    case kPyServerIpAddr:
      container.pyServerIpAddressIs(arg);
      break;
    case kPyServerUnixAddr:
      container.pyServerUnixAddressIs(arg);
      break;
    case kNoZeeko:
      Zeeko::enabledIs(false);
      break;
    case kSliceId:
      container.sliceIdIs(arg);
      break;
    case ARGP_KEY_ARG:
      argp_state_help(state, stderr, ARGP_HELP_STD_USAGE);
      break;
    default:
      if (key < kFirstExtra || key - kFirstExtra >= std::ssize(extra)) return ARGP_ERR_UNKNOWN;
      container.extraArg()->extraArgIs(extra[key - kFirstExtra].name, arg);
  }
  return 0;
}

}  // namespace

const int standard_options_len = std::size(standard_options);

Kel::Ptr<AgentContainer> agentContainerIs(const Kel::String& name, int argc, char** argv,
                                          bool withSliceId, int nExtra,
                                          const ExtraOption_s* extra) {
  const auto container = Kel::allocate<AgentContainer>(name);
  const auto arguments = Kel::Entity::singleton<ZovuRor::CmdLineArgs>();
  if (arguments->argc() == 0) {
    arguments->argcIs(argc);
    arguments->argvIs(argv);
  }

  ParseInput input{*container, {extra, nExtra > 0 ? std::size_t(nExtra) : 0}};
  std::vector options(std::begin(standard_options), std::end(standard_options));
  if (withSliceId)
    options.push_back(row("sliceId", kSliceId, "SLICEID", "Agent slice identifier."));
  int key = kFirstExtra;
  for (const ExtraOption_s& own : input.extra)
    options.push_back(row(own.name, key++, own.arg, own.doc));
  options.emplace_back();  // All zero ends the table.

  argp parser{};
  parser.options = options.data();
  parser.parser = parse_opt;
  argp_parse(&parser, argc, argv, 0, nullptr, &input);
  return container;
}

void traceSettingIs(const char* value, bool overwrite) {
  const auto manager = Kel::Entity::singleton<Kel::TraceFacilityMan>();
  ::setenv("TRACE", value, overwrite);
  manager->doReadEnvironment();
}
