/*
 * Makes a randomly named folder in the temporary folder and records it with a Planting before
 * mkdir, so that an ending signal removes it. It also hands out paths of files in it, each
 * recorded too, and at the end removes the folder and all it holds, then forgets every record.
 */
#include "support/planted_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "support/ending_cleanup.h"

namespace km52t::test {

PlantedFolder::PlantedFolder(const std::string& prefix) {
  const std::string base = (std::filesystem::temp_directory_path() / prefix).string();
  std::random_device random;
  const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string folder = base;
    // letters holds 62 characters plus its terminating NUL, hence sizeof - 1 as the modulus.
    for (int i = 0; i < 6; ++i) folder += letters[random() % (sizeof letters - 1)];
    Planting planting(folder);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      // The name is taken: this iteration's Planting goes and forgets it, and a new name is tried,
      // up to 100 times.
      if (errno == EEXIST) continue;
      error_ = folder + ": " + std::strerror(errno);
      return;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
      error_ = folder + ": " + std::strerror(errno);
      ::rmdir(folder.c_str());
      return;
    }
    mark_ = planting.planted(st);
    path_ = folder;
    return;
  }
  error_ = base + "XXXXXX: no free name";
}

PlantedFolder::~PlantedFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  // Everything is removed before the records are forgotten, so a signal in between still finds
  // them recorded.
  std::filesystem::remove_all(path_, ec);
  for (int mark : fileMarks_) PlantedFileGone(mark);
  PlantedFileGone(mark_);
}

std::string PlantedFolder::file(const std::string& name) {
  const std::string path = path_ + "/" + name;
  fileMarks_.push_back(RemoveShouldASignalEnd(path));
  return path;
}

}  // namespace km52t::test
