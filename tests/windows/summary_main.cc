// Runs the Windows build's tests with Wine up for all of them, and closes
// with the one line a script reads: "N passed, N failed, N skipped".

#include <gtest/gtest.h>

#include <cstdio>

#include "wine.h"

namespace {

class Summary : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    std::printf("%d passed, %d failed, %d skipped\n",
                unit.successful_test_count(), unit.failed_test_count(),
                unit.skipped_test_count());
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new winglore::test::WineEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new Summary);
  return RUN_ALL_TESTS();
}
