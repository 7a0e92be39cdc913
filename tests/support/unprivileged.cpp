/*
 * Runs a test piece as nobody when the test is root. It forks a child that drops its groups, group
 * and user, then calls the piece and sends the returned text back through a pipe; as any other
 * user the piece is simply called here. The parent reads the pipe until the child closes it or the
 * deadline passes, kills the child on timeout, reaps it in every case and maps its exit status
 * onto an Outcome. GivableGroup picks the group that CloseToOthers gives a device to while taking
 * everyone else's bits away, and GroupName puts that group into words.
 */
#include "unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace km52t::test {

namespace {

// Exit statuses by which the child tells the parent why it left without text; status 0 means the
// piece ran and its text went down the pipe.
constexpr int kCannotDropStatus = 3;
constexpr int kThrewStatus = 4;

std::string systemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Loops because write may take only part of the text. An interrupted call is retried, while any
// other error or a zero-length write ends the loop quietly, so the parent then reads a shorter
// text.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Everything the child writes until it closes the pipe or the deadline passes.
bool readUntilClosed(int fd, int deadlineMs, std::string& text) {
  // A fixed end point, so each retry after EINTR waits only for the time left rather than for
  // deadlineMs again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout (0) or failure returns false, which makes the caller kill the child.
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file (n == 0) means every write end is closed and is the only true return; a read
    // error counts as not closed.
    if (n <= 0) return n == 0;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

UnprivilegedRun RunUnprivileged(const std::function<std::string()>& piece, int deadlineMs) {
  using Outcome = UnprivilegedRun::Outcome;
  // Not root: permission checks already apply to this process, so no fork is needed.
  if (::geteuid() != 0) return {Outcome::Ran, piece()};

  // Looked up before the fork: the child calls nothing it does not need.
  uid_t uid = 65534;
  gid_t gid = 65534;
  // Without a nobody entry in the password database, 65534 is used for both ids.
  if (const passwd* nobody = ::getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  int fds[2];
  // O_CLOEXEC keeps the pipe out of any program the process might exec, so only the two ends held
  // here keep it open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {Outcome::Failed, systemError("pipe2")};
  const pid_t pid = ::fork();
  if (pid < 0) {
    const std::string why = systemError("fork");
    ::close(fds[0]);
    ::close(fds[1]);
    return {Outcome::Failed, why};
  }
  if (pid == 0) {
    ::close(fds[0]);
    // Supplementary groups go first and setgid comes before setuid, because once the user is no
    // longer root neither call is allowed; the geteuid check catches a setuid that reported
    // success yet left root.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
        ::geteuid() == 0)
      ::_exit(kCannotDropStatus);
    std::string text;
    // An exception must not unwind through the copied process into the test framework, so it
    // becomes an exit status.
    try {
      text = piece();
    } catch (...) {
      ::_exit(kThrewStatus);
    }
    writeAll(fds[1], text);
    ::_exit(0);
  }

  ::close(fds[1]);
  std::string text;
  // End of file comes only once every write end is closed, which is why the parent dropped its own
  // copy just above.
  const bool closed = readUntilClosed(fds[0], deadlineMs, text);
  ::close(fds[0]);
  // A child still running past the deadline is killed, then reaped below like any other so that no
  // zombie is left.
  if (!closed) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!closed) return {Outcome::Failed, "the child took longer than the deadline"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {Outcome::Ran, text};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropStatus)
    return {Outcome::CannotDropRoot, {}};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kThrewStatus)
    return {Outcome::Failed, "the piece threw"};
  // Reached only when the child did close the pipe, so this signal did not come from the kill
  // above.
  if (WIFSIGNALED(status))
    return {Outcome::Failed, std::string("the child died of ") + ::strsignal(WTERMSIG(status))};
  // Any other exit status falls through to here with its number.
  return {Outcome::Failed, "the child exited with " + std::to_string(WEXITSTATUS(status))};
}

std::string GroupName(gid_t gid) {
  const group* g = ::getgrgid(gid);
  return g != nullptr ? std::string(g->gr_name) : std::to_string(gid);
}

std::optional<gid_t> GivableGroup() {
  if (::geteuid() == 0) {
    // As root any group may be given, so dialout is preferred; failing that, the first named
    // non-root group that is not nobody's primary group is taken from the group database.
    if (const group* dialout = ::getgrnam("dialout")) return dialout->gr_gid;
    const passwd* nobody = ::getpwnam("nobody");
    const gid_t nobodys = nobody != nullptr ? nobody->pw_gid : 65534;
    std::optional<gid_t> found;
    ::setgrent();
    // setgrent rewinds the database so the scan starts at its first entry, and endgrent closes it
    // afterwards.
    while (const group* g = ::getgrent()) {
      if (g->gr_gid != 0 && g->gr_gid != nobodys && *g->gr_name != '\0') {
        found = g->gr_gid;
        break;
      }
    }
    ::endgrent();
    return found;
  }
  // getgroups(0) gives the count, and one spare slot keeps the vector non-empty. The second call
  // fills count slots, and its result, with a negative one taken as zero, sets the final size.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  const int n = ::getgroups(static_cast<int>(groups.size() - 1), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(n, 0)));
  // The effective group is tried first, then the supplementary ones; a non-root owner may give a
  // file only a group it is in.
  groups.insert(groups.begin(), ::getegid());
  for (gid_t g : groups)
    if (g != 0 && ::getgrgid(g) != nullptr) return g;
  return std::nullopt;
}

std::string CloseToOthers(const std::string& path) {
  const std::optional<gid_t> gid = GivableGroup();
  if (!gid) return {};
  const bool root = ::geteuid() == 0;
  // A uid of -1 leaves the owner as it is, as chown allows, while root also makes root the owner.
  if (::chown(path.c_str(), root ? 0 : static_cast<uid_t>(-1), *gid) != 0) return {};
  // If chmod fails after chown succeeded, the result is empty even though the group has already
  // changed.
  if (::chmod(path.c_str(), root ? 0660 : 0060) != 0) return {};
  return GroupName(*gid);
}

}  // namespace km52t::test
