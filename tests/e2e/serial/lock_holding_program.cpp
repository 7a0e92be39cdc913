// A test program as any other, built on the tests' own main, that holds a
// port and a planted lock file for twenty seconds; the serial end-to-end
// tests end it by a signal meanwhile. Prints "holding" once both are there.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "link/serial/qserialport_device.h"
#include "support/planted_lock.h"

namespace km52t {
namespace {

TEST(LockHolding, HoldsAPortAndAPlantedLockFileForAWhile) {
  const char* port = std::getenv("KM52T_TEST_PORT");
  const char* plantFor = std::getenv("KM52T_TEST_PLANT_FOR");
  if (port == nullptr || plantFor == nullptr) GTEST_SKIP() << "the serial e2e tests run this";
  std::ostringstream diag;
  QSerialPortDevice device(diag);
  ASSERT_EQ(device.open(port, 9600), OpenError::None) << device.lastErrorText();
  const test::PlantedLock lock(plantFor,
                               test::LockText(test::EndedPid(), "km52t-test", test::ThisHost()));
  ASSERT_TRUE(lock.planted());
  std::puts("holding");
  std::fflush(stdout);
  const timespec wait{20, 0};
  ::nanosleep(&wait, nullptr);
}

}  // namespace
}  // namespace km52t
