/*
 * Decides whether a port's lock file is a leftover that shuts this user out, and words why. It
 * checks whether the file bars this user, reads the pid and host through QLockFile, then probes
 * the pid with signal 0.
 */
#include "link/serial/stale_lock.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <QLockFile>
#include <QSysInfo>
#include <cerrno>

#include "link/serial/port_lock_path.h"

namespace km52t {

namespace {

std::string OwnerName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  // When the uid has no account name, the number itself is used.
  return pw != nullptr ? std::string(pw->pw_name) : std::to_string(uid);
}

}  // namespace

std::optional<std::string> StaleLockOfAnother(const std::string& lockPath) {
  if (!LockFileBarsThisUser(lockPath)) return std::nullopt;
  struct stat st {};
  // lstat is used, not stat, so the owner that is read is the lock file's own even when it is a
  // symbolic link.
  if (::lstat(lockPath.c_str(), &st) != 0) return std::nullopt;
  qint64 pid = 0;
  QString host;
  QString app;
  if (!QLockFile(QString::fromStdString(lockPath)).getLockInfo(&pid, &host, &app))
    return std::nullopt;
  // A pid of another host says nothing of the processes here.
  if (host != QSysInfo::machineHostName() || pid <= 0) return std::nullopt;
  // Only ESRCH proves the process has ended. Success or any other errno, such as EPERM, means some
  // process still holds that pid.
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return std::nullopt;
  return "its lock file " + lockPath + " was left by process " + std::to_string(pid) +
         ", which has ended; its owner " + OwnerName(st.st_uid) +
         " or an administrator can remove it";
}

}  // namespace km52t
