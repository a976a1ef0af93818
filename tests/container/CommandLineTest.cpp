#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

#include <gmock/gmock.h>

#include "base/File.h"
#include "container/VantrelLib.h"
#include "platform/Kel/System.h"
#include "platform/ZovuRor/WatchdogEnable.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"

namespace {

using testing::HasSubstr;

constexpr ExtraOption_s kOwnOptions[] = {{"colour", "NAME", "A colour."},
                                         {"loud", nullptr, "Shout."}};

/// The library keeps argv, so the words live as long as the process.
Kel::Ptr<Vantrel::AgentContainer> containerFor(const std::vector<const char*>& words,
                                               bool withSliceId = false) {
  static std::vector<char*> argv;
  argv = {const_cast<char*>("agent")};
  for (const char* word : words) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  return agentContainerIs("Test", argv.size() - 1, argv.data(), withSliceId, 2, kOwnOptions);
}

TEST(CommandLine, FillsTheContainer) {
  const auto container =
      containerFor({"-s", "lab", "-p", "a", "--plugin=b", "-d", "x", "-d", "y", "--orvelport=7000",
                    "--pyserverport=0", "--demuxerOpts=5:6;conn,a,b", "--sliceId=3", "--nozeeko",
                    "--ignore=zz", "--colour=red", "--colour=blue", "--loud"},
                   /*withSliceId=*/true);
  EXPECT_EQ(container->sysname(), "lab");
  EXPECT_TRUE(container->plugin("a") && container->plugin("b"));
  EXPECT_EQ(container->pluginDir(), "y");
  EXPECT_EQ(container->orvelPort(), 7000);
  EXPECT_EQ(container->host(), "localhost");
  EXPECT_TRUE(container->isInetServer());
  EXPECT_EQ(container->inputMountGenId(), 5u);
  EXPECT_EQ(container->outputMountGenId(), 6u);
  EXPECT_EQ(container->connName(), "conn");
  EXPECT_EQ(container->inputMountProcName(), "a,b");
  EXPECT_EQ(container->sliceId(), "3");
  EXPECT_EQ(container->extraArg()->extraArg("colour"), "blue");
  EXPECT_TRUE(container->extraArg()->extraArgHas("loud"));
}

TEST(CommandLine, ABadStartEndsTheProcessAndSaysWhy) {
  const struct {
    std::vector<const char*> words;
    int status;
    const char* message;
  } cases[] = {
      {{"stray"}, 64, "Usage:"},
      {{"--sliceId=3"}, 64, "unrecognized option"},
      {{"--orvelport=70000"}, 64, "--orvelport takes a whole number"},
      {{"--orvelport=10.0.0.1:7000"}, 64, "--orvelport takes a whole number"},
      {{"--pyserverport=-1"}, 64, "--pyserverport takes a whole number"},
      {{"--orvelfd=stdin"}, 64, "--orvelfd takes a whole number"},
      {{"--demuxerOpts=0:6:c,p"}, 1, "no input generation id"},
      {{"--demuxerOpts=5"}, 1, "no separator after the input"},
      {{"--demuxerOpts=5:x:c,p"}, 1, "no output generation id"},
      {{"--demuxerOpts=5:6:c"}, 1, "no comma"},
      {{"--demuxerOpts=5:6:,p"}, 1, "no connection name"},
      {{"--demuxerOpts=5:6:c,"}, 1, "no process name"},
      {{"--orvelfd=9"}, 1, "--orvelfd needs --agenttitle"},
      {{"--orvelfd=9", "--agenttitle=T"}, 1, "passiveMount()"},
      {{}, 1, "no state database answers"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.message);
    ChildProcess child([&] {
      const auto container = containerFor(bad.words);
      container->doAddAgent("A", "Vantrel::CAgent", "");
      container->doRunAgents();
    });
    EXPECT_EQ(child.wait(), bad.status);
    EXPECT_THAT(child.output(), HasSubstr(bad.message));
  }
}

/// From here on, this process can make no other: fork() fails with EAGAIN, as it does for a user
/// who has run out of processes. Threads can still be made (through clone, as clone3 is refused),
/// which the leak checker of a sanitized build needs at exit.
void forbidNewProcesses() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 2),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  const sock_fprog program{sizeof filter / sizeof filter[0], filter};
  ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
  ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0);
}

TEST(Daemonising, AStepThatFailsEndsTheProcessWithAFailure) {
  ChildProcess child([] {
    forbidNewProcesses();
    containerFor({"--daemonize"});
    std::fputs("still here\n", stderr);
  });
  EXPECT_EQ(child.wait(), 1);
  EXPECT_THAT(child.output(), testing::MatchesRegex("[-0-9]+ [:0-9]+\\.[0-9]{6} "
                                                    "Error backgrounding \\(fork1\\)11\n"));
}

TEST(ProcessEnvironment, IsAppliedOnceAndKeptFromChildren) {
  ChildProcess child([] {
    const ScopedEnv clock("AGENT_CLOCK_ADJUST", "0x10000");
    const ScopedEnv resident("AGENT_RLIMIT_RSS", "0x400 bytes");
    const ScopedEnv core("AGENT_RLIMIT_CORE", "none");
    const ScopedEnv score("AGENT_OOM_SCORE_ADJ", "1000");
    const double before = Kel::System::currentTime();
    containerFor({});

    EXPECT_GE(Kel::System::currentTime(), before + 0x10000);
    rlimit limit{};
    ::getrlimit(RLIMIT_RSS, &limit);
    EXPECT_EQ(limit.rlim_max, 1024u);
    EXPECT_EQ(Dravo::readFile("/proc/self/oom_score_adj"), "1000\n");
    EXPECT_TRUE(ZovuRor::watchdogEnabled());
    EXPECT_TRUE(std::getenv("AGENT_CLOCK_ADJUST"));
    for (const char* gone : {"AGENT_RLIMIT_RSS", "AGENT_RLIMIT_CORE", "AGENT_OOM_SCORE_ADJ"}) {
      EXPECT_FALSE(std::getenv(gone)) << gone;
    }
  });
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
