#include "frame/given_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "frame/current_folder.h"
#include "frame/file.h"
#include "frame/platform.h"

namespace bale {

Result<std::string> pickGivenPath(const std::string& path, std::uint32_t flagWord) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failureFromErrno(errno, path);
  std::error_code error;
  std::string chosen = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error) return failureFromErrno(error.value(), path);
  if (S_ISDIR(info.st_mode) && (chosen.empty() || chosen.back() != '/')) chosen += '/';
  if (!(flagWord & dialog_flags::kNoChangeDir)) BALE_RETURN_IF_FAILED(enterFolderOf(chosen));
  return chosen;
}

}  // namespace bale
