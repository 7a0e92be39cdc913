#include <gmock/gmock.h>

#include "support/ending_cleanup.h"

// The tests that need no QApplication.
int main(int argc, char** argv) {
  km52t::test::CleanUpOnEndingSignals();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
