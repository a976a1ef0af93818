/*
 * Checks where a new key goes, how long a bookmark lasts, and what an iterator still offers after
 * its queue is destroyed.
 */
#include "runtime/LinkQueue.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace Kel {
namespace {

using Times = LinkQueue<U32, double>;

TEST(LinkQueue, AppendsBehindTheLastPositionEverUsed) {
  Times queue;
  queue.newMember(0xfffffffe, 1.0);
  EXPECT_EQ(queue.enq(2.0), 0xffffffffu);
  // The key after 0xffffffff wraps round to 0. Deleting that member doesn't free its key, so the
  // last enq gives 1, which still sorts behind 0xffffffff.
  queue.deleteMember(queue.enq(3.0));
  queue.newMember(0xfffffff0, 0.5);
  EXPECT_EQ(queue.enq(4.0), 1u);

  std::vector<double> values;
  for (const auto& record : queue) values.push_back(record.value);
  EXPECT_EQ(values, (std::vector{0.5, 1.0, 2.0, 4.0}));
}

TEST(LinkQueue, BookmarkStaysOnItsElementWhileItsIteratorLives) {
  Times queue;
  queue.enq(1.0);
  queue.enq(2.0);
  {
    Times::Iterator at(&queue);
    at.bookmarkIs(true);
    ++at;
    EXPECT_TRUE(queue.begin().hasBookmark());
    EXPECT_FALSE(at.hasBookmark());
  }
  EXPECT_FALSE(queue.begin().hasBookmark());
  EXPECT_FALSE(Times::IteratorConst().hasBookmark());
}

TEST(LinkQueue, IteratorEndsWhenItsQueueHasGone) {
  std::optional<Times> queue(std::in_place);
  queue->enq(1.0);
  queue->enq(2.0);
  auto at = queue->begin();
  queue.reset();
  // The current element stays readable through the iterator; the step past it finds nothing.
  EXPECT_EQ(at->value, 1.0);
  EXPECT_FALSE(++at);
}

}  // namespace
}  // namespace Kel
