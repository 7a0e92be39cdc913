#pragma once
// A folder of the test's own in the temporary folder, named as mkdtemp names
// one but recorded before it is made, so that an ending signal never leaves
// it; it goes at the end with all it holds.

#include <string>
#include <vector>

namespace km52t::test {

class PlantedFolder {
 public:
  // Its name starts with prefix, then six random letters.
  explicit PlantedFolder(const std::string& prefix);
  ~PlantedFolder();
  PlantedFolder(const PlantedFolder&) = delete;
  PlantedFolder& operator=(const PlantedFolder&) = delete;

  // Empty when it could not be made; error() then says why.
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // The path of a file the test is about to make in it, which an ending
  // signal removes before the folder.
  std::string file(const std::string& name);

 private:
  std::string path_;
  std::string error_;
  int mark_ = -1;
  std::vector<int> fileMarks_;
};

}  // namespace km52t::test
