/*
 * Checks that watchers hear about one file while its directories and the watchers themselves come
 * and go, and that a sentry passes file trouble on to its writer. Changes to the file system are
 * made directly, and runPending() then delivers the events they raised. Event counts and recorded
 * calls are therefore meaningful only after the loop has run.
 */
#include "platform/Mem/FileWatch.h"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>

#include "platform/Mem/WriterSentry.h"
#include "support/Loop.h"

namespace Mem {
namespace {

Dravo::Platform::DebugHandler& handler() { return Dravo::Platform::getDebugHandler("WatchTest"); }

struct FenixWatcher : InotifyMgr::Watcher {
  explicit FenixWatcher(
      const RootPath& root, std::function<void()> action = [] {})
      : Watcher(handler()), onEvent(action), watch(handler(), root.pathOf("fenix"), *this) {
    // The watch must start even when the directory of the file does not exist.
    EXPECT_TRUE(watch.initialize());
  }
  void notify(const std::string& name, U32) override {
    EXPECT_EQ(name, "fenix");
    countEvent();
    const auto action = onEvent;  // It may destroy this watcher.
    action();
  }
  /// Whether `change` raises an event.
  bool sees(const std::function<void()>& change) {
    // Compares counts around the change, so events still waiting from an earlier step would be
    // credited to this one.
    const U32 before = eventCount();
    change();
    runPending();
    return eventCount() > before;
  }

  std::function<void()> onEvent;
  WatchDescriptor::Reader watch;
};

struct FileWatchTest : testing::Test {
  RootPath root{handler(), "a/b", true};
  SharedMem::FenixFile fenix{handler(), root};
};

TEST_F(FileWatchTest, FollowsAFileWhoseDirectoryComesAndGoes) {
  FenixWatcher watcher(root);
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(watcher.sees([] { RootPath(handler(), "a/other", true).openDirectory(); }));
    EXPECT_TRUE(watcher.sees([&] { fenix.write(1); }));
    // Writing the same value again still counts as an event.
    EXPECT_TRUE(watcher.sees([&] { fenix.write(1); }));
    EXPECT_FALSE(watcher.sees([&] { EXPECT_TRUE(root.replaceFile("other", "x")); }));
    EXPECT_TRUE(watcher.sees([&] { root.removeFile("fenix"); }));
    // The result is ignored on purpose; the step only clears the tree, so that the second round
    // has to find the directories anew.
    watcher.sees([] { std::filesystem::remove_all(RootPath(handler(), "", false).path()); });
  }
}

TEST_F(FileWatchTest, AWatcherMayDestroyWatchersOrThrowWithoutCostToTheRest) {
  root.openDirectory();
  std::unique_ptr<FenixWatcher> first, second;
  const auto destroyBoth = [&] { first.reset(), second.reset(); };
  // The first watcher destroys itself and the second from inside its own notification. The second
  // was due for the same event and must not be called any more.
  first = std::make_unique<FenixWatcher>(root, destroyBoth);
  second = std::make_unique<FenixWatcher>(root, [] { FAIL() << "called after its end"; });
  {
    FenixWatcher thrower(root, [] { throw std::runtime_error("thrown"); });
    FenixWatcher last(root);
    fenix.write(1);
    // The exception leaves the loop, but the event is not lost for the rest: the next run brings
    // it to last, exactly once.
    EXPECT_THROW(runPending(), std::runtime_error);
    runPending();
    EXPECT_EQ(last.eventCount(), 1u);
  }

  // The last watch takes the inotify descriptor with it.
  first = std::make_unique<FenixWatcher>(root, destroyBoth);
  fenix.write(1);
  EXPECT_TRUE(runUntil([&] { return !first; }));
}

TEST_F(FileWatchTest, TheSentryAnswersReportsOfDamageAndLostFiles) {
  struct Writer : WriterSentry::Notifiee {
    SharedMem::FenixId fenixId() const override { return 7; }
    bool validate() override { return calls += "validate ", sound; }
    bool validateFiles(const std::string&, U32) override { return calls += "files ", true; }
    std::string callsAfterLoop() { return runPending(), std::exchange(calls, ""); }
    std::string calls;
    bool sound = true;
  } writer;
  // The id in the file matches the writer's fenixId().
  fenix.write(7);
  const WriterSentry sentry(handler(), writer, root);

  // A new file is no cause for a call, but its loss leads to validateFiles. A corruption report
  // first runs validate(), and the files are checked only if that returns true.
  ASSERT_TRUE(root.replaceFile("slots", "x"));
  EXPECT_EQ(writer.callsAfterLoop(), "");
  root.removeFile("slots");
  EXPECT_EQ(writer.callsAfterLoop(), "files ");
  ASSERT_TRUE(root.replaceFile(kCorruptionFileName, "reason"));
  EXPECT_EQ(writer.callsAfterLoop(), "validate files ");
  writer.sound = false;
  ASSERT_TRUE(root.replaceFile(kCorruptionFileName, "reason"));
  EXPECT_EQ(writer.callsAfterLoop(), "validate ");
  root.removeFile("fenix");
  EXPECT_EQ(writer.callsAfterLoop(), "");
}

}  // namespace
}  // namespace Mem
