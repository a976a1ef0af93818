/*
 * Takes a local array through growth by push, a cut in capacity, a regrowth and a pop, checking
 * which elements survive.
 */
#include "Mirk/Local.h"

#include <gtest/gtest.h>

namespace {

TEST(MirkLocal, KeepsItsElementsAsItGrowsAndClearsThoseItRegains) {
  Mirk::Local<U64> array(0, 0);
  array.push(7);
  for (U32 i = 1; i < 5000; ++i) array.push(array.get(i - 1));
  EXPECT_EQ(array.get(4999), 7u);

  array.capacityIs(2);
  EXPECT_THROW(array.write(2, 1), Dravo::AssertException);
  array.capacityIs(3);
  EXPECT_EQ(array.get(1), 7u);
  // Element 2 held 7 before the cut to 2, so regrowth must clear it.
  EXPECT_EQ(array.get(2), 0u);
  array.pop();
  EXPECT_EQ(array.members(), 2u);
  EXPECT_THROW(array.cleanup(), Dravo::NoPermissionException);
}

}  // namespace
