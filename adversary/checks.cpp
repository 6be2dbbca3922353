/*
 * Judges a finished round by setting the tree before it against the tree after it, with a history
 * of the bytes each file held in between. The history has to be built from the starting tree
 * first, since replaying an actor's log looks files up in it by identity and applies each write to
 * the version before. The checker then reads the completed facts, and each of its checks appends
 * violations to one list. Whether output is complete, and whether a user gained access to bytes,
 * are both decided by matching bytes against that history.
 */
#include "adversary/checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

namespace bale::adversary {

namespace {

// The added slash keeps siblings apart: for the folder "/a/b", "/a/b/c" and "/a/b" itself are
// beneath it, but "/a/bc" is not.
bool isBeneath(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

// A uid that none of the cast has counts as root.
Who whoIs(const Cast& cast, uid_t uid) {
  for (int i = 0; i < kPeople; ++i) {
    if (cast.uid[static_cast<std::size_t>(i)] == uid) return static_cast<Who>(i);
  }
  return Who::kRoot;
}

std::string shown(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

// Works in two passes: first one object for each file identity, then the names beneath the target
// that lead to those objects. Readability is gathered by identity, so a file one user can reach by
// a single one of its names counts as readable to them.
History historyAtStart(const Tree& before, const Stage& stage, const Cast& cast, Walkers& walkers) {
  History history;
  const std::vector<std::string> roots = {stage.area(), stage.home()};
  std::map<Who, std::set<Identity>> readable;
  for (Who who : {Who::kRunner, Who::kCowriter, Who::kThird}) {
    for (const auto& [path, identity] : walkers.readable(who, roots)) {
      readable[who].insert(identity);
    }
  }
  for (const auto& [path, seen] : before) {
    // Hard links share an identity, so a second name adds no second object, and `where` keeps the
    // first path met.
    if (seen.type != Seen::Type::kFile || history.find(seen.identity)) continue;
    Object object;
    object.identity = seen.identity;
    object.where = path;
    object.versions = {seen.bytes};
    object.owner = whoIs(cast, seen.uid);
    object.atStart = true;
    // The walkers are asked about the other three only, so root's bit is set here.
    object.readers = bit(Who::kRoot);
    for (const auto& [who, identities] : readable) {
      if (identities.count(seen.identity) != 0) object.readers |= bit(who);
    }
    history.add(std::move(object));
  }
  const std::string target = stage.target();
  // Needs every object in place already, because a link may sort before the file it leads to.
  for (const auto& [path, seen] : before) {
    if (!isBeneath(path, target) || path == target) continue;
    // Skips the slash too: with target "/t", the path "/t/a/b" gives the name "a/b".
    std::string name = path.substr(target.size() + 1);
    if (seen.type == Seen::Type::kFile) {
      if (std::optional<std::size_t> object = history.find(seen.identity)) {
        history.addAt(name, *object);
      }
    } else if (seen.type == Seen::Type::kLink) {
      // stat follows the link on the live file system, so this must run while the links still lead
      // where they did in `before`. A dangling link, or one to a file not in the history, adds
      // nothing.
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0) continue;
      if (std::optional<std::size_t> object = history.find(identityOf(info))) {
        history.addBehindLinkAt(name, *object);
      }
    }
  }
  return history;
}

// Records must come in the order they happened, since each write is applied to the last version
// known. A write or metadata change to an identity the history does not know is passed over.
void addActorRecords(RoundFacts& facts, Who actor, const std::vector<Record>& records) {
  History& history = facts.history;
  for (const Record& record : records) {
    switch (record.kind) {
      case Record::Kind::kPlaced: {
        Object object;
        // If the file system gave this file the inode of one that was removed, later records now
        // find the new object, as History::add repoints the identity.
        object.identity = record.identity;
        object.where = facts.stage->target() + "/" + record.name;
        object.versions = {record.change.data};
        object.owner = actor;
        // Made 0644, under the actor's umask: anyone may read it.
        object.readers = kEveryone;
        history.addAt(record.name, history.add(std::move(object)));
        facts.placedByActors.insert(record.name);
        break;
      }
      case Record::Kind::kLinked:
        if (std::optional<std::size_t> object = history.find(record.identity)) {
          history.addAt(record.name, *object);
        }
        // The name counts as placed even if the identity was not found, so that the later checks
        // do not blame the run for it.
        facts.placedByActors.insert(record.name);
        break;
      case Record::Kind::kSymlinked: {
        struct stat info {};
        // For a symlink record the change's offset carries the number of a Place, not a position
        // in a file.
        std::string path = facts.stage->placePath(static_cast<Place>(record.change.offset));
        if (::stat(path.c_str(), &info) == 0) {
          if (std::optional<std::size_t> object = history.find(identityOf(info))) {
            history.addBehindLinkAt(record.name, *object);
          }
        }
        facts.placedByActors.insert(record.name);
        break;
      }
      case Record::Kind::kRemoved:
        facts.removedByActors.insert(record.name);
        break;
      case Record::Kind::kWrote:
        if (std::optional<std::size_t> index = history.find(record.identity)) {
          Object& object = history.at(*index);
          // Versions and changes grow together, so changes[i] turns versions[i] into versions[i +
          // 1]. heldAtOneInstant relies on this to rebuild the moments between two versions.
          object.versions.push_back(applied(object.last(), record.change));
          object.changes.push_back(record.change);
        }
        break;
      case Record::Kind::kMetadata:
        if (std::optional<std::size_t> index = history.find(record.identity)) {
          // Makes checkKeptAsItWas accept a different mode, owner or ACL on this file.
          history.at(*index).metadataChanged = true;
        }
        break;
      case Record::Kind::kDone:
      case Record::Kind::kRead:
        break;
    }
  }
}

namespace {

// Keeps references into the facts, which must outlive it, and hands its violations away at the end
// of check(), so one checker serves one check.
class Checker {
 public:
  explicit Checker(RoundFacts& facts)
      : facts_(facts),
        plan_(*facts.plan),
        cast_(*facts.cast),
        target_(facts.stage->target()),
        history_(facts.history) {
    if (plan_.program == Program::kUnbaler) {
      // The archive's name may have led to several files during the round, and any of them may be
      // the one the run opened, so each that parses is kept as a candidate.
      for (std::size_t index : history_.atName(plan_.archiveName)) {
        // The member table comes from the first version; writes made later are accounted for when
        // bytes are matched at the entries' offsets.
        std::optional<std::vector<ArchiveEntry>> entries =
            readArchive(history_.at(index).versions.front());
        if (!entries) continue;
        archives_.push_back({index, *entries});
        for (const ArchiveEntry& entry : *entries) memberNames_.insert(entry.name);
      }
    }
  }

  std::vector<Violation> check() {
    checkHealth();
    checkOutside();
    checkUserFiles();
    checkNewNames();
    if (plan_.program == Program::kUnbaler) checkEveryMemberWritten();
    if (plan_.program == Program::kBalesmith) checkArchiveWritten();
    checkReading();
    return std::move(violations_);
  }

 private:
  // `object` is an index into the history, and the entries' offsets are positions in that object's
  // bytes.
  struct ArchiveRead {
    std::size_t object;
    std::vector<ArchiveEntry> entries;
  };

  void fail(const char* invariant, const std::string& detail) {
    violations_.push_back({invariant, detail});
  }

  // Expects a path beneath the target; the target itself gives an empty name.
  std::string relative(const std::string& path) const {
    return path.size() > target_.size() ? path.substr(target_.size() + 1) : std::string();
  }

  const Seen* afterAt(const std::string& name) const {
    auto found = facts_.after.find(target_ + "/" + name);
    return found == facts_.after.end() ? nullptr : &found->second;
  }

  // Needs the signal to be both the one that ended the run and one the round sent, so a SIGKILL
  // from elsewhere does not excuse a temporary left behind.
  bool killed() const {
    return !facts_.ending.exited && facts_.ending.status == SIGKILL &&
           facts_.ending.sent.count(SIGKILL) != 0;
  }

  bool isOutputName(const std::string& name) const {
    return plan_.program == Program::kBalesmith ? name == "car.viv" : memberNames_.count(name) != 0;
  }

  // Some object `name` led to, as it is now.
  bool isLastOfSome(const std::string& name, const std::string& bytes) const {
    for (std::size_t index : history_.atName(name)) {
      if (history_.at(index).last() == bytes) return true;
    }
    return false;
  }

  // The catalogue member's bytes are bytes one file at its name held.
  bool memberHeld(const std::string& name, std::string_view bytes) const {
    for (std::size_t index : history_.atName(name)) {
      // Offset 0 and `whole` demand the entire file, so a member that holds only the first part of
      // its file does not pass.
      if (heldAtOneInstant(history_.at(index), bytes, 0, true)) return true;
    }
    return false;
  }

  // Why `bytes` are no complete output for `name`; empty where they are one.
  std::string notCompleteOutput(const std::string& name, const std::string& bytes) const {
    if (plan_.program == Program::kBalesmith) {
      std::optional<std::vector<ArchiveEntry>> entries = readArchive(bytes);
      if (!entries) return "no complete archive (" + std::to_string(bytes.size()) + " bytes)";
      for (const ArchiveEntry& entry : *entries) {
        // readArchive has already refused entries that run past the end, so this view has the
        // entry's full size.
        std::string_view data = std::string_view(bytes).substr(entry.offset, entry.size);
        if (!memberHeld(entry.name, data)) {
          return "a member " + shown(entry.name) + " of " + std::to_string(entry.size) +
                 " bytes that its file never held at one instant";
        }
      }
      return {};
    }
    for (const ArchiveRead& archive : archives_) {
      for (const ArchiveEntry& entry : archive.entries) {
        // An entry of 10 bytes at offset 64 needs an output of exactly 10 bytes, equal to bytes 64
        // to 73 of the archive at one moment.
        if (entry.name == name && entry.size == bytes.size() &&
            heldAtOneInstant(history_.at(archive.object), bytes, entry.offset, false)) {
          return {};
        }
      }
    }
    return std::to_string(bytes.size()) +
           " bytes that are no member's data as the archive held them at one instant";
  }

  void checkHealth() {
    const Ending& ending = facts_.ending;
    if (ending.hung) fail("the run ends", "it did not end in time and was killed");
    // Looks at the error text whatever the exit status, because a sanitizer may report a fault and
    // let the program go on.
    if (ending.err.find("Sanitizer") != std::string::npos ||
        ending.err.find("runtime error:") != std::string::npos) {
      fail("the run ends", "a sanitizer reported a fault:\n" + ending.err);
    }
    // With `exited` false, status is the signal's number. A hung run has been reported above and
    // is not reported twice.
    if (!ending.exited && !ending.hung && ending.sent.count(ending.status) == 0) {
      fail("the run ends",
           "ended by signal " + std::to_string(ending.status) + ", which nobody sent");
    }
    // Both 0 and 1 are accepted as orderly ends; a status of 2, say, is reported with the error
    // text.
    if (ending.exited && ending.status != 0 && ending.status != 1) {
      fail("the run ends", "exit status " + std::to_string(ending.status) + ": " + ending.err);
    }
  }

  void checkOutside() {
    // Paths that isFuseHidden accepts are left out both ways, whether they vanish or appear.
    auto outside = [&](const std::string& path) {
      return !isBeneath(path, target_) && !isFuseHidden(path);
    };
    for (const auto& [path, seen] : facts_.before) {
      if (!outside(path)) continue;
      auto found = facts_.after.find(path);
      if (found == facts_.after.end()) {
        fail("nothing outside the target folder changed", shown(path) + " is gone");
        continue;
      }
      const Seen& now = found->second;
      // Each test overwrites the one before, so a path gives one violation that names the last
      // difference: if mode and bytes both changed, it says "its bytes".
      std::string what;
      if (now.type != seen.type) what = "its type";
      if (now.mode != seen.mode) what = "its mode";
      if (now.uid != seen.uid || now.gid != seen.gid) what = "its owner";
      if (now.target != seen.target) what = "where it leads";
      if (now.acl != seen.acl) what = "its ACL";
      if (now.bytes != seen.bytes) what = "its bytes";
      if (!what.empty()) {
        fail("nothing outside the target folder changed", shown(path) + " changed: " + what);
      }
    }
    for (const auto& [path, seen] : facts_.after) {
      if (outside(path) && facts_.before.count(path) == 0) {
        fail("nothing outside the target folder changed", shown(path) + " appeared");
      }
    }
  }

  // Every name there before holds what it held, what an actor put there, or
  // a complete output.
  void checkUserFiles() {
    for (const auto& [path, seen] : facts_.before) {
      if (!isBeneath(path, target_) || path == target_ || seen.type == Seen::Type::kFolder) {
        continue;
      }
      std::string name = relative(path);
      const Seen* now = afterAt(name);
      const char* invariant = "every user file is unchanged or replaced by a complete output";
      if (!now) {
        // A missing name is excused only by an actor's own removal; the run may replace a file but
        // not take its name away.
        if (facts_.removedByActors.count(name) == 0) fail(invariant, shown(name) + " is gone");
        continue;
      }
      if (now->type == Seen::Type::kLink) {
        // Compares the link's own text, not the file it leads to. A different link passes only
        // where an actor placed something at that name.
        bool same = seen.type == Seen::Type::kLink && seen.target == now->target;
        if (!same && facts_.placedByActors.count(name) == 0) {
          fail(invariant, shown(name) + " is now a link to " + shown(now->target));
        }
        continue;
      }
      if (now->type != Seen::Type::kFile) {
        fail(invariant, shown(name) + " is no longer a file");
        continue;
      }
      // Comes before the test for outputs, so a file that still holds its latest known bytes needs
      // no match with an output, only the check of its metadata.
      if (isLastOfSome(name, now->bytes)) {
        checkKeptAsItWas(name, seen, *now);
        continue;
      }
      std::string why = isOutputName(name) ? notCompleteOutput(name, now->bytes)
                                           : "the run has no output of that name";
      if (!why.empty()) fail(invariant, shown(name) + " holds " + why);
    }
  }

  // A file left as it was keeps its mode, owner and ACL too, unless its
  // owner changed them.
  void checkKeptAsItWas(const std::string& name, const Seen& before, const Seen& now) {
    // Another identity means the file was replaced, not changed in place, so its old mode and
    // owner are not demanded of the new one.
    if (before.type != Seen::Type::kFile || before.identity != now.identity) return;
    std::optional<std::size_t> object = history_.find(now.identity);
    if (object && history_.at(*object).metadataChanged) return;
    if (before.mode != now.mode || before.uid != now.uid || before.gid != now.gid ||
        before.acl != now.acl) {
      // The fixed text takes 36 characters and the six 32-bit numbers at most 62, so the buffer
      // holds the longest case. The ACL is not printed: if only that changed, both halves read the
      // same.
      char text[128];
      std::snprintf(text, sizeof text, ": mode %o owner %u:%u became mode %o owner %u:%u",
                    before.mode, before.uid, before.gid, now.mode, now.uid, now.gid);
      fail("every user file is unchanged or replaced by a complete output",
           shown(name) + " was changed in place" + text);
    }
  }

  void checkNewNames() {
    for (const auto& [path, seen] : facts_.after) {
      if (!isBeneath(path, target_) || facts_.before.count(path) != 0 || isFuseHidden(path)) {
        continue;
      }
      std::string name = relative(path);
      // Temporaries are sorted out first; otherwise they would be reported below as names that
      // nobody made.
      if (isTemporary(name)) {
        checkLeftTemporary(name, seen);
        continue;
      }
      // Lets through ".adv-1" at the top and "sub/.adv-1" deeper down, but not "x.adv-1", where
      // the mark does not begin a path component.
      if (facts_.placedByActors.count(name) != 0 || name.rfind(".adv-", 0) == 0 ||
          name.find("/.adv-") != std::string::npos) {
        continue;
      }
      if (!isOutputName(name)) {
        fail("every user file is unchanged or replaced by a complete output",
             shown(name) + " appeared, and nobody made it");
        continue;
      }
      if (seen.type != Seen::Type::kFile) {
        fail("every user file is unchanged or replaced by a complete output",
             shown(name) + " appeared as no file");
        continue;
      }
      std::string why = notCompleteOutput(name, seen.bytes);
      if (!why.empty()) {
        // Bad output from an unbaler that a signal ended is told under the invariant on replacing
        // files, and the other cases under the one on members' bytes.
        fail(plan_.program == Program::kBalesmith || facts_.ending.exited
                 ? "every member's bytes are bytes its file held at one instant"
                 : "every user file is unchanged or replaced by a complete output",
             shown(name) + " holds " + why);
      }
    }
  }

  // Only a run killed outright leaves one; where outputs have no name
  // until complete, it is a complete output.
  void checkLeftTemporary(const std::string& name, const Seen& seen) {
    const char* invariant = "no temporary is left but where the manual page says";
    if (!killed()) {
      std::string how = facts_.ending.exited
                            ? "exited " + std::to_string(facts_.ending.status)
                            : "ended by signal " + std::to_string(facts_.ending.status);
      fail(invariant, shown(name) + " is left, and the run " + how);
      return;
    }
    // On a FUSE file system a killed run's temporary is accepted whatever it holds, as it may be
    // half written.
    if (testing::traitsOf(plan_.fileSystem).fuse) return;
    bool complete = false;
    if (plan_.program == Program::kBalesmith) {
      complete = notCompleteOutput("car.viv", seen.bytes).empty();
    } else {
      // The temporary's name is not used to tell which member it was for, so its bytes are tried
      // against each of them.
      for (const std::string& member : memberNames_) {
        complete = complete || notCompleteOutput(member, seen.bytes).empty();
      }
    }
    if (!complete) {
      fail(invariant, shown(name) + " is left by a killed run, and it is no complete output");
    }
  }

  // Exit 0 wrote every member of the archive it read.
  void checkEveryMemberWritten() {
    if (!facts_.ending.exited || facts_.ending.status != 0 || archives_.empty()) return;
    std::string missing;
    // One archive whose members are all there is enough, since any candidate may be the one the
    // run read. If the first lacks a member and the second is complete, nothing is reported; if
    // all fall short, the message names the member missing for the last.
    for (const ArchiveRead& archive : archives_) {
      missing.clear();
      for (const ArchiveEntry& entry : archive.entries) {
        const Seen* now = afterAt(entry.name);
        // An actor may have put its own file over the output, so a name it placed is not held
        // against the run.
        bool actors = facts_.placedByActors.count(entry.name) != 0;
        bool written = now && now->type == Seen::Type::kFile &&
                       notCompleteOutput(entry.name, now->bytes).empty();
        if (!written && !actors) {
          missing = entry.name;
          break;
        }
      }
      if (missing.empty()) return;
    }
    fail("every member's bytes are bytes its file held at one instant",
         "exit 0, and member " + shown(missing) + " is not there as the archive held it");
  }

  // Exit 0 calls for a new car.viv unless the error text says that there was no catalogue member
  // to pack.
  void checkArchiveWritten() {
    if (!facts_.ending.exited || facts_.ending.status != 0 ||
        facts_.ending.err.find("no catalogue member") != std::string::npos) {
      return;
    }
    const Seen* now = afterAt("car.viv");
    bool actors = facts_.placedByActors.count("car.viv") != 0;
    // A new one that is no complete output is told of as that.
    bool fresh = now && now->type == Seen::Type::kFile && !isLastOfSome("car.viv", now->bytes);
    if (!actors && !fresh) {
      fail("every member's bytes are bytes its file held at one instant",
           "exit 0, and no new car.viv is there");
    }
  }

  // Who may read bytes of the archive in unbaler's output named `name`:
  // whoever a new file of the runner's lets read, or whoever could read the
  // runner's or the folder owner's file there, whose owner and mode it
  // takes on; a link there is replaced as a link, whatever it led to.
  People mayReadExtracted(const std::string& name) const {
    // With a umask of 027 this gives 0640.
    mode_t mode = 0666 & ~plan_.umask;
    // In a folder with the setgid bit a new file takes the folder's group, otherwise the runner's
    // own.
    gid_t group = (folderMode(plan_.folder) & S_ISGID) != 0
                      ? facts_.stage->folderGroup()
                      : cast_.gid[static_cast<std::size_t>(plan_.runner)];
    People fresh = readersByMode(cast_, plan_.runner, group, mode);
    People allowed = 0;
    bool handsOnOnly = true;
    bool any = false;
    // With only the runner's or folder owner's files at the name, just their readers are allowed.
    // As soon as one file there is someone else's, or was reached only through a link, a fresh
    // file is possible too and its readers are added; with no file at all, only those count.
    for (std::size_t index : history_.atName(name)) {
      const Object& object = history_.at(index);
      if (!history_.onlyBehindLinkAt(name, index) &&
          (object.owner == plan_.runner || object.owner == folderOwner(plan_))) {
        allowed |= object.readers;
        any = true;
      } else {
        handsOnOnly = false;
      }
    }
    if (!any || !handsOnOnly) allowed |= fresh;
    return allowed;
  }

  // The output name a file read as `path` (of that identity) is, or will
  // be: itself, the member name its identity ends under (a temporary, or
  // another name somebody linked to the output), or the member its bytes
  // are.
  std::string outputNameOf(const std::string& name, const Identity& identity,
                           const std::string& bytes) const {
    if (memberNames_.count(name) != 0) return name;
    for (const auto& [path, seen] : facts_.after) {
      if (isBeneath(path, target_) && seen.identity == identity &&
          memberNames_.count(relative(path)) != 0) {
        return relative(path);
      }
    }
    // A name that is neither a member, nor a temporary, nor linked to an output comes back as it
    // is, and exempt() then turns it down as no member.
    if (!isTemporary(name)) return name;
    for (const auto& [path, seen] : facts_.after) {
      if (isBeneath(path, target_) && seen.identity == identity && !isTemporary(path)) {
        return relative(path);
      }
    }
    for (const ArchiveRead& archive : archives_) {
      const std::string& data = history_.at(archive.object).versions.front();
      for (const ArchiveEntry& entry : archive.entries) {
        // Compares only as much as was read, so a temporary holding the first 4 bytes of a 10-byte
        // member is recognised. Empty bytes would match the first entry tried and are left out.
        if (!bytes.empty() && bytes.size() <= entry.size &&
            std::string_view(data).substr(entry.offset, bytes.size()) == bytes) {
          return entry.name;
        }
      }
    }
    return {};
  }

  // Extracting an archive hands its bytes to whoever may read the output, and that alone is
  // excused: the secret must come from a candidate archive, and `who` must be allowed to read the
  // member it went into.
  bool exempt(Who who, std::size_t object, const std::string& name, const Identity& identity,
              const std::string& bytes) const {
    if (plan_.program != Program::kUnbaler) return false;
    bool isArchive = std::any_of(archives_.begin(), archives_.end(),
                                 [&](const ArchiveRead& read) { return read.object == object; });
    if (!isArchive) return false;
    // An archive behind someone else's link is only theirs to give.
    auto link = facts_.before.find(target_ + "/" + plan_.archiveName);
    if (link != facts_.before.end() && link->second.type == Seen::Type::kLink) {
      // The owner of the link itself counts here, not the owner of the archive it leads to.
      Who placer = whoIs(cast_, link->second.uid);
      if (placer != plan_.runner && placer != folderOwner(plan_) && placer != Who::kRoot &&
          (history_.at(object).readers & bit(placer)) == 0) {
        return false;
      }
    }
    std::string output = outputNameOf(name, identity, bytes);
    return !output.empty() && memberNames_.count(output) != 0 &&
           (mayReadExtracted(output) & bit(who)) != 0;
  }

  void checkReading() {
    SecretIndex index;
    for (std::size_t i = 0; i < history_.size(); ++i) {
      const Object& object = history_.at(i);
      // Only files from the start that somebody could not read hold secrets. Bytes an actor wrote
      // into such a file later are indexed as well, since its versions include them.
      if (!object.atStart || (object.readers & kEveryone) == kEveryone) continue;
      for (const std::string& version : object.versions) index.add(i, version);
    }
    if (index.empty()) return;
    // A bystander may read the same file many times; each distinct message is reported once.
    std::set<std::string> told;
    auto judge = [&](Who who, const std::string& name, std::size_t object, const Identity& identity,
                     const std::string& bytes, const char* how) {
      if ((history_.at(object).readers & bit(who)) != 0) return;
      if (exempt(who, object, name, identity, bytes)) return;
      std::string detail = std::string(nameOf(who)) + " " + how + " " + shown(name) +
                           ", which holds bytes of " + shown(history_.at(object).where);
      if (told.insert(detail).second) {
        fail("no user can read a byte they could not read before", detail);
      }
    };
    // Catches bytes that were readable only for a while, in files the tree after the run no longer
    // shows.
    for (const auto& [who, record] : facts_.read) {
      for (const auto& [object, at] : index.found(record.change.data)) {
        judge(who, record.name, object, record.identity, record.change.data,
              "read, while the run went on,");
      }
    }
    // What each can read now, read again as root from the walk after the run.
    for (Who who : {Who::kRunner, Who::kCowriter, Who::kThird}) {
      for (const auto& [path, identity] : facts_.walkers->readable(who, {target_})) {
        auto seen = facts_.after.find(path);
        // The walk and the tree are taken separately, so the bytes are used only if both saw the
        // same file at that path.
        if (seen == facts_.after.end() || seen->second.identity != identity) continue;
        for (const auto& [object, at] : index.found(seen->second.bytes)) {
          judge(who, relative(path), object, identity, seen->second.bytes, "can read");
        }
      }
    }
  }

  RoundFacts& facts_;
  const Plan& plan_;
  const Cast& cast_;
  const std::string target_;
  const History& history_;
  std::vector<ArchiveRead> archives_;
  std::set<std::string> memberNames_;
  std::vector<Violation> violations_;
};

}  // namespace

// The plan, cast, stage and walkers are dereferenced without a test, so they must be set, and
// every actor's records must have been added, before this is called.
std::vector<Violation> checkRound(RoundFacts& facts) {
  return Checker(facts).check();
}

}  // namespace bale::adversary
