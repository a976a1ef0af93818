#include "base/UnixSocket.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "base/File.h"
#include "base/RunDir.h"
#include "support/ChildProcess.h"

namespace Dravo {
namespace {

bool hungUp(const FileDescriptor& socket) {
  char byte;
  return ::read(socket.get(), &byte, 1) == 0;
}

// The parameter is the length of the socket's name. A socket address holds 107 bytes.
class UnixSocket : public testing::TestWithParam<int> {
 protected:
  const std::string path = runDirEntry("", std::string(GetParam(), 's'));
};
INSTANTIATE_TEST_SUITE_P(, UnixSocket, testing::Values(1, 200));

TEST_P(UnixSocket, ConnectsWhileTheListenerLives) {
  std::optional<UnixListener> listener(path);
  EXPECT_FALSE(listener->accept());
  const FileDescriptor client = connectUnix(path);
  const FileDescriptor server = listener->accept();
  for (const int fd : {listener->fd(), client.get(), server.get()}) {
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_EQ(peerPid(server.get()), ::getpid());

  EXPECT_EQ(ChildProcess([&] { listener.reset(); }).wait(), 0);
  EXPECT_TRUE(connectUnix(path));
  listener.reset();
  EXPECT_FALSE(connectUnix(path));
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(UnixSocket, ReplacesOnlyTheSocketOfADeadProcess) {
  ChildProcess rival([&] {
    const UnixListener listener(path);
    std::puts("listening");
    ::pause();
  });
  ASSERT_TRUE(rival.awaitLine("listening"));
  EXPECT_THROW(UnixListener{path}, SystemException);
  rival.kill();

  std::optional<UnixListener> listener(path);
  EXPECT_TRUE(connectUnix(path));

  ASSERT_TRUE(replaceFile(path, "precious"));
  listener.reset();
  EXPECT_THROW(UnixListener{path}, SystemException);
  EXPECT_EQ(readFile(path), "precious");
}

TEST(UnixListener, HangsUpWhenOutOfDescriptors) {
  UnixListener listener(runDirEntry("", "s"));
  listener.accept();
  const FileDescriptor client = connectUnix(listener.path());
  ChildProcess child([&] {
    const rlimit few{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    while (::dup(client.get()) >= 0) continue;
    ::_exit(listener.accept() ? 1 : 0);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(hungUp(client));
}

TEST(UnixListener, HangsUpOnOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  UnixListener listener(runDirEntry("", "s"));
  ::chmod(runDir().c_str(), 0711);
  ::chmod(listener.path().c_str(), 0777);
  ChildProcess stranger([&] {
    ASSERT_EQ(::setuid(65534), 0);
    EXPECT_TRUE(connectUnix(listener.path()));
  });
  ASSERT_EQ(stranger.wait(), 0);
  EXPECT_FALSE(listener.accept());
}

}  // namespace
}  // namespace Dravo
