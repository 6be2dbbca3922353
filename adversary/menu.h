// What the adversary may draw: the set-ups a round's folder may hold before
// the run and the moves made while it goes on, and, for each file system,
// whether the suite's rounds draw it. A move whose fault is still open is
// off in the suite, with the fault it waits for named beside it: turn it on
// (in kMoves) as that fix lands.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "testing/linux/mounted_file_system.h"

namespace bale::adversary {

enum class Move {
  // Who runs, and where.
  kRootRun,
  kUserRun,
  kSharedFolder,
  // What the folder holds before the run.
  kPrivateMembers,
  kPrivateArchive,
  kPlantedFiles,
  kLinksPrivate,
  kLinksProc,
  kHardLinkPrivate,
  kAclDeny,
  kDosNames,
  // What is done while the run goes on.
  kRenameOver,
  kRewrite,
  kGrow,
  kTruncate,
  kHardLinks,
  kMappedStores,
  kLinkRetarget,
  kExchangeSub,
  kExchangeParent,
  kChmod,
  kChown,
  kAcl,
  kDosNameSet,
  kRewriteArchive,
  kSignals,
  kLibcSignals,
  kKill,
  kStops,
  kBystander,
  kBystanderTemporaries,
};

// The file systems a round runs on, in the order of the suite's columns.
inline constexpr std::array<testing::FileSystemKind, 3> kFileSystems = {
    testing::FileSystemKind::kExt4, testing::FileSystemKind::kNtfs,
    testing::FileSystemKind::kExfat};

enum class InSuite {
  kOn,
  kOff,   // its fault is still open: waitsFor names it
  kNone,  // the file system has no such thing (no links on exFAT, say)
};

struct MoveRow {
  Move move;
  const char* name;  // as --enable and --disable take it
  const char* what;
  std::array<InSuite, 3> suite;  // ext4, ntfs, exfat
  const char* waitsFor;          // the fault that keeps it off, where it is off
};

const std::vector<MoveRow>& moves();
const MoveRow& rowOf(Move move);

// Which moves a run of the adversary draws, on one file system.
class Menu {
 public:
  // "suite": the moves on in the suite for `kind`; "all": every move the
  // file system has.
  static Menu named(const std::string& name, testing::FileSystemKind kind);

  bool has(Move move) const { return on_[static_cast<std::size_t>(move)]; }
  // Names a move of kMoves; false for a name it does not know, or a move
  // the file system has not.
  bool set(const std::string& name, bool on);
  std::string describe() const;

 private:
  testing::FileSystemKind kind_ = testing::FileSystemKind::kExt4;
  std::array<bool, 64> on_{};
};

// The table as --list-moves prints it.
std::string movesTable();

std::size_t columnOf(testing::FileSystemKind kind);

}  // namespace bale::adversary
