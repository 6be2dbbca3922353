// The platform operations a run calls. The run ends by returning its Status
// to main, which reports a failure through the same platform.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace bale {

// Open-file dialog option bits, as each program writes them before the pick.
namespace dialog_flags {
constexpr std::uint32_t kReadOnly = 0x1;
constexpr std::uint32_t kHideReadOnly = 0x4;
constexpr std::uint32_t kNoChangeDir = 0x8;
constexpr std::uint32_t kPathMustExist = 0x800;
constexpr std::uint32_t kFileMustExist = 0x1000;
constexpr std::uint32_t kExplorer = 0x80000;
constexpr std::uint32_t kLongNames = 0x200000;
}  // namespace dialog_flags

// What a program stores about itself: its name (also the source of its
// failures), the dialog's filter list and the flag word written before the pick.
struct ProgramDesign {
  std::string name;
  std::string filterList;
  std::uint32_t flagWord = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The chosen file's full path, or empty when the user chose nothing. The
  // current directory is left to pickSource, which enters the folder it
  // holds open, so that the two cannot differ.
  virtual Result<std::string> pickFile(std::uint32_t flagWord) = 0;

  // Lets pending window events be delivered once.
  virtual void pumpEvents() = 0;

  // A modal box with a critical icon and one OK button, showing `text`
  // under `title`. `subject`, the file concerned, is for a terminal's line;
  // a box shows the text alone.
  virtual void errorBox(const std::string& text, const std::string& title,
                        const std::string& subject) = 0;

  // The report of the failure that ended a run.
  virtual void reportFailure(const Failure& failure) = 0;

  // A remark for a user at a terminal; a desktop run shows nothing.
  virtual void note(const std::string& text) = 0;
};

}  // namespace bale
