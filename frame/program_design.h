// What a program stores about itself for the frame: its name, and the
// open-file dialog's filter list and flag word.
#pragma once

#include <cstdint>
#include <string>

namespace bale {

// Open-file dialog option bits, as each program writes them before the pick.
// They are the bits the Windows dialog takes as they stand; elsewhere they
// are read through DialogOptions.
namespace dialog_flags {
constexpr std::uint32_t kReadOnly = 0x1;
constexpr std::uint32_t kHideReadOnly = 0x4;
constexpr std::uint32_t kNoChangeDir = 0x8;
constexpr std::uint32_t kPathMustExist = 0x800;
constexpr std::uint32_t kFileMustExist = 0x1000;
constexpr std::uint32_t kExplorer = 0x80000;
constexpr std::uint32_t kLongNames = 0x200000;
}  // namespace dialog_flags

// The flag word's meaning, where a host or the frame acts on it.
struct DialogOptions {
  bool noChangeDir = false;    // the chosen file's folder is not made current
  bool fileMustExist = false;  // only an existing file may be chosen

  static DialogOptions of(std::uint32_t flagWord) {
    return {.noChangeDir = (flagWord & dialog_flags::kNoChangeDir) != 0,
            .fileMustExist = (flagWord & dialog_flags::kFileMustExist) != 0};
  }
};

// What a program stores about itself: its name (also the source of its
// failures), the dialog's filter list and the flag word written before the pick.
struct ProgramDesign {
  std::string name;
  std::string filterList;
  std::uint32_t flagWord = 0;
};

}  // namespace bale
