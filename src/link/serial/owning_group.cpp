/*
 * Names the group that owns any path, through stat and getgrgid_r, without checking the node's
 * kind or mode; a path stat refuses gives empty.
 */
#include "link/serial/owning_group.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace km52t {

std::string OwningGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};

  const long hint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  group entry{};
  group* found = nullptr;
  int rc = 0;
  // A group with many members needs more room than the hint.
  while ((rc = ::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  // A failed lookup, a missing group or an empty name gives the group number as text.
  if (rc == 0 && found != nullptr && found->gr_name != nullptr && *found->gr_name != '\0')
    return found->gr_name;
  return std::to_string(st.st_gid);
}

}  // namespace km52t
