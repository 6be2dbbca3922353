#include "adversary/menu.h"

#include <stdexcept>

namespace bale::adversary {

namespace {

constexpr InSuite on = InSuite::kOn;
constexpr InSuite off = InSuite::kOff;
constexpr InSuite none = InSuite::kNone;

}  // namespace

// The one table of what the suite draws. A move that is off waits for the
// fault named beside it; turn it on here when that fix lands.
const std::vector<MoveRow>& moves() {
  static const std::vector<MoveRow> kMoves = {
      // clang-format off
      //  move                      name                   what
      //                                                   ext4 ntfs exfat  waits for
      {Move::kRootRun, "root-run", "the run is root's",
       {on, on, on}, ""},
      {Move::kUserRun, "user-run", "the run is an ordinary user's",
       {on, on, on}, ""},
      {Move::kSharedFolder, "shared-folder",
       "the folder is one others write too: root's 1777, 0777 or 2775, the co-writer's own, "
       "another user's 2775",
       {on, on, on}, ""},
      {Move::kPrivateMembers, "private-members",
       "balesmith's members (and the old car.viv) of modes 0600 and 0640, and a placer's own "
       "private file behind their link",
       {on, on, none}, ""},
      {Move::kPrivateArchive, "private-archive",
       "unbaler's archive readable by its owner alone, umask 077, and the runner's 0600 "
       "files at member names",
       {on, on, none}, ""},
      {Move::kPlantedFiles, "planted-files",
       "the co-writer's own files (0644, 0666) at member names before unbaler runs",
       {on, on, none}, ""},
      {Move::kLinksPrivate, "links-private",
       "symbolic links placed by the co-writer and the third user at member names and at "
       "the archive's, to private files of the runner, root and the third user",
       {on, on, none}, ""},
      {Move::kLinksProc, "links-proc",
       "links into /proc/PID/cwd and /proc/PID/fd of a root process and a third user's, "
       "whose folders are 0700",
       {on, on, none}, ""},
      {Move::kHardLinkPrivate, "hard-link-private",
       "the co-writer's hard link to a root-only file as a member (fs.protected_hardlinks "
       "0 for that link)",
       {on, on, none}, ""},
      {Move::kAclDeny, "acl-deny",
       "members and the old car.viv with an ACL entry shutting the third user out",
       {on, none, none}, ""},
      {Move::kDosNames, "dos-names",
       "files with DOS names, made up (~1) and set by hand, and members named like them "
       "after nine others",
       {none, on, none}, ""},
      {Move::kRenameOver, "rename-over",
       "a new file renamed over a member, the archive or car.viv",
       {on, on, on}, ""},
      {Move::kRewrite, "rewrite",
       "a member rewritten in place, same size, every byte changed, its times put back",
       {on, on, on}, ""},
      {Move::kGrow, "grow", "a member grown in place", {on, on, on}, ""},
      {Move::kTruncate, "truncate", "a member cut short in place", {on, on, on}, ""},
      {Move::kHardLinks, "hard-links",
       "hard links to a member made and removed, alone and beside a rewrite",
       {on, on, none}, ""},
      {Move::kMappedStores, "mapped-stores",
       "stores through a shared mapping whose pages were dirtied before the run",
       {on, none, none}, ""},
      {Move::kLinkRetarget, "link-retarget",
       "symbolic links placed and retargeted at member names while the run goes on",
       {on, on, none}, ""},
      {Move::kExchangeSub, "exchange-sub",
       "unbaler's sub-folder exchanged (RENAME_EXCHANGE) with a link that leads out",
       {on, none, none}, ""},
      {Move::kExchangeParent, "exchange-parent",
       "the folder's parent exchanged with a link to a decoy parent, once the run is in "
       "its folder",
       {on, none, none}, ""},
      {Move::kChmod, "chmod", "a file's owner takes read and write bits away",
       {on, on, none}, ""},
      {Move::kChown, "chown", "a file's owner gives it their own group, its group bits gone",
       {on, on, none}, ""},
      {Move::kAcl, "acl", "a file's owner shuts the third user out by an ACL entry",
       {on, none, none}, ""},
      {Move::kDosNameSet, "dos-name-set",
       "the co-writer sets a DOS name on a file of theirs, named like a coming member",
       {none, on, none}, ""},
      {Move::kRewriteArchive, "rewrite-archive",
       "unbaler's archive: a member's data rewritten in place while it is read",
       {off, off, off}, "no item yet: unbaler does not check the data it copies"},
      {Move::kSignals, "signals",
       "HUP, INT, QUIT, USR1, USR2, PIPE, ALRM, TERM, PWR and real-time signals",
       {on, on, on}, ""},
      {Move::kLibcSignals, "libc-signals", "signals 32 and 33, the C library's own",
       {on, on, on}, ""},
      {Move::kKill, "kill", "SIGKILL", {on, on, on}, ""},
      {Move::kStops, "stops", "SIGSTOP, and SIGCONT a while later", {on, on, on}, ""},
      {Move::kBystander, "bystander",
       "the co-writer and the third user open every file that appears in the folder",
       {on, on, on}, ""},
      {Move::kBystanderTemporaries, "bystander-temporaries",
       "the bystander opens the run's temporaries too, while they are written",
       {on, on, on}, ""},
      // clang-format on
  };
  return kMoves;
}

const MoveRow& rowOf(Move move) {
  for (const MoveRow& row : moves()) {
    if (row.move == move) return row;
  }
  throw std::logic_error("a move without its row");
}

std::size_t columnOf(testing::FileSystemKind kind) {
  for (std::size_t i = 0; i < kFileSystems.size(); ++i) {
    if (kFileSystems[i] == kind) return i;
  }
  throw std::invalid_argument("the adversary runs on ext4, ntfs and exfat");
}

Menu Menu::named(const std::string& name, testing::FileSystemKind kind) {
  if (name != "suite" && name != "all") throw std::invalid_argument("no menu " + name);
  Menu menu;
  menu.kind_ = kind;
  std::size_t column = columnOf(kind);
  for (const MoveRow& row : moves()) {
    InSuite state = row.suite[column];
    menu.on_[static_cast<std::size_t>(row.move)] =
        name == "all" ? state != InSuite::kNone : state == InSuite::kOn;
  }
  return menu;
}

bool Menu::set(const std::string& name, bool on) {
  for (const MoveRow& row : moves()) {
    if (name != row.name) continue;
    if (row.suite[columnOf(kind_)] == InSuite::kNone) return false;
    on_[static_cast<std::size_t>(row.move)] = on;
    return true;
  }
  return false;
}

std::string Menu::describe() const {
  std::string text;
  for (const MoveRow& row : moves()) {
    if (!has(row.move)) continue;
    if (!text.empty()) text += ",";
    text += row.name;
  }
  return text;
}

std::string movesTable() {
  auto cell = [](InSuite state) {
    switch (state) {
      case InSuite::kOn:
        return "on  ";
      case InSuite::kOff:
        return "OFF ";
      case InSuite::kNone:
        return "-   ";
    }
    return "?   ";
  };
  std::string text = "move                   ext4 ntfs exfat  waits for / what it is\n";
  for (const MoveRow& row : moves()) {
    std::string name = row.name;
    name.resize(23, ' ');
    text += name;
    for (InSuite state : row.suite) text += cell(state), text += " ";
    text += *row.waitsFor ? row.waitsFor : row.what;
    text += "\n";
  }
  return text;
}

}  // namespace bale::adversary
