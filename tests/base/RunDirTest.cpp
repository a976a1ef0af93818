#include "base/RunDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "base/Settings.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace Dravo {
namespace {

class RunDir : public testing::Test {
 protected:
  TempDir temp;
  const std::string path = temp / "run";
  ScopedEnv setting{"VANTREL_RUN_DIR", path + "/"};
};

TEST_F(RunDir, IsCreatedPrivate) {
  EXPECT_EQ(runDirEntry("tables/a", "slots"), path + "/tables/a/slots");
  for (const std::string& folder : {path, path + "/tables/a"}) {
    struct stat status;
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode, S_IFDIR | 0700u);
  }
}

TEST_F(RunDir, IsRefusedWhereOthersCouldMeddle) {
  ASSERT_EQ(::symlink(temp.path().c_str(), path.c_str()), 0);
  EXPECT_THAT([] { runDir(); },
              testing::ThrowsMessage<NoPermissionException>(testing::HasSubstr("symbolic link")));
  ::unlink(path.c_str());

  runDir();
  for (const mode_t mode : {0720, 01702}) {
    ::chmod(path.c_str(), mode);
    EXPECT_THROW(runDir(), NoPermissionException) << mode;
  }
  // Root gives the directory away; anybody else can point at one of root's.
  ::chmod(path.c_str(), 0700);
  if (::chown(path.c_str(), ::geteuid() + 1, -1) != 0) setting.valueIs("/usr");
  EXPECT_THAT([] { runDir(); },
              testing::ThrowsMessage<NoPermissionException>(testing::HasSubstr("another user")));
}

TEST_F(RunDir, NoNameLeadsOut) {
  for (const std::string& name : std::initializer_list<std::string>{
           ".", "..", "/a", "a/", "a//b", "a/../..", {"a\0b", 3}, std::string(256, 'x')}) {
    EXPECT_THROW(runDir(name), InvalidArgumentException) << name;
    EXPECT_THROW(runDirEntry("", name), InvalidArgumentException) << name;
  }
  EXPECT_THROW(runDirEntry("", "a/b"), InvalidArgumentException);
  EXPECT_THROW(runDirEntry("", ""), InvalidArgumentException);
}

TEST(Settings, UnusableValuesAreRefusedAndEmptyOnesMeanTheDefault) {
  ScopedEnv run("VANTREL_RUN_DIR", "here"), plugins("VANTREL_PLUGIN_PATH", ".");
  ScopedEnv cell("VANTREL_CELL_ID", "2x");
  EXPECT_THROW(Settings::runDir(), InvalidArgumentException);
  EXPECT_THROW(Settings::pluginPath(), InvalidArgumentException);
  EXPECT_THROW(Settings::cellId(), InvalidArgumentException);

  for (ScopedEnv* setting : {&run, &plugins, &cell}) setting->valueIs("");
  EXPECT_EQ(Settings::runDir(), concat("/dev/shm/vantrel-", ::geteuid()));
  EXPECT_THAT(Settings::pluginPath(), testing::MatchesRegex("/.*/lib/vantrel"));
  EXPECT_EQ(Settings::cellId(), 1u);
}

}  // namespace
}  // namespace Dravo
