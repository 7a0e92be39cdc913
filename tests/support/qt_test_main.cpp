#include <gmock/gmock.h>
#include <QApplication>

// Window tests need a QApplication; they run offscreen unless told otherwise.
// An ending signal lets go what the program holds (km52t_ends_cleanly).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
