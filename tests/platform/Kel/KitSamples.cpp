/*
 * Defines the sample types once for all tests that use them, and empties their journal at the
 * start of each test.
 */
#include "platform/Kel/KitSamples.h"

#include <gtest/gtest.h>

#include "platform/Kel/Define.h"

namespace Sample {
namespace {

struct FreshJournal : testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { journal.clear(); }
};
// Runs during static initialization, before any test. The listeners take ownership of the new
// object.
[[maybe_unused]] const bool installed =
    (testing::UnitTest::GetInstance()->listeners().Append(new FreshJournal), true);

}  // namespace

KEL_DEFINE_ENUM(Sample::Colour);
KEL_DEFINE_TYPE(Sample::Floor);
KEL_DEFINE_TYPE(Sample::Address);
KEL_DEFINE_TYPE(Sample::Constants);
KEL_DEFINE_TYPE(Sample::Room);
KEL_DEFINE_TYPE(Sample::Key);
KEL_DEFINE_TYPE(Sample::House);
KEL_DEFINE_TYPE(Sample::Villa);
KEL_DEFINE_TYPE(Sample::Alarm);

// Defined here because House is still incomplete where the header declares Key.
Key::Key(Kel::String label, Kel::Ptr<House> opens)
    : label_(std::move(label)), opens_(std::move(opens)) {}

}  // namespace Sample
