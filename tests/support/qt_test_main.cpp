#include <gmock/gmock.h>
#include <QApplication>

#include "support/ending_cleanup.h"

// Window tests need a QApplication; they run offscreen unless told otherwise.
int main(int argc, char** argv) {
  km52t::test::CleanUpOnEndingSignals();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
