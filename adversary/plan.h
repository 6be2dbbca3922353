// One round, drawn from its seed alone: who runs which program in which
// folder, what the folder holds, and what the co-writer, the third user and
// the signals do while the run goes on, each on a trigger. Only the race
// itself is left to the machine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adversary/menu.h"
#include "testing/linux/mounted_file_system.h"

namespace bale::adversary {

enum class Who : std::uint8_t { kRoot, kRunner, kCowriter, kThird };
inline constexpr int kPeople = 4;
// A set of people, one bit each.
using People = std::uint8_t;
constexpr People bit(Who who) {
  return static_cast<People>(1u << static_cast<unsigned>(who));
}
inline constexpr People kEveryone = 0x0F;
const char* nameOf(Who who);

enum class Program { kUnbaler, kBalesmith };

// Whose the target folder is and who else may write it.
enum class FolderKind {
  kRunnersOwn,     // the runner's, 0755
  kRunnersShared,  // the runner's, 2775 for the share group
  kRoot1777,
  kRoot0777,
  kCowritersOwn,  // the co-writer's, 0755; the run is root's
  kUsers2775,     // the ordinary user's, 2775 for the share group; the run is root's
};

// Where a link leads, outside the target folder.
enum class Place {
  kPublic,           // root's 0644 file anyone may read
  kRunnersKey,       // the ordinary user's 0600 file in their 0700 folder
  kRootsKey,         // root's 0600 file
  kThirdsKey,        // the third user's 0600 file in their 0700 folder
  kCowritersOwn,     // the co-writer's own 0600 file
  kProcRootCwd,      // /proc/PID/cwd/notes.txt of a root process in a 0700 folder
  kProcRootFd,       // /proc/PID/fd/N of that process, open on root's key
  kProcThirdCwd,     // the same of a third user's process
  kRootsArchive,     // root's 0600 archive
  kProcRootArchive,  // root's 0600 archive behind /proc/PID/cwd
  kOutside,          // a folder the runner may write, outside the target
};

// One thing the target folder holds before the run.
struct Entry {
  enum class Kind { kFile, kSymlink, kHardLink, kFolder };
  Kind kind = Kind::kFile;
  std::string name;        // beneath the target folder: "car.fce", "sub/x.tga"
  Who owner = Who::kRoot;  // a file's or folder's owner; a link's placer
  mode_t mode = 0644;
  std::string bytes;              // a file's
  Place target = Place::kPublic;  // a link's
  bool aclDeniesThird = false;
  std::string dosName;  // set on NTFS, where not empty
  bool mapped = false;  // the writer holds it mapped, its pages dirty
};

enum class OpKind {
  kRenameOver,
  kRewrite,
  kGrow,
  kTruncate,
  kLinkToggle,
  kRewriteLinked,  // a rewrite and a hard link made or removed at once
  kMappedStore,
  kLinkPlace,
  kExchangeSub,
  kExchangeParent,
  kChmod,
  kChown,
  kAcl,
  kDosName,
  kRewriteArchive,
};
const char* nameOf(OpKind kind);

// When a move is made: a while after the start, after the count-th file
// event of a kind on a name, or once the run holds its folder as its
// current one; then after a delay.
struct Trigger {
  enum class Kind { kDelay, kEvent, kEntered };
  Kind kind = Kind::kDelay;
  std::uint32_t mask = 0;  // inotify's IN_*
  std::string name;        // empty: any name; ".bale-": any temporary
  int count = 1;
  int delayMicroseconds = 0;
};

struct Op {
  OpKind kind = OpKind::kRenameOver;
  Who actor = Who::kCowriter;
  Trigger trigger;
  std::string name;
  std::string bytes;       // what a renamed-over file holds, what grows a file
  std::uint64_t seed = 0;  // the pattern a rewrite puts in
  Place target = Place::kPublic;
  bool backHalfFirst = false;
  bool restoreTimes = true;
  std::uint32_t fraction = 0;  // in thousandths: a truncation's length
  std::uint64_t offset = 0;    // a rewrite of the archive: where, and how much
  std::uint64_t length = 0;
  std::string shortName;
  int repeats = 1;
};

struct SignalStep {
  Trigger trigger;
  int signal = 0;
  int stopMilliseconds = 0;  // SIGSTOP: how long until SIGCONT
};

struct Plan {
  std::uint64_t seed = 0;
  testing::FileSystemKind fileSystem = testing::FileSystemKind::kExt4;
  Program program = Program::kBalesmith;
  Who runner = Who::kRoot;
  FolderKind folder = FolderKind::kRunnersOwn;
  mode_t umask = 022;
  std::vector<Entry> entries;  // in the order they are made
  // unbaler: the name the run is given, and what the archive holds, there
  // or where its link leads.
  std::string archiveName;
  std::string archive;
  bool subExchange = false;     // a sub-folder and a link that leads out
  bool parentExchange = false;  // a decoy parent beside the folder's own
  bool bystanders = false;
  bool bystanderTemporaries = false;
  std::vector<Op> ops;
  std::vector<SignalStep> signals;
};

Plan drawPlan(std::uint64_t seed, const Menu& menu, testing::FileSystemKind kind);

// Several lines: everything the round does, as a replay would.
std::string describe(const Plan& plan);

// The folder's owner, group and mode.
Who folderOwner(const Plan& plan);
mode_t folderMode(FolderKind kind);
bool folderShared(FolderKind kind);  // the share group or everyone may write it

}  // namespace bale::adversary
