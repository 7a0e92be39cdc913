/*
 * Checks OwningGroup, which gives a path's group by name, by decimal group number when the group
 * has no entry, and as an empty string when the path cannot be examined. The second test needs
 * root, since only root may chown a file to a group it is not in.
 */
#include "link/serial/owning_group.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <string>

namespace km52t {
namespace {

TEST(OwningGroup, APathThatCannotBeLookedAtHasNone) {
  EXPECT_EQ(OwningGroup("/dev/km52t-no-such-port"), "");
  EXPECT_EQ(OwningGroup(""), "");
}

TEST(OwningGroup, AGroupIsGivenByNameAndByNumberWhenItHasNone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file a group it is not in";
  // Steps up from 40000 until getgrgid finds no entry, so the chosen number has no group name.
  gid_t unnamed = 40000;
  while (::getgrgid(unnamed) != nullptr) ++unnamed;
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  const std::string path = file.fileName().toStdString();
  ASSERT_EQ(::chown(path.c_str(), 0, unnamed), 0);
  EXPECT_EQ(OwningGroup(path), std::to_string(unnamed));
  if (const group* dialout = ::getgrnam("dialout")) {
    ASSERT_EQ(::chown(path.c_str(), 0, dialout->gr_gid), 0);
    EXPECT_EQ(OwningGroup(path), "dialout");
  }
}

}  // namespace
}  // namespace km52t
