/*
 * Checks that exceptions are traced to stderr when they are made, except for kinds that a living
 * Expect object names.
 */
#include "runtime/Exception.h"

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/DebugHandler.h"

namespace Kel {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Exception, IsTracedUnlessItsKindIsExpected) {
  Dravo::Platform::getDebugHandler("KelException").maskIs(1);
  testing::internal::CaptureStderr();
  {
    const Expect outer(kNameInUseException);
    // Expectations nest: the inner one must not cancel the outer one for another kind.
    const Expect inner(kErrnoException);
    EXPECT_THROW(throwNameInUseException("expected clash"), NameInUseException);
    EXPECT_THROW(throwRangeException("unexpected range"), RangeException);
  }
  // Its Expect has ended with the block, so this kind is traced again. Constructing the exception
  // is enough; it is not thrown.
  EXPECT_EQ(ErrnoException("open", ENOENT).error(), ENOENT);
  const std::string trace = testing::internal::GetCapturedStderr();
  Dravo::Platform::getDebugHandler("KelException").maskIs(0);

  EXPECT_THAT(trace, Not(HasSubstr("expected clash")));
  EXPECT_THAT(trace, HasSubstr("unexpected range"));
  EXPECT_THAT(trace, HasSubstr("open: No such file or directory"));
}

}  // namespace
}  // namespace Kel
