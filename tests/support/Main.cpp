#include <cstdlib>
#include <optional>

#include <gmock/gmock.h>

#include "support/TempDir.h"

namespace {

// Gives each test, and the processes it starts, a run directory of its own.
class PrivateRunDir : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    ::setenv("VANTREL_RUN_DIR", folder_.emplace().path().c_str(), 1);
  }
  void OnTestEnd(const testing::TestInfo&) override { folder_.reset(); }

  std::optional<TempDir> folder_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new PrivateRunDir);
  return RUN_ALL_TESTS();
}
