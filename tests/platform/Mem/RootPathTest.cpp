/*
 * Checks where table files may live and who may write them, through a fixture whose root is the
 * directory a/b. Constructing a root makes no directory, so a test can tell that a refused
 * operation left nothing behind. Real links, a pipe and loosened permissions stand in the way of
 * file access, and a child process supplies a lock holder that can be killed.
 */
#include "platform/Mem/RootPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "base/File.h"
#include "base/Settings.h"
#include "platform/Mem/Fenix.h"
#include "platform/Mem/WriterLock.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace Mem {
namespace {

using Dravo::InvalidInitializeException;

struct RootPathTest : testing::Test {
  // Joins the recorded name and pid into one string; with no live holder the name is empty and the
  // pid 0, giving ":0".
  std::string owner() {
    std::string name;
    const U32 pid = WriterLock::readOwnerPid(handler, root, "lock", name);
    return Dravo::concat(name, ':', pid);
  }

  Dravo::Platform::DebugHandler& handler = Dravo::Platform::getDebugHandler("RootPathTest");
  const std::string runDir = Dravo::Settings::runDir();
  RootPath root{handler, "a/b", true};
};

TEST_F(RootPathTest, NamesStayInsideTheRunDirectory) {
  for (const char* name : {"a/b", "/a/b", "a//b/", "./a/./b"}) {
    EXPECT_EQ(RootPath(handler, name, false).path(), runDir + "/tables/a/b") << name;
  }
  for (const char* name : {"..", "../a", "a/../../b"}) {
    EXPECT_THROW(RootPath(handler, name, true), Dravo::InvalidArgumentException) << name;
  }
  EXPECT_FALSE(RootPath(handler, "/", true).openDirectory());
  EXPECT_FALSE(RootPath(handler, "a/b", false).replaceFile("file", "x"));
  EXPECT_NE(::access((runDir + "/tables").c_str(), F_OK), 0);
}

TEST_F(RootPathTest, LinksPipesAndAnOpenRunDirectoryAreRefused) {
  const TempDir outside;
  ASSERT_TRUE(Dravo::writeFile(outside / "victim", "intact"));
  ASSERT_TRUE(root.openDirectory());
  ASSERT_EQ(::symlink(outside.path().c_str(), root.pathOf("folder").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "victim").c_str(), root.pathOf("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(root.pathOf("pipe").c_str(), S_IRWXU), 0);

  // Had the link been followed, O_TRUNC would have emptied the victim, which the last read of it
  // would show.
  EXPECT_FALSE(root.openFile("link", O_RDWR | O_CREAT | O_TRUNC));
  // A plain read-only open of a pipe waits for a writer, so the refusal must also come without
  // blocking.
  EXPECT_FALSE(root.openFile("pipe", O_RDONLY));
  // Replacing acts on the name: the link gives way to a regular file and its target stays intact.
  EXPECT_TRUE(root.replaceFile("link", "new"));
  const RootPath behindLink(handler, "a/b/folder", true);
  EXPECT_FALSE(behindLink.replaceFile("victim", "new"));
  behindLink.removeFile("victim");
  EXPECT_EQ(Dravo::readFile(outside / "victim"), "intact");

  ASSERT_EQ(::chmod(runDir.c_str(), 0777), 0);
  // The name is a regular file by now, so the run directory's 0777 mode is what causes this
  // refusal.
  EXPECT_FALSE(root.openFile("link", O_RDONLY));
}

TEST_F(RootPathTest, AnIdentityIsNeverZeroAndDamageReadsAsNone) {
  using namespace SharedMem;
  EXPECT_EQ(makeFenixId(0x30000, 0), 0x10000u);
  EXPECT_EQ(nextFenixId(0xFFFF0007), 7u);
  // Adding 0x10000 wraps to 0 here, which stands for no identity, so the result moves on to
  // 0x10000; the line above wraps to 7 and may stay.
  EXPECT_EQ(nextFenixId(0xFFFF0000), 0x10000u);

  const FenixFile file(handler, root);
  EXPECT_EQ(file.read(), 0u);
  for (const U64 offset : {0, 8, 12}) {
    file.write(0x20007);
    EXPECT_TRUE(file.validate(0x20007));
    patchWord(root.pathOf("fenix"), offset, 1);
    EXPECT_EQ(file.read(), 0u) << offset;
  }
  file.write(5);
  // With no byte writable the new identity fails, and the old one must still be readable
  // afterwards.
  const FileSizeLimit full(0);
  EXPECT_THROW(file.write(6), InvalidInitializeException);
  EXPECT_EQ(file.read(), 5u);
}

TEST_F(RootPathTest, TheLockHasOneHolderAndEndsWithIt) {
  ChildProcess holder([&] {
    const WriterLock lock(root, "lock");
    lock.recordOwner();
    ::dprintf(STDOUT_FILENO, "locked\n");
    ::pause();
  });
  ASSERT_TRUE(holder.awaitLine("locked"));
  EXPECT_THROW(WriterLock(root, "lock"), InvalidInitializeException);
  EXPECT_EQ(owner(), Dravo::concat(processName(), ':', holder.pid()));
  // The kill gives the child no chance to run a destructor, so the lock has to end with its
  // process.
  holder.kill();
  EXPECT_EQ(owner(), ":0");

  using AutoLock = WriterLock::AutoLock;
  {
    const WriterLock lock(root, "lock");
    EXPECT_NO_THROW(AutoLock(handler, root, "lock", &lock));
    // Passing the held lock is accepted, while UNLOCKED collides with it even inside the process
    // that holds it.
    EXPECT_THROW(AutoLock(handler, root, "lock", AutoLock::UNLOCKED), InvalidInitializeException);
    EXPECT_THROW(WriterLock(root, "lock"), InvalidInitializeException);
  }
  EXPECT_FALSE(root.hasFile("lock"));
  EXPECT_NO_THROW(AutoLock(handler, RootPath(handler, "none", false), "lock", AutoLock::UNLOCKED));
}

}  // namespace
}  // namespace Mem
