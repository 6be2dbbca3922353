// An output that replaces its name only when complete: the bytes go to a
// temporary file in the same folder, renamed over the name by commit().
// Dropped without commit, the temporary file is removed and the name keeps
// whatever it had before.
#pragma once

#include <string>

#include "frame/file.h"

namespace bale {

class ReplacementFile {
 public:
  // Fails before anything is created when the name is a folder, a file the
  // user may not write, lies in a folder that is missing, or names `keep`
  // (75), the file being read, also through a link.
  static Result<ReplacementFile> create(const std::string& path, const File* keep = nullptr);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ~ReplacementFile();

  File& file() { return file_; }
  const std::string& path() const { return path_; }

  // Closes the temporary file and renames it over the name.
  Status commit();

 private:
  ReplacementFile(File file, std::string path, std::string temporaryPath);

  File file_;
  std::string path_;
  std::string temporaryPath_;
};

}  // namespace bale
