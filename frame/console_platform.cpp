#include "frame/console_platform.h"

#include <sys/stat.h>
#include <cerrno>

#include <filesystem>
#include <iostream>

#include "frame/current_folder.h"
#include "frame/file.h"

namespace bale {

ConsolePlatform::ConsolePlatform(std::string command, std::string path)
    : command_(std::move(command)), path_(std::move(path)) {}

Result<std::string> ConsolePlatform::pickFile(std::uint32_t flagWord) {
  if (path_.empty())
    return makeFailure(kBadFileName, path_);
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0)
    return failureFromErrno(errno, path_);
  std::error_code error;
  std::string chosen = std::filesystem::absolute(path_, error).lexically_normal().string();
  if (error)
    return failureFromErrno(error.value(), path_);
  if (S_ISDIR(info.st_mode) && (chosen.empty() || chosen.back() != '/'))
    chosen += '/';
  if (!(flagWord & dialog_flags::kNoChangeDir))
    BALE_RETURN_IF_FAILED(enterFolderOf(chosen));
  return chosen;
}

void ConsolePlatform::errorBox(const std::string& text, const std::string& title) {
  std::cerr << title << ": " << text << std::endl;
}

void ConsolePlatform::reportFailure(const Failure& failure) {
  std::cerr << command_ << ": " << failureReport(failure) << std::endl;
}

void ConsolePlatform::note(const std::string& text) {
  std::cerr << command_ << ": " << text << std::endl;
}

}  // namespace bale
