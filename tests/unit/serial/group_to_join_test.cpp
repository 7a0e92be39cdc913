// Which group a user refused a device is told to join, on real nodes:
// pseudo-terminal slaves, which are character devices as serial ports are.

#include "link/serial/group_to_join.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <optional>
#include <string>

#include "support/pty.h"
#include "support/unprivileged.h"

namespace km52t {
namespace {

// The node's group may read and write it, and the group is not root's: only
// then would joining it help.
TEST(GroupToJoin, OnlyAGroupThatMayOpenTheDeviceAndIsNotRootsIsNamed) {
  const std::optional<gid_t> group = test::GivableGroup();
  ASSERT_TRUE(group) << "no group this user may give a file";
  const struct {
    const char* what;
    mode_t mode;
    bool named;
  } cases[] = {
      {"0660", 0660, true},
      {"0060, the owner refused", 0060, true},
      {"0600", 0600, false},
      {"0640, the group may only read", 0640, false},
      {"0620, the group may only write", 0620, false},
  };
  for (const auto& c : cases) {
    test::Pty pty;
    const std::string path = pty.slavePath();
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *group), 0) << c.what;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << c.what;
    EXPECT_EQ(GroupToJoin(path), c.named ? test::GroupName(*group) : "") << c.what;
  }
}

TEST(GroupToJoin, RootsGroupIsNeverNamed) {
  // As root a node of our own; for anyone else /dev/null is one already.
  test::Pty pty;
  std::string path = pty.slavePath();
  if (::chown(path.c_str(), static_cast<uid_t>(-1), 0) != 0 || ::chmod(path.c_str(), 0660) != 0)
    path = "/dev/null";
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
  ASSERT_TRUE(S_ISCHR(st.st_mode) && st.st_gid == 0 && (st.st_mode & 0060) == 0060)
      << path << " is not a character device of group 0 that its group may open";
  EXPECT_EQ(GroupToJoin(path), "") << path;
}

TEST(GroupToJoin, WhatIsNotADeviceOrCannotBeLookedAtHasNone) {
  EXPECT_EQ(GroupToJoin("/dev/km52t-no-such-port"), "");
  EXPECT_EQ(GroupToJoin(""), "");
  const std::optional<gid_t> group = test::GivableGroup();
  ASSERT_TRUE(group);
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  const std::string path = file.fileName().toStdString();
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  EXPECT_EQ(GroupToJoin(path), "") << "a regular file";
}

TEST(GroupToJoin, AGroupWithoutANameIsGivenByNumber) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a node a group that has no name";
  gid_t unnamed = 40000;
  while (::getgrgid(unnamed) != nullptr) ++unnamed;
  test::Pty pty;
  ASSERT_EQ(::chown(pty.slavePath().c_str(), 0, unnamed), 0);
  ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0660), 0);
  EXPECT_EQ(GroupToJoin(pty.slavePath()), std::to_string(unnamed));
}

}  // namespace
}  // namespace km52t
