// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the test; the current directory is put back too.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/folder.h"

namespace bale::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Names of everything in the folder (or a sub-folder), sorted.
  std::vector<std::string> list(const std::string& relative = ".") const;
  // The folder (or a sub-folder) held open, as a run holds the one it works in.
  Folder open(const std::string& relative = ".") const;

 private:
  std::filesystem::path path_;
  std::filesystem::path startingFolder_;
};

// Bytes of a given length that differ from member to member.
std::string patternBytes(std::size_t length, unsigned seed);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace bale::testing
