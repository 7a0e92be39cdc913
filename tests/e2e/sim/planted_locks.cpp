/*
 * Plants lock files that name an ended process and this host for the next free pseudo-terminals,
 * in the lock folder an unprivileged user's paths resolve to, and takes them away again on
 * destruction. plantOnNextTerminals opens and drops n terminals to learn their names, asks an
 * unprivileged run for each lock path, then creates each file under a Planting and records its
 * device, inode and mark before writing. The destructor unlinks only files whose identity still
 * matches the record, and passes each mark to PlantedFileGone. covers, plantedAt and highestNumber
 * answer from that record alone.
 */
#include "planted_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

#include "link/serial/port_lock_path.h"
#include "support/ending_cleanup.h"
#include "support/planted_lock.h"
#include "support/pty.h"
#include "support/unprivileged.h"

namespace km52t::test {

namespace {

// Keeps empty lines, so an empty lock path stays an entry of its own and the count still matches
// the names.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Returns an empty string on success, otherwise the reason; files planted before a failure stay
// recorded, so the destructor still removes them.
std::string PlantedLocks::plantOnNextTerminals(int n) {
  std::vector<std::string> names;
  {
    // Held together, so that each takes a number of its own; root passes
    // over no terminal, so these are the next free ones.
    std::vector<std::unique_ptr<Pty>> held;
    for (int i = 0; i < n; ++i) held.push_back(std::make_unique<Pty>());
    for (const auto& pty : held) names.push_back(pty->slavePath());
  }
  // The folder is the one nobody's QSerialPort would look in.
  const UnprivilegedRun run = RunUnprivileged([&] {
    std::string paths;
    for (const std::string& name : names) paths += PortLockFilePath(name) + "\n";
    return paths;
  });
  if (run.outcome == UnprivilegedRun::Outcome::CannotDropRoot)
    return "this system lets no process become nobody";
  if (run.outcome != UnprivilegedRun::Outcome::Ran) return "nobody's lock folder: " + run.text;
  // The run writes one path per line in the order of names, so paths[i] belongs to names[i].
  const std::vector<std::string> paths = Lines(run.text);
  if (paths.size() != names.size() ||
      std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); }))
    return "nobody has no folder for lock files";

  const std::string content = LockText(EndedPid(), "km52t-test", ThisHost());
  for (std::size_t i = 0; i < names.size(); ++i) {
    int fd = -1;
    {
      Planting planting(paths[i]);
      // O_EXCL makes the open fail rather than overwrite a lock file that is already there.
      fd = ::open(paths[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EEXIST)
        return "a lock file stands at " + paths[i] + " already; it is not the test's to replace";
      if (fd < 0) return paths[i] + ": " + std::strerror(errno);
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(paths[i].c_str());
        return paths[i] + ": " + std::strerror(e);
      }
      // Recorded before the write can fail, so that the file goes again in any case.
      planted_.push_back({names[i], paths[i], st.st_dev, st.st_ino, planting.planted(st)});
    }
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // Taken before close, which may change errno.
    const int e = errno;
    ::close(fd);
    if (!written) return paths[i] + ": " + std::strerror(e);
  }
  return {};
}

PlantedLocks::~PlantedLocks() {
  // Only the file planted here: a port's user may have taken the stale lock
  // over since, and that one is theirs.
  for (const Planted& p : planted_) {
    struct stat st {};
    // lstat looks at the path itself, so a link put there since does not match the recorded device
    // and inode.
    if (::lstat(p.path.c_str(), &st) == 0 && st.st_dev == p.dev && st.st_ino == p.ino)
      ::unlink(p.path.c_str());
    PlantedFileGone(p.mark);
  }
}

bool PlantedLocks::covers(const std::string& slavePath) const {
  return std::any_of(planted_.begin(), planted_.end(),
                     [&](const Planted& p) { return p.slavePath == slavePath; });
}

bool PlantedLocks::plantedAt(const std::string& lockPath) const {
  return std::any_of(planted_.begin(), planted_.end(),
                     [&](const Planted& p) { return p.path == lockPath; });
}

// Gives -1 when nothing is planted or no planted path lies under /dev/pts/.
int PlantedLocks::highestNumber() const {
  int highest = -1;
  for (const Planted& p : planted_) highest = std::max(highest, TerminalNumber(p.slavePath));
  return highest;
}

int TerminalNumber(const std::string& slavePath) {
  const std::string prefix = "/dev/pts/";
  // "/dev/pts/12" gives 12; "/dev/pts/" and "/dev/ttyS0" give -1, as does "/dev/pts/1a" at the
  // next check.
  if (slavePath.rfind(prefix, 0) != 0 || slavePath.size() == prefix.size()) return -1;
  const std::string digits = slavePath.substr(prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

}  // namespace km52t::test
