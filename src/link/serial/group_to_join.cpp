/*
 * Names a device node's group only when a member could open the node: a character device whose
 * group may read and write it, and not group 0.
 */
#include "link/serial/group_to_join.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace km52t {

namespace {

// While getgrgid_r reports ERANGE, the buffer (sysconf's hint, else 1024) doubles up to 1 MiB.
std::string nameOf(gid_t gid) {
  const long hint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  group entry{};
  group* found = nullptr;
  int rc = 0;
  // A group with many members needs more room than the hint.
  while ((rc = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  // A failed lookup or an empty name gives the number as text: gid 20 gives "20".
  if (rc == 0 && found != nullptr && found->gr_name != nullptr && *found->gr_name != '\0')
    return found->gr_name;
  return std::to_string(gid);
}

}  // namespace

std::string GroupToJoin(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  // Read alone is not enough: mode 0640 gives empty.
  if (!S_ISCHR(st.st_mode) || (st.st_mode & kGroupReadWrite) != kGroupReadWrite || st.st_gid == 0)
    return {};
  return nameOf(st.st_gid);
}

}  // namespace km52t
