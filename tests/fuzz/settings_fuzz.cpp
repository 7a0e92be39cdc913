// The settings reader over any file: the input is written as the INI file and
// read the way the program reads it at start. Every value it gives is text
// that the windows can show, and the checks made on it later must not fail.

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

// A hash text whose iteration count would make one check take seconds is
// left out: its parsing is the same as for a small count.
bool QuickToVerify(const std::string& hash) {
  const std::size_t a = hash.find('$');
  if (a == std::string::npos) return true;
  const std::size_t b = hash.find('$', a + 1);
  const std::string count = hash.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  return count.size() < 3 || count.find_first_not_of("0123456789") != std::string::npos;
}

std::filesystem::path FilePath() {
  // A new name for each input: the reader may keep what it read of a path.
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() /
             ("km52t-settings-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  static unsigned long long count = 0;
  return folder / ("km52t-" + std::to_string(++count) + ".ini");
}

}  // namespace

void Run(Input& in) {
  const auto path = FilePath();
  {
    std::ofstream file(path, std::ios::binary);
    const auto text = in.rest();
    file.write(reinterpret_cast<const char*>(text.data()),
               static_cast<std::streamsize>(text.size()));
  }
  const Settings s = Settings::load(path.string());
  std::filesystem::remove(path);

  for (const std::string* text : {&s.operatorUser, &s.operatorPasswordHash,
                                  &s.operationPasswordHash, &s.makerName, &s.makerWeb})
    FUZZ_EXPECT(ValidUtf8(*text));
  for (const std::string& port : s.portPaths) FUZZ_EXPECT(ValidUtf8(port));

  const bool openable = s.makerWebIsOpenable();
  if (openable) FUZZ_EXPECT(s.makerWeb.find(':') != std::string::npos);
  // A hash text of another form matches no password.
  for (const std::string* hash : {&s.operatorPasswordHash, &s.operationPasswordHash}) {
    if (!QuickToVerify(*hash)) continue;
    const bool matches = VerifyPassword("Gorbyxtine", *hash);
    if (hash->rfind("pbkdf2-sha256$", 0) != 0) FUZZ_EXPECT(!matches);
  }
}

}  // namespace km52t::fuzz
