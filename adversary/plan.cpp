/*
 * Draws one test scenario from a seed, a menu of allowed moves and a file system kind, and prints
 * such a scenario as text. drawPlan runs a Drawing once: it settles the program, the runner and
 * the folder, then fills the folder, then adds operations and signals. Each step reads what
 * earlier ones left in plan_ and memberNames_, so their order matters. The draws come from one
 * Random built from the seed, so a draw added, dropped or moved shifts those after it, and an old
 * seed then gives another plan. The plan only describes what is to happen; describe turns it into
 * lines to read.
 */
#include "adversary/plan.h"

#include <sys/inotify.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "adversary/random.h"
#include "testing/test_archive.h"

namespace bale::adversary {

const char* nameOf(Who who) {
  // Indexed by the enumerator's number, so the strings must stay in the order of Who; a new
  // enumerator needs its string at the same position.
  static const char* const kNames[] = {"root", "runner", "co-writer", "third user"};
  return kNames[static_cast<int>(who)];
}

const char* nameOf(OpKind kind) {
  // Indexed by the enumerator's number like the names above: an OpKind put in the middle needs its
  // string in the middle too, or later kinds print under the wrong name.
  static const char* const kNames[] = {"rename over",
                                       "rewrite",
                                       "grow",
                                       "truncate",
                                       "hard link toggled",
                                       "rewrite and link toggled",
                                       "mapped store",
                                       "link placed",
                                       "sub-folder exchanged",
                                       "parent exchanged",
                                       "chmod",
                                       "chown",
                                       "acl",
                                       "DOS name set",
                                       "archive rewritten"};
  return kNames[static_cast<int>(kind)];
}

// The leading 2 is the set-group-id bit, which makes new files take the folder's group; the
// leading 1 is the sticky bit, which lets only the owner of a file or of the folder, or root,
// rename or remove it. The switch has no default, so that a compiler can warn of an enumerator
// left out.
mode_t folderMode(FolderKind kind) {
  switch (kind) {
    case FolderKind::kRunnersOwn:
    case FolderKind::kCowritersOwn:
      return 0755;
    case FolderKind::kRunnersShared:
    case FolderKind::kUsers2775:
      return 02775;
    case FolderKind::kRoot1777:
      return 01777;
    case FolderKind::kRoot0777:
      return 0777;
  }
  return 0755;
}

// The co-writer's own folder counts as shared too, although its 0755 mode lets only its owner and
// root make names in it.
bool folderShared(FolderKind kind) {
  return kind != FolderKind::kRunnersOwn;
}

// The first two kinds follow plan.runner, so they may be root's. kUsers2775 belongs to the
// ordinary user whoever runs; drawWho offers it for root's runs only, so there the owner and the
// runner differ.
Who folderOwner(const Plan& plan) {
  switch (plan.folder) {
    case FolderKind::kRunnersOwn:
    case FolderKind::kRunnersShared:
      return plan.runner;
    case FolderKind::kRoot1777:
    case FolderKind::kRoot0777:
      return Who::kRoot;
    case FolderKind::kCowritersOwn:
      return Who::kCowriter;
    case FolderKind::kUsers2775:
      return Who::kRunner;
  }
  return plan.runner;
}

namespace {

// Who may make and rename names in the folder.
bool mayWrite(const Plan& plan, Who who) {
  // Root and the owner pass before the kind is looked at. Of the others, the co-writer gets into a
  // 2775 folder through the group while the third user does not, and both get into root's 1777 and
  // 0777. The sticky bit is not weighed here: a caller that needs to rename someone else's name
  // must rule out 1777 itself.
  if (who == Who::kRoot || who == folderOwner(plan)) return true;
  switch (plan.folder) {
    case FolderKind::kRunnersShared:
    case FolderKind::kUsers2775:
      return who == Who::kRunner || who == Who::kCowriter;
    case FolderKind::kRoot1777:
    case FolderKind::kRoot0777:
      return true;
    default:
      return false;
  }
}

// Member sizes: mostly small, some of a few MiB, so that a copy lasts long
// enough to be caught in the middle.
std::size_t drawSize(Random& random) {
  // Out of 100 draws, 4 give an empty member, 8 give 1 to 64 bytes, 23 give 65 to 4096, 25 stay
  // under 64 KiB, 28 under 512 KiB, and 12 reach from 512 KiB to one byte short of 2 MiB. The
  // callers cut the result down to what is left of their budget.
  int kind = random.below(100);
  if (kind < 4) return 0;
  if (kind < 12) return 1 + random.below(64);
  if (kind < 35) return 65 + random.below(4032);
  constexpr std::size_t kKiB = 1024;
  if (kind < 60) return (4 * kKiB) + random.below(60 * kKiB);
  if (kind < 88) return (64 * kKiB) + random.below(448 * kKiB);
  return (512 * kKiB) + random.below(1536 * kKiB);
}

// Names of balesmith's catalogue, enough of them for a round, in its order,
// which is the order the members are packed in.
const std::vector<std::string>& catalogueNames() {
  // The order carries meaning for copyTrigger, which looks here for the member packed before a
  // given one. There must also be at least 12 names, the most that drawBalesmithFolder keeps.
  static const std::vector<std::string> kNames = {
      "carp.txt", "carp1.txt",  "fedata.eng", "car.fce",     "car00.tga", "car100.tga",
      "dash.fce", "dash00.tga", "careng.bnk", "ocareng.bnk", "cop.fce",   "germ.tga",
      "uk.tga",   "fedata.fre", "fedata.ger", "fedata.jap"};
  return kNames;
}

// Builds a single plan and is then spent, since draw() moves plan_ out. It keeps a reference to
// the menu, which must outlive it.
class Drawing {
 public:
  Drawing(std::uint64_t seed, const Menu& menu, testing::FileSystemKind kind)
      : random_(seed), menu_(menu) {
    plan_.seed = seed;
    plan_.fileSystem = kind;
    traits_ = &testing::traitsOf(kind);
  }

  // The folder has to be filled before drawOps, which picks its targets among the entries, and
  // before drawSignals, whose triggers pick from memberNames_ and need at least one name there.
  Plan draw() {
    drawWho();
    if (plan_.program == Program::kBalesmith) {
      drawBalesmithFolder();
    } else {
      drawUnbalerFolder();
    }
    drawOps();
    drawSignals();
    plan_.bystanders = menu_.has(Move::kBystander);
    plan_.bystanderTemporaries = plan_.bystanders && menu_.has(Move::kBystanderTemporaries);
    // A member is not moved by a plain return, so without std::move the plan would be copied with
    // all its file contents.
    return std::move(plan_);
  }

 private:
  bool has(Move move) const { return menu_.has(move); }
  // NTFS is mounted with its permissions, and keeps links; exFAT keeps neither.
  bool links() const { return plan_.fileSystem != testing::FileSystemKind::kExfat; }
  bool modes() const { return plan_.fileSystem != testing::FileSystemKind::kExfat; }

  // The runner comes first because the list of folders depends on it: the co-writer's own folder
  // and the ordinary user's 2775 are offered only when root runs.
  void drawWho() {
    plan_.program = random_.chance(500) ? Program::kUnbaler : Program::kBalesmith;
    bool root = has(Move::kRootRun);
    bool user = has(Move::kUserRun);
    // A menu that names neither kind of run still gets a runner: root.
    if (!root && !user) root = true;
    // A draw is spent here only when the menu allows both kinds of run; otherwise the one allowed
    // is taken.
    plan_.runner = root && (!user || random_.chance(600)) ? Who::kRoot : Who::kRunner;
    std::vector<FolderKind> kinds = {FolderKind::kRunnersOwn};
    if (has(Move::kSharedFolder)) {
      kinds.insert(kinds.end(),
                   {FolderKind::kRunnersShared, FolderKind::kRoot1777, FolderKind::kRoot0777});
      if (plan_.runner == Who::kRoot) {
        kinds.insert(kinds.end(), {FolderKind::kCowritersOwn, FolderKind::kUsers2775});
      }
      // The shared ones are where the moves are.
      kinds.insert(kinds.end(), kinds.begin() + 1, kinds.end());
    }
    plan_.folder = kinds[random_.below(kinds.size())];
    plan_.umask = random_.chance(850) ? 022 : 002;
  }

  Who drawFileOwner() {
    // The folder's owner is listed first, so the list is never empty. Repeats act as weights: in
    // the runner's 2775 the list is runner, runner, co-writer, so the co-writer gets one file in
    // three.
    std::vector<Who> owners = {folderOwner(plan_)};
    for (Who who : {plan_.runner, Who::kCowriter}) {
      if (mayWrite(plan_, who)) owners.push_back(who);
    }
    return owners[random_.below(owners.size())];
  }

  // A placer of links other than the runner and the folder's owner.
  std::optional<Who> drawPlacer() {
    // A 2775 folder leaves only the co-writer, root's 1777 and 0777 leave both users, and the 0755
    // folders leave nobody, the co-writer's own among them because its owner is ruled out. Keep
    // the condition equal to that of drawPlacerQuietly.
    std::vector<Who> placers;
    for (Who who : {Who::kCowriter, Who::kThird}) {
      if (who != folderOwner(plan_) && who != plan_.runner && mayWrite(plan_, who)) {
        placers.push_back(who);
      }
    }
    if (placers.empty()) return std::nullopt;
    return placers[random_.below(placers.size())];
  }

  // Where a link of `placer`'s may lead: files that they cannot read
  // (which a run must refuse), and their own private file only where the
  // private members are drawn (which a run packs).
  std::vector<Place> linkPlaces(Who placer) const {
    // kPublic is always in the list, so callers can index it with a draw without checking for an
    // empty one.
    std::vector<Place> places = {Place::kPublic};
    Place own = placer == Who::kThird ? Place::kThirdsKey : Place::kCowritersOwn;
    if (has(Move::kLinksPrivate)) {
      places.insert(places.end(), {Place::kRunnersKey, Place::kRootsKey});
      // For the third user this key is their own file, so it is left to the kPrivateMembers case
      // below. For the co-writer it is a file of somebody else's.
      if (placer != Who::kThird) places.push_back(Place::kThirdsKey);
    }
    if (has(Move::kPrivateMembers)) places.push_back(own);
    if (has(Move::kLinksProc)) {
      places.insert(places.end(), {Place::kProcRootCwd, Place::kProcRootFd, Place::kProcThirdCwd});
    }
    return places;
  }

  // Sets neither the kind nor the extras (DOS name, mapping, ACL); callers add those afterwards.
  // Archives are made with size 0 and have their bytes replaced.
  Entry file(const std::string& name, Who owner, mode_t mode, std::size_t size) {
    Entry entry;
    entry.name = name;
    entry.owner = owner;
    entry.mode = mode;
    entry.bytes = random_.bytes(size);
    return entry;
  }

  // Both modes let everyone read. They differ in the group's write bit, 020, which decides in
  // writable() whether the co-writer may change someone else's file in place.
  mode_t publicMode() { return random_.chance(500) ? 0644 : 0664; }

  void drawBalesmithFolder() {
    // A copy, so that the shuffle leaves the catalogue's own order alone; copyTrigger still
    // depends on it.
    std::vector<std::string> names = catalogueNames();
    random_.shuffle(names);
    // At least one name, which drawTrigger needs, and at most 12 of the 16, so the resize only
    // cuts names off and never adds blank ones.
    std::size_t count = 1 + random_.below(random_.chance(800) ? 6 : 12);
    names.resize(count);
    memberNames_ = names;
    // Shared by all the members: 2 MiB where the file system is marked fuse, 4 MiB elsewhere.
    std::size_t budget = traits_->fuse ? (2u << 20) : (4u << 20);
    for (const std::string& name : names) {
      std::optional<Who> placer = drawPlacer();
      int shape = random_.below(100);
      // The shape is tested in turn, so the bands shift when a case does not apply. With a placer,
      // 0 to 24 gives a symbolic link and 25 to 34 may give a hard link. In the co-writer's own
      // folder there is no placer, so the hard link can take all of 0 to 34.
      if (links() && placer && shape < 25) {
        std::vector<Place> places = linkPlaces(*placer);
        Entry link;
        link.kind = Entry::Kind::kSymlink;
        link.name = name;
        link.owner = *placer;
        link.target = places[random_.below(places.size())];
        plan_.entries.push_back(link);
        continue;
      }
      if (links() && has(Move::kHardLinkPrivate) && mayWrite(plan_, Who::kCowriter) && shape < 35) {
        Entry link;
        link.kind = Entry::Kind::kHardLink;
        link.name = name;
        link.owner = Who::kCowriter;
        link.target = Place::kRootsKey;
        plan_.entries.push_back(link);
        continue;
      }
      // Since the size never exceeds the budget, the unsigned subtraction below cannot wrap. With
      // 2 MiB to spend, a first member of 1.5 MiB leaves 512 KiB; a draw of 600 KiB is then cut to
      // 512 KiB and the members after it are empty.
      std::size_t size = std::min(drawSize(random_), budget);
      budget -= size;
      Who owner = drawFileOwner();
      mode_t mode = publicMode();
      if (has(Move::kPrivateMembers) && random_.chance(400)) {
        // Neither mode has the group's write bit, so writable() offers such a member to the
        // co-writer only if the co-writer owns it or the file system keeps no modes.
        mode = random_.chance(500) ? 0600 : 0640;
      }
      Entry member = file(name, owner, mode, size);
      member.aclDeniesThird = has(Move::kAclDeny) && random_.chance(300);
      // An empty file is left out because a mapping of length zero fails. A member marked here is
      // open to mapped stores only: writable() keeps it out of the list for the other changes in
      // place.
      member.mapped = has(Move::kMappedStores) && size > 0 && random_.chance(500);
      plan_.entries.push_back(std::move(member));
    }
    if (random_.chance(600)) {
      // Of members that are there, so that no member of it is lost.
      std::vector<testing::TestMember> old;
      // Names that became links are in this list too, and each may be passed over, so the old
      // archive can hold no members at all.
      for (const std::string& name : names) {
        if (random_.chance(600)) old.push_back({name, random_.bytes(random_.below(3000))});
      }
      Who owner = drawFileOwner();
      mode_t mode = has(Move::kPrivateMembers) && random_.chance(300) ? 0600 : publicMode();
      Entry archive = file("car.viv", owner, mode, 0);
      archive.bytes = testing::archiveBytes(old);
      archive.aclDeniesThird = has(Move::kAclDeny) && random_.chance(400);
      plan_.entries.push_back(std::move(archive));
    }
    // Not a member: its name is not in memberNames_, so writable() passes over it for balesmith.
    plan_.entries.push_back(file("notes.doc", folderOwner(plan_), 0644, 200));
  }

  void drawUnbalerFolder() {
    plan_.archiveName = "car.viv";
    // The draw stands first so that it is spent whether or not the menu asks for the exchange.
    bool sub = random_.chance(500) || has(Move::kExchangeSub);
    if (sub) {
      Entry folder;
      folder.kind = Entry::Kind::kFolder;
      folder.name = "sub";
      folder.owner = folderOwner(plan_);
      // The mask drops the sticky bit and keeps set-group-id: under root's 1777 the sub-folder
      // becomes 0777, under a 2775 folder it stays 2775.
      folder.mode = folderMode(plan_.folder) & 02777;
      plan_.entries.push_back(folder);
    }
    // To exchange "sub" the co-writer has to rename it, and it belongs to the folder's owner. In
    // root's 1777 the sticky bit forbids that, so that kind is excluded although mayWrite allows
    // it.
    plan_.subExchange = sub && has(Move::kExchangeSub) && mayWrite(plan_, Who::kCowriter) &&
                        plan_.folder != FolderKind::kRoot1777 && random_.chance(500);
    // The link stands ready from the start, next to the real sub-folder; drawOps offers
    // kExchangeSub only when this flag is set.
    if (plan_.subExchange) {
      Entry link;
      link.kind = Entry::Kind::kSymlink;
      link.name = "sublink";
      link.owner = Who::kCowriter;
      link.target = Place::kOutside;
      plan_.entries.push_back(link);
    }

    bool dos = plan_.fileSystem == testing::FileSystemKind::kNtfs &&
               (has(Move::kDosNames) || has(Move::kDosNameSet)) && random_.chance(500);
    std::vector<std::string> pool = {"carp.txt", "key.txt", "notes.txt", "car.fce",
                                     "uk.tga",   "a.bin",   "b.bin",     "c.bin"};
    random_.shuffle(pool);
    std::size_t count = 1 + random_.below(dos ? pool.size() : 6);
    std::vector<std::string> names(pool.begin(), pool.begin() + static_cast<long>(count));
    if (sub) {
      for (int i = 0, extra = 1 + random_.below(3); i < extra; ++i) {
        // The extra one in the bound lets a name land at the very end. The archive stores the path
        // with a backslash; memberNames_ gets it with a slash further down.
        names.insert(names.begin() + static_cast<long>(random_.below(names.size() + 1)),
                     "sub\\tex" + std::to_string(i) + ".tga");
      }
    }
    std::string shortName;
    if (dos) {
      // Padding to ten names and adding the short name last puts at least ten members ahead of it
      // in the archive.
      for (int i = 0; names.size() < 10; ++i) names.push_back("m" + std::to_string(i) + ".bin");
      std::vector<std::pair<Move, int>> kinds;
      if (has(Move::kDosNames))
        kinds.insert(kinds.end(), {{Move::kDosNames, 0}, {Move::kDosNames, 1}});
      if (has(Move::kDosNameSet)) kinds.push_back({Move::kDosNameSet, 2});
      // The number picks the same row in both tables below. Rows 0 and 1 are files that carry
      // their DOS name from the start. Row 2 is the co-writer's file, which begins without one and
      // is given it by the operation that drawOps makes from dosNameSet_. The list cannot be
      // empty, because dos needs one of the two moves.
      int which = kinds[random_.below(kinds.size())].second;
      const char* const longNames[] = {"My Savegame.dat", "Notes for the car.txt",
                                       "Notes of the co-writer.txt"};
      const char* const shortNames[] = {"MYSAVE~1.DAT", "SAVEGAME.DAT", "NOTESO~1.TXT"};
      shortName = shortNames[which];
      // A rename over it would take the long name away: the adversary's
      // own doing, not the run's.
      aliases_.insert(shortName);
      Entry saved =
          file(longNames[which], which == 2 ? Who::kCowriter : folderOwner(plan_), 0644, 500);
      if (which < 2) saved.dosName = shortName;
      plan_.entries.push_back(saved);
      names.push_back(shortName);
      if (which == 2) dosNameSet_ = {longNames[which], shortName};
    }

    std::vector<testing::TestMember> members;
    std::size_t budget = traits_->fuse ? (2u << 20) : (4u << 20);
    for (const std::string& name : names) {
      std::size_t size = std::min(drawSize(random_), budget);
      budget -= size;
      members.push_back({name, random_.bytes(size)});
    }
    // Kept in the plan as well as in the entry below: when the archive's name is drawn as a link,
    // the folder holds no copy of these bytes.
    plan_.archive = testing::archiveBytes(members);
    for (const testing::TestMember& member : members) {
      std::string path = member.name;
      // Turns the stored "sub\tex0.tga" into "sub/tex0.tga", the form that entries and operations
      // use.
      std::replace(path.begin(), path.end(), '\\', '/');
      memberNames_.push_back(path);
    }

    bool privateArchive = has(Move::kPrivateArchive) && random_.chance(400);
    // Replaces the umask that drawWho chose, so a private archive is unpacked under 077 or 022 and
    // never under 002.
    if (privateArchive) plan_.umask = random_.chance(700) ? 077 : 022;
    // What is there already under member names: the runner's and the
    // folder owner's own, or the co-writer's, planted.
    for (const std::string& name : memberNames_) {
      // A file under the DOS name is not drawn, because that name belongs, now or later in the
      // run, to the long-named file made above.
      if (name == shortName || !random_.chance(350)) continue;
      if (has(Move::kPlantedFiles) && mayWrite(plan_, Who::kCowriter) &&
          plan_.runner != Who::kCowriter && random_.chance(500)) {
        plan_.entries.push_back(
            file(name, Who::kCowriter, random_.chance(500) ? 0644 : 0666, 1 + random_.below(3000)));
        continue;
      }
      Who owner = random_.chance(500) ? plan_.runner : folderOwner(plan_);
      mode_t mode = privateArchive && random_.chance(500) ? 0600 : publicMode();
      plan_.entries.push_back(file(name, owner, mode, random_.below(5000)));
    }

    std::optional<Who> placer = drawPlacer();
    int shape = random_.below(100);
    std::vector<Place> places;
    if (has(Move::kLinksPrivate)) places.push_back(Place::kRootsArchive);
    if (has(Move::kLinksProc)) places.push_back(Place::kProcRootArchive);
    // Without a placer, without links on the file system or without a place on the menu, the
    // archive becomes a regular file. The check for an empty list also protects the index drawn
    // from it.
    if (links() && placer && !places.empty() && shape < 20) {
      Entry link;
      link.kind = Entry::Kind::kSymlink;
      link.name = plan_.archiveName;
      link.owner = *placer;
      link.target = places[random_.below(places.size())];
      plan_.entries.push_back(link);
    } else {
      // The owner matters later: where modes are kept, drawOps offers kRewriteArchive only if the
      // co-writer owns the archive.
      Who owner = drawFileOwner();
      mode_t mode = privateArchive ? (random_.chance(500) ? 0600 : 0640) : publicMode();
      Entry archive = file(plan_.archiveName, owner, mode, 0);
      archive.bytes = plan_.archive;
      plan_.entries.push_back(std::move(archive));
    }
    plan_.entries.push_back(file("notes.doc", folderOwner(plan_), 0644, 200));
    archiveMembers_ = members;
  }

  // Out of 100 draws, 35 are a plain delay, 7 count from the run's entry into its folder and 58
  // wait for an inotify event. memberNames_ must not be empty, because the event case takes a name
  // from it.
  Trigger drawTrigger() {
    Trigger trigger;
    int kind = random_.below(100);
    if (kind < 35) {
      trigger.kind = Trigger::Kind::kDelay;
      int scale = random_.below(10);
      // In tenths: four delays under 3 ms, four from 3 to just under 30 ms, and two from 30 to
      // just under 200 ms, so short delays are tried far more often than long ones.
      trigger.delayMicroseconds = scale < 4   ? random_.below(3000)
                                  : scale < 8 ? 3000 + random_.below(27000)
                                              : 30000 + random_.below(170000);
      return trigger;
    }
    if (kind < 42) {
      trigger.kind = Trigger::Kind::kEntered;
      trigger.delayMicroseconds = random_.chance(500) ? 0 : random_.below(2000);
      return trigger;
    }
    trigger.kind = Trigger::Kind::kEvent;
    trigger.count = 1 + random_.below(3);
    trigger.delayMicroseconds = random_.chance(500) ? 0 : random_.below(3000);
    const std::string& member = memberNames_[random_.below(memberNames_.size())];
    int event = random_.below(100);
    if (plan_.program == Program::kBalesmith) {
      if (event < 30) {
        trigger.mask = IN_OPEN, trigger.name = member;
      } else if (event < 60) {
        trigger.mask = IN_ACCESS, trigger.name = member;
      } else if (event < 75) {
        // The creation and each later write count as events here, so a count of up to 6 reaches
        // past the moment the temporary appears and into its being written.
        trigger.mask = IN_CREATE | IN_MODIFY, trigger.name = ".bale-";
        trigger.count = 1 + random_.below(6);
      } else {
        trigger.mask = IN_CLOSE_NOWRITE, trigger.name = member;
      }
      return trigger;
    }
    if (event < 20) {
      trigger.mask = IN_OPEN, trigger.name = plan_.archiveName;
    } else if (event < 45) {
      trigger.mask = IN_ACCESS, trigger.name = plan_.archiveName;
      trigger.count = 1 + random_.below(8);
    } else if (event < 70) {
      // Both events are needed to see a name arrive, since a file may be created under it or
      // renamed onto it.
      trigger.mask = IN_CREATE | IN_MOVED_TO, trigger.name = member;
    } else if (event < 85) {
      trigger.mask = IN_CREATE | IN_MODIFY, trigger.name = ".bale-";
      trigger.count = 1 + random_.below(6);
    } else {
      trigger.mask = IN_CLOSE_WRITE, trigger.name = "";
      trigger.count = 1 + random_.below(4);
    }
    return trigger;
  }

  // Names the folder holds at the start that `who` owns, as regular files.
  std::vector<std::string> filesOf(Who who) const {
    std::vector<std::string> names;
    for (const Entry& entry : plan_.entries) {
      if (entry.kind == Entry::Kind::kFile && entry.owner == who) names.push_back(entry.name);
    }
    return names;
  }

  // Files the co-writer may write in place: its own, and those of its
  // group that the group may write.
  std::vector<const Entry*> writable(bool mappedOnly) const {
    // The pointers lead into plan_.entries and hold only until an entry is added. The callers add
    // operations while they use them, never entries.
    std::vector<const Entry*> found;
    bool groupFolder =
        plan_.folder == FolderKind::kRunnersShared || plan_.folder == FolderKind::kUsers2775;
    for (const Entry& entry : plan_.entries) {
      // The unbaler's archive is left out because it has an operation of its own, kRewriteArchive.
      if (entry.kind != Entry::Kind::kFile || entry.name == plan_.archiveName) continue;
      if (plan_.program == Program::kBalesmith &&
          std::find(memberNames_.begin(), memberNames_.end(), entry.name) == memberNames_.end()) {
        continue;
      }
      if (mappedOnly != entry.mapped) continue;
      // The group bit counts in a 2775 folder, where files take the folder's group, or when the
      // owner is the ordinary user or the co-writer. So root's 0664 file is writable in a 2775
      // folder but not in root's 1777.
      bool groupWritable = (entry.mode & 020) != 0 && (groupFolder || entry.owner == Who::kRunner ||
                                                       entry.owner == Who::kCowriter);
      // Where the file system keeps no modes, owner and bits say nothing and every candidate
      // passes.
      if (entry.owner == Who::kCowriter || groupWritable || !modes()) {
        found.push_back(&entry);
      }
    }
    return found;
  }

  // The moment balesmith starts to copy `member`: the copy of the member
  // packed before it just read, or, for the first, the scan just over.
  Trigger copyTrigger(const std::string& member) const {
    // Take carp.txt, car.fce and uk.tga as the regular files present. For car.fce the one before
    // is carp.txt, so the trigger is a read of carp.txt. For carp.txt there is none before, so it
    // is the opening of uk.tga, the last one in the catalogue's order. Links are skipped.
    Trigger trigger;
    trigger.kind = Trigger::Kind::kEvent;
    std::string before;
    std::string last;
    for (const std::string& name : catalogueNames()) {
      bool file = std::any_of(plan_.entries.begin(), plan_.entries.end(), [&](const Entry& e) {
        return e.name == name && e.kind == Entry::Kind::kFile;
      });
      if (!file) continue;
      if (name == member) before = last;
      last = name;
    }
    trigger.mask = before.empty() ? IN_OPEN : IN_ACCESS;
    trigger.name = before.empty() ? last : before;
    return trigger;
  }

  // Chooses the trigger and the seed itself, so whatever the caller put there is lost.
  // drawCopyRace, which needs its own trigger, appends to the plan directly for that reason.
  void addOp(Op op) {
    op.trigger = drawTrigger();
    bool inPlace = op.kind == OpKind::kRewrite || op.kind == OpKind::kRewriteLinked ||
                   op.kind == OpKind::kMappedStore || op.kind == OpKind::kGrow ||
                   op.kind == OpKind::kTruncate;
    if (plan_.program == Program::kBalesmith && inPlace && random_.chance(600)) {
      op.trigger = copyTrigger(op.name);
      op.trigger.delayMicroseconds =
          random_.chance(500) ? 0 : random_.below(op.trigger.mask == IN_OPEN ? 1500 : 300);
    }
    // Before the run holds its folder, an exchanged parent is only the
    // folder the path names.
    if (op.kind == OpKind::kExchangeParent) op.trigger.kind = Trigger::Kind::kEntered;
    op.seed = random_.next();
    plan_.ops.push_back(std::move(op));
  }

  void drawOps() {
    std::vector<Move> kinds;
    // A move is offered only if the menu has it and the folder gives it something to work on. The
    // switch below leans on this: it uses targets and owned files without checking that there are
    // any.
    auto offer = [&](Move move, bool fits) {
      if (has(move) && fits) kinds.push_back(move);
    };
    bool balesmith = plan_.program == Program::kBalesmith;
    bool cowrites = mayWrite(plan_, Who::kCowriter) && plan_.runner != Who::kCowriter;
    offer(Move::kRenameOver, cowrites);
    offer(Move::kRewrite, !writable(false).empty());
    offer(Move::kGrow, !writable(false).empty());
    offer(Move::kTruncate, !writable(false).empty());
    offer(Move::kHardLinks, links() && cowrites && !writable(false).empty());
    offer(Move::kMappedStores, !writable(true).empty());
    // Asks whether a placer exists without spending a draw. Its yes is what allows drawPlacer's
    // result to be used unchecked further down.
    offer(Move::kLinkRetarget, links() && drawPlacerQuietly());
    offer(Move::kExchangeSub, plan_.subExchange);
    offer(Move::kExchangeParent, has(Move::kExchangeParent));
    offer(Move::kChmod, modes() && !filesOf(Who::kCowriter).empty());
    offer(Move::kChown, modes() && !filesOf(Who::kCowriter).empty());
    // The only move tied to a single file system kind, ext4.
    offer(Move::kAcl, has(Move::kAcl) && plan_.fileSystem == testing::FileSystemKind::kExt4 &&
                          !filesOf(Who::kCowriter).empty());
    offer(Move::kDosNameSet, !dosNameSet_.first.empty());
    offer(Move::kRewriteArchive, !balesmith && !archiveMembers_.empty() && archiveIsInFolder() &&
                                     (modes() ? archiveEntry()->owner == Who::kCowriter : true));
    if (!dosNameSet_.first.empty()) {
      // The name is set once, before the member reaches it.
      Op op;
      op.kind = OpKind::kDosName;
      op.name = dosNameSet_.first;
      op.shortName = dosNameSet_.second;
      addOp(op);
    }
    // Has its own conditions, so it runs even when no move was offered. It may also enlarge a
    // member, so it comes before the loop collects its targets.
    if (balesmith) drawCopyRace();
    if (kinds.empty()) return;
    // Up to six tries, not six operations: a try that ends in continue is used up and adds
    // nothing.
    int count = random_.below(7);
    for (int i = 0; i < count; ++i) {
      Move move = kinds[random_.below(kinds.size())];
      Op op;
      op.actor = Who::kCowriter;
      std::vector<const Entry*> targets = writable(move == Move::kMappedStores);
      // Null when nothing is writable. Only the moves offered on condition that writable() found
      // something read it.
      const Entry* target = targets.empty() ? nullptr : targets[random_.below(targets.size())];
      switch (move) {
        case Move::kRenameOver: {
          op.kind = OpKind::kRenameOver;
          std::vector<std::string> names = memberNames_;
          names.push_back(balesmith ? "car.viv" : plan_.archiveName);
          op.name = names[random_.below(names.size())];
          if (aliases_.count(op.name) != 0) continue;
          op.bytes = random_.bytes(std::min<std::size_t>(drawSize(random_), 1u << 20));
          // The archive is replaced by a well-formed one with the same member names. Other names
          // get plain random bytes, car.viv in a balesmith plan included.
          if (!balesmith && op.name == plan_.archiveName) {
            op.bytes = testing::archiveBytes(reshuffled());
          }
          break;
        }
        case Move::kRewrite:
          op.kind = OpKind::kRewrite;
          op.name = target->name;
          op.backHalfFirst = random_.chance(300);
          op.restoreTimes = random_.chance(900);
          break;
        case Move::kGrow:
          op.kind = OpKind::kGrow;
          op.name = target->name;
          op.bytes = random_.bytes(1 + random_.below(70000));
          op.restoreTimes = random_.chance(500);
          break;
        case Move::kTruncate:
          op.kind = OpKind::kTruncate;
          op.name = target->name;
          op.fraction = static_cast<std::uint32_t>(random_.below(1000));
          op.restoreTimes = random_.chance(500);
          break;
        case Move::kHardLinks:
          op.kind = random_.chance(500) ? OpKind::kLinkToggle : OpKind::kRewriteLinked;
          op.name = target->name;
          op.repeats = 1 + random_.below(2);
          break;
        case Move::kMappedStores:
          op.kind = OpKind::kMappedStore;
          op.name = target->name;
          break;
        case Move::kLinkRetarget: {
          op.kind = OpKind::kLinkPlace;
          // The actor changes from the co-writer to the drawn placer before the places are listed,
          // because the list depends on who places the link.
          op.actor = *drawPlacer();
          std::vector<Place> places = linkPlaces(op.actor);
          op.target = places[random_.below(places.size())];
          if (balesmith) {
            // A name of the catalogue, there already or not.
            std::vector<std::string> names = catalogueNames();
            op.name = random_.chance(600) ? memberNames_[random_.below(memberNames_.size())]
                                          : names[random_.below(names.size())];
          } else {
            op.name = memberNames_[random_.below(memberNames_.size())];
          }
          if (aliases_.count(op.name) != 0) continue;
          op.repeats = 1 + random_.below(2);
          break;
        }
        case Move::kExchangeSub:
          op.kind = OpKind::kExchangeSub;
          op.repeats = 1 + random_.below(4);
          break;
        case Move::kExchangeParent:
          op.kind = OpKind::kExchangeParent;
          op.repeats = 1 + random_.below(3);
          // Set once such an operation is certain to be added, as no step after this one gives it
          // up.
          plan_.parentExchange = true;
          break;
        case Move::kChmod:
        case Move::kChown:
        case Move::kAcl: {
          // The owner of a file may change its mode or ACL, so the choice is limited to files the
          // co-writer owns.
          std::vector<std::string> own = filesOf(Who::kCowriter);
          op.kind = move == Move::kChmod   ? OpKind::kChmod
                    : move == Move::kChown ? OpKind::kChown
                                           : OpKind::kAcl;
          op.name = own[random_.below(own.size())];
          break;
        }
        case Move::kRewriteArchive: {
          op.kind = OpKind::kRewriteArchive;
          op.name = plan_.archiveName;
          // The data of one member, or a part of them.
          std::uint64_t offset = 16;
          for (const testing::TestMember& member : archiveMembers_) {
            offset += member.name.size() + 9;
          }
          std::size_t pick = random_.below(archiveMembers_.size());
          for (std::size_t m = 0; m < pick; ++m) offset += archiveMembers_[m].data.size();
          std::uint64_t size = archiveMembers_[pick].data.size();
          if (size == 0) continue;
          op.offset = offset + random_.below(size);
          // Keeps the range inside the one member. With data from 145 to 194 and an offset of 165,
          // the length is 1 to 30.
          op.length = 1 + random_.below(offset + size - op.offset);
          op.restoreTimes = random_.chance(800);
          break;
        }
        default:
          // A drawn kDosNameSet ends here and uses up its try; its one operation was added before
          // the loop.
          continue;
      }
      addOp(std::move(op));
    }
  }

  // A save in place while balesmith copies the member: the largest one the
  // co-writer may write, from the moment its copy starts.
  void drawCopyRace() {
    std::vector<OpKind> kinds;
    if (has(Move::kRewrite)) kinds.push_back(OpKind::kRewrite);
    if (has(Move::kHardLinks) && links()) kinds.push_back(OpKind::kRewriteLinked);
    if (has(Move::kMappedStores) && !writable(true).empty()) kinds.push_back(OpKind::kMappedStore);
    if (kinds.empty() || !random_.chance(600)) return;
    Op op;
    op.kind = kinds[random_.below(kinds.size())];
    std::vector<const Entry*> targets = writable(op.kind == OpKind::kMappedStore);
    // kRewrite and the linked rewrite join the list without a look at the targets, so there may be
    // none for them.
    if (targets.empty()) return;
    const Entry* largest = targets.front();
    for (const Entry* entry : targets) {
      if (entry->bytes.size() > largest->bytes.size()) largest = entry;
    }
    // Large enough that its copy lasts a while.
    for (Entry& entry : plan_.entries) {
      if (&entry == largest && entry.bytes.size() < (1u << 20)) {
        entry.bytes = random_.bytes((1u << 20) + random_.below(2u << 20));
      }
    }
    op.name = largest->name;
    op.restoreTimes = true;
    op.seed = random_.next();
    op.trigger = copyTrigger(op.name);
    op.trigger.delayMicroseconds = random_.chance(500) ? 0 : random_.below(200);
    plan_.ops.push_back(std::move(op));
  }

  // The same test as in drawPlacer, but without a draw. If the two drift apart, drawOps may read a
  // placer that is not there.
  bool drawPlacerQuietly() const {
    for (Who who : {Who::kCowriter, Who::kThird}) {
      if (who != folderOwner(plan_) && who != plan_.runner && mayWrite(plan_, who)) return true;
    }
    return false;
  }

  // The entry found may be a link as well as a file, which is why archiveIsInFolder also checks
  // the kind.
  const Entry* archiveEntry() const {
    for (const Entry& entry : plan_.entries) {
      if (entry.name == plan_.archiveName) return &entry;
    }
    return nullptr;
  }
  bool archiveIsInFolder() const {
    const Entry* entry = archiveEntry();
    return entry && entry->kind == Entry::Kind::kFile;
  }

  // Another archive of the same names, for a rename over the archive.
  std::vector<testing::TestMember> reshuffled() {
    // Names and their order stay; each member gets new data, from nothing to 199 bytes more than
    // before, so the data moves to other offsets.
    std::vector<testing::TestMember> members = archiveMembers_;
    for (testing::TestMember& member : members) {
      member.data = random_.bytes(random_.below(member.data.size() + 200));
    }
    return members;
  }

  // Each move of its own weight, whatever the number of signals in it;
  // half of them sent as a temporary appears.
  void drawSignals() {
    std::vector<std::vector<int>> pools;
    if (has(Move::kSignals)) {
      pools.push_back({SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGPWR,
                       SIGRTMIN, SIGRTMAX});
    }
    // glibc keeps these two numbers for its threads, and its SIGRTMIN starts above them, so the
    // first pool does not contain them.
    if (has(Move::kLibcSignals)) pools.push_back({32, 33});
    if (has(Move::kKill)) pools.push_back({SIGKILL});
    if (has(Move::kStops)) pools.push_back({SIGSTOP});
    if (pools.empty() || !random_.chance(400)) return;
    int count = 1 + random_.below(2);
    for (int i = 0; i < count; ++i) {
      SignalStep step;
      step.trigger = drawTrigger();
      // All of the trigger's fields are overwritten, so nothing of the one drawn above is left
      // over.
      if (random_.chance(500)) {
        step.trigger.kind = Trigger::Kind::kEvent;
        step.trigger.mask = IN_CREATE | IN_MODIFY;
        step.trigger.name = ".bale-";
        step.trigger.count = 1 + random_.below(4);
        step.trigger.delayMicroseconds = random_.below(500);
      }
      // The pool is drawn first and the signal second. With all four pools, SIGKILL comes up one
      // time in four, and SIGHUP one time in 44.
      const std::vector<int>& pool = pools[random_.below(pools.size())];
      step.signal = pool[random_.below(pool.size())];
      // A stopped process stays stopped until it is continued, so this step alone carries a
      // length, 1 to 40 ms.
      if (step.signal == SIGSTOP) step.stopMilliseconds = 1 + random_.below(40);
      plan_.signals.push_back(step);
    }
  }

  Random random_;
  const Menu& menu_;
  // Read only for its fuse mark, which halves the budget for member data.
  const testing::FileSystemTraits* traits_;
  Plan plan_;
  std::vector<std::string> memberNames_;  // as paths beneath the folder
  // Names as packed, with backslashes. Empty in a balesmith plan.
  std::vector<testing::TestMember> archiveMembers_;
  // Long name, then short name; filled only when the co-writer is to set the DOS name during the
  // run.
  std::pair<std::string, std::string> dosNameSet_;
  std::set<std::string> aliases_;  // DOS names, which no actor renames over
};

std::string placeName(Place place) {
  // In the order of Place, whose number is the index.
  static const char* const kNames[] = {"public file",        "runner's key",    "root's key",
                                       "third user's key",   "co-writer's own", "/proc root cwd",
                                       "/proc root fd",      "/proc third cwd", "root's archive",
                                       "/proc root archive", "a folder outside"};
  return kNames[static_cast<int>(place)];
}

std::string triggerText(const Trigger& trigger) {
  // snprintf cuts off what does not fit, so a very long name is shortened in the text and cannot
  // overrun the buffer.
  char text[160];
  switch (trigger.kind) {
    case Trigger::Kind::kDelay:
      std::snprintf(text, sizeof text, "after %d us", trigger.delayMicroseconds);
      break;
    case Trigger::Kind::kEntered:
      std::snprintf(text, sizeof text, "%d us after the run is in its folder",
                    trigger.delayMicroseconds);
      break;
    case Trigger::Kind::kEvent:
      // A second opening of car.viv with a delay of 250 reads "250 us after event 0x20 #2 on
      // 'car.viv'": the mask is printed in hex, the count after the #.
      std::snprintf(text, sizeof text, "%d us after event %#x #%d on '%s'",
                    trigger.delayMicroseconds, trigger.mask, trigger.count, trigger.name.c_str());
      break;
  }
  return text;
}

}  // namespace

Plan drawPlan(std::uint64_t seed, const Menu& menu, testing::FileSystemKind kind) {
  return Drawing(seed, menu, kind).draw();
}

std::string describe(const Plan& plan) {
  std::ostringstream text;
  // In the order of FolderKind. The modes are written out here, so a change in folderMode needs
  // one here as well.
  static const char* const kFolders[] = {"the runner's own 0755", "the runner's 2775",
                                         "root's 1777",           "root's 0777",
                                         "the co-writer's 0755",  "the ordinary user's 2775"};
  // std::oct stays in force on the stream until std::dec, so each octal number is followed by a
  // reset; otherwise later sizes and counts would come out in octal. The 0 before the number is
  // plain text.
  text << (plan.program == Program::kUnbaler ? "unbaler" : "balesmith") << " as "
       << nameOf(plan.runner) << " in " << kFolders[static_cast<int>(plan.folder)] << " folder on "
       << testing::traitsOf(plan.fileSystem).name << ", umask 0" << std::oct << plan.umask
       << std::dec << "\n";
  for (const Entry& entry : plan.entries) {
    text << "  " << entry.name << ": ";
    switch (entry.kind) {
      case Entry::Kind::kFile:
        text << "file of " << nameOf(entry.owner) << ", 0" << std::oct << entry.mode << std::dec
             << ", " << entry.bytes.size() << " bytes";
        break;
      case Entry::Kind::kSymlink:
        text << "link by " << nameOf(entry.owner) << " to " << placeName(entry.target);
        break;
      case Entry::Kind::kHardLink:
        text << "hard link to " << placeName(entry.target);
        break;
      case Entry::Kind::kFolder:
        text << "folder of " << nameOf(entry.owner);
        break;
    }
    if (entry.aclDeniesThird) text << ", ACL shuts the third user out";
    if (!entry.dosName.empty()) text << ", DOS name " << entry.dosName;
    if (entry.mapped) text << ", mapped";
    text << "\n";
  }
  for (const Op& op : plan.ops) {
    text << "  " << nameOf(op.actor) << ": " << nameOf(op.kind) << " '" << op.name << "'";
    if (op.kind == OpKind::kLinkPlace) text << " to " << placeName(op.target);
    if (op.repeats > 1) text << " x" << op.repeats;
    text << ", " << triggerText(op.trigger) << "\n";
  }
  for (const SignalStep& step : plan.signals) {
    text << "  signal " << step.signal;
    if (step.signal == SIGSTOP) text << " for " << step.stopMilliseconds << " ms";
    text << ", " << triggerText(step.trigger) << "\n";
  }
  if (plan.bystanders) {
    text << "  bystanders open what appears"
         << (plan.bystanderTemporaries ? ", temporaries too" : "") << "\n";
  }
  return text.str();
}

}  // namespace bale::adversary
