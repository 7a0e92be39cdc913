#include <gmock/gmock.h>

// The tests that need no QApplication. An ending signal lets go what the
// program holds (km52t_ends_cleanly).
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
