/*
 * Enters the folder part of a path; a bare name such as "CAR.VIV" has none and leaves the current
 * directory alone.
 */
#include "frame/current_folder.h"

#include <filesystem>
#include <system_error>

#include "frame/file.h"

namespace bale {

Status enterFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) return failureFromErrno(error.value(), folder.string());
  return {};
}

}  // namespace bale
