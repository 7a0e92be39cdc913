// The settings reader over any file: the input is written as the INI file and
// read the way the program reads it at start. It either refuses the file in
// one line, or the file is UTF-8 without a NUL byte, every value it gives is
// text that the windows can show and every password hash it keeps is well
// formed.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "shared/password_hash.h"
#include "shared/settings.h"

namespace km52t::fuzz {
namespace {

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The run's own folder, removed when the run ends.
class Folder {
 public:
  Folder()
      : path_(std::filesystem::temp_directory_path() /
              ("km52t-settings-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path FilePath() {
  // A new name for each input: the reader may keep what it read of a path.
  static const Folder folder;
  static unsigned long long count = 0;
  return folder.path() / ("km52t-" + std::to_string(++count) + ".ini");
}

}  // namespace

void Run(Input& in) {
  const auto path = FilePath();
  const auto bytes = in.rest();
  const std::string input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  {
    std::ofstream file(path, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  Settings s;
  try {
    s = Settings::load(path.string());
  } catch (const SettingsError& e) {
    // A file that cannot be used is told in one line that names it.
    const std::string why = e.what();
    FUZZ_EXPECT(why.find(path.string()) != std::string::npos);
    FUZZ_EXPECT(why.find('\n') == std::string::npos);
    std::filesystem::remove(path);
    return;
  }
  std::filesystem::remove(path);

  // What QSettings would misread is never taken.
  FUZZ_EXPECT(ValidUtf8(input));
  FUZZ_EXPECT(input.find('\0') == std::string::npos);
  for (const std::string* text : {&s.operatorUser, &s.operatorPasswordHash,
                                  &s.operationPasswordHash, &s.makerName, &s.makerWeb})
    FUZZ_EXPECT(ValidUtf8(*text));
  for (const std::string& port : s.portPaths) FUZZ_EXPECT(ValidUtf8(port));

  const bool openable = s.makerWebIsOpenable();
  if (openable) FUZZ_EXPECT(s.makerWeb.find(':') != std::string::npos);
  // A file is taken only with hashes that can be checked.
  for (const std::string* hash : {&s.operatorPasswordHash, &s.operationPasswordHash}) {
    FUZZ_EXPECT(!HashTextProblem(*hash));
  }
}

}  // namespace km52t::fuzz
