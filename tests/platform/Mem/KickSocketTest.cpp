/*
 * Connects a writer and a reader over a local socket and checks that the reader catches up with
 * each change while sharing kicks. A change raises the writer's sequence and schedules a kick; the
 * reader then runs its pass and reports the sequence it reached, which the writer offers as
 * lowestSequence(). Nothing moves until the loop runs, so tests set up races by choosing what
 * happens before runPending().
 */
#include <unistd.h>

#include <functional>

#include <gmock/gmock.h>

#include "base/Exception.h"
#include "platform/Mem/KickProtocol.h"
#include "platform/Mem/ReaderKickSm.h"
#include "platform/Mem/WriterKickSm.h"
#include "support/ChildProcess.h"
#include "support/Loop.h"

namespace Mem {
namespace {

Dravo::Platform::DebugHandler& handler() { return Dravo::Platform::getDebugHandler("KickTest"); }

struct Writer final : WriterKickSm {
  explicit Writer(const RootPath& root) : WriterKickSm(handler(), root, false, true) {}
  void start() { createKickSocket(), doEnableListen(); }
  void change() { ++sequence_, kickLater(); }
  void handleReaderProgress() override {}
};

struct Reader final : ReaderKickSm {
  Reader(const RootPath& root, std::function<U64()> consume)
      : ReaderKickSm(handler(), root), pass(consume) {}
  void join() { doConnect(), sendSequence(reached); }

  void readerKicksCounterInc(U32 count) override { kicks += count; }
  U64 doProcessNotifications() override { return reached = pass(); }
  void handleConnected() override { events += connected() ? "up " : "down "; }
  // The reader starts to consume here and not on connecting, because the acknowledgement is what
  // enables it.
  void handleAck() override { events += "ack ", enabledIs(true), handleEnabled(); }
  void handleEnabled() override { doConquer(); }

  std::function<U64()> pass;
  U64 reached = 0;
  U32 kicks = 0;
  std::string events;
};

struct KickSocketTest : testing::Test {
  void connect() {
    writer.start();
    reader.join();
    runPending();
  }

  // Far too long for a socket address.
  RootPath root{handler(), std::string(150, 'x'), true};
  // Declared before the reader, whose pass reads the writer's sequence.
  Writer writer{root};
  Reader reader{root, [this] { return writer.sequence(); }};
};

TEST_F(KickSocketTest, ChangesOfOneTurnShareAKickAndNoneIsMissed) {
  reader.join();
  EXPECT_FALSE(reader.connected());
  connect();
  EXPECT_EQ(writer.lowestSequence(processName()), 0u);
  EXPECT_EQ(writer.lowestSequence("stranger"), Writer::kNoReader);

  // No loop turn comes between these changes, so one kick must cover all 100.
  for (int i = 0; i < 100; ++i) writer.change();
  runPending();
  EXPECT_EQ(reader.kicks, 1u);
  EXPECT_EQ(writer.lowestSequence(), 100u);

  // Each change falls between a pass and its report.
  reader.pass = [&] {
    // The sequence is read before the next change is made, so each report is already out of date.
    // The writer must answer it with another kick, and the chain runs from 101 up to 110.
    const U64 seen = writer.sequence();
    if (seen < 110) writer.change();
    return seen;
  };
  writer.change();
  runPending();
  EXPECT_EQ(writer.lowestSequence(), 110u);
  EXPECT_EQ(reader.events, "up ack ");
}

TEST_F(KickSocketTest, AReaderResumesAfterAPauseAYieldOrAnException) {
  connect();
  reader.notifying(false);
  // The loop runs after each change, yet one kick is enough: the reader has not reported, so
  // further kicks would tell it nothing new.
  for (int i = 0; i < 5; ++i) writer.change(), runPending();
  EXPECT_EQ(reader.kicks, 1u);
  EXPECT_EQ(reader.reached, 0u);

  int passes = 0;
  reader.pass = [&]() -> U64 {
    // Pass 1 throws, passes 2 and 3 yield without progress, and pass 4 consumes all 5 changes
    // without a new kick from the writer.
    if (++passes == 1) throw std::runtime_error("from a callback");
    reader.yieldedIs(passes < 4);
    return reader.yielded() ? 0 : writer.sequence();
  };
  reader.notifying(true);
  EXPECT_THROW(runPending(), std::runtime_error);
  runPending();
  EXPECT_EQ(writer.lowestSequence(), 5u);

  // This exception does not leave the loop. It costs the reader its connection, and
  // handleConnected() is not called, so no "down" is recorded.
  reader.pass = []() -> U64 { throw Dravo::CorruptionDetectedException("reported already"); };
  writer.change();
  runPending();
  EXPECT_EQ(writer.numReaders(), 0u);
  EXPECT_EQ(reader.events, "up ack ");
}

TEST_F(KickSocketTest, AReportThatFindsTheSocketFullIsSentLater) {
  connect();
  reader.notifying(false);
  constexpr U64 kReports = 5000;
  // The sequence is raised before it is reported, since a report ahead of the writer ends the
  // connection. The loop does not run in between, so nobody empties the socket.
  for (U64 i = 1; i <= kReports; ++i) writer.change(), reader.sendSequence(i);
  EXPECT_TRUE(runUntil([&] { return writer.lowestSequence() == kReports; }));
}

TEST_F(KickSocketTest, WhatWasConsumedAfterAHangUpIsNotVouchedFor) {
  connect();
  writer.change();
  runPending();
  // The socket is closed before the reader hears of change 2. It still consumes the change, but
  // the writer was told only of 1, so the new connection starts from 1 and reaches 2 after the
  // loop has run.
  writer.change();
  writer.deleteKickSocket();
  runPending();
  EXPECT_EQ(reader.reached, 2u);
  EXPECT_EQ(reader.events, "up ack down ");

  writer.start();
  reader.join();
  EXPECT_EQ(reader.previousSeqSent(), 1u);
  runPending();
  EXPECT_EQ(writer.lowestSequence(), 2u);
}

TEST_F(KickSocketTest, JunkAndFutureSequencesEndOnlyTheirOwnConnection) {
  connect();
  // The writer is still at 0, so a report of 1 is well formed but claims a change that has not
  // happened.
  const Kick::Report future{1, "peer"};
  const std::string packets[] = {
      "x", std::string(25, '\0'), {reinterpret_cast<const char*>(&future), sizeof future}};
  for (const std::string& packet : packets) {
    const Dravo::FileDescriptor peer = Dravo::connectUnix(root.socketPath(), Kick::kSocketType);
    ASSERT_EQ(::write(peer.get(), packet.data(), packet.size()), ssize_t(packet.size()));
    runPending();
    Kick::Signal signal;
    EXPECT_EQ(Kick::receive(peer.get(), signal), Kick::Received::hangUp);
    EXPECT_EQ(writer.numReaders(), 1u);
  }
}

TEST_F(KickSocketTest, ASecondWriterHarmsNothingAndSucceedsADeadOne) {
  ChildProcess first([&] {
    Writer other(root);
    other.start();
    ::dprintf(STDOUT_FILENO, "listening\n");
    (void)runUntil([] { return false; });
  });
  ASSERT_TRUE(first.awaitLine("listening"));
  EXPECT_THROW(writer.start(), Dravo::InvalidInitializeException);
  // A writer that failed to start must not remove the socket of the one that is running; the
  // reader can still join it.
  writer.deleteKickSocket();
  reader.join();
  ASSERT_TRUE(runUntil([&] { return reader.ready(); }));

  first.kill();
  reader.sendSequence(0);  // No SIGPIPE.
  runPending();
  // The killed process left its socket behind, and start() must be able to take its place.
  connect();
  EXPECT_EQ(reader.events, "up ack down up ack ");
}

}  // namespace
}  // namespace Mem
