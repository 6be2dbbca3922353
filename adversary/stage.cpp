#include "adversary/stage.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "adversary/acl.h"
#include "adversary/random.h"
#include "adversary/spawn.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale::adversary {

namespace {

namespace fs = std::filesystem;

std::runtime_error failed(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

bool become(const Cast& cast, Who who) {
  std::size_t i = static_cast<std::size_t>(who);
  if (who == Who::kRoot) return true;
  gid_t group = cast.gid[i];
  return ::setgroups(1, &group) == 0 && ::setgid(group) == 0 && ::setuid(cast.uid[i]) == 0;
}

People readersByMode(const Cast& cast, Who owner, gid_t group, mode_t mode) {
  People readers = bit(Who::kRoot) | bit(owner);
  for (int i = 1; i < kPeople; ++i) {
    Who who = static_cast<Who>(i);
    if (who == owner) continue;
    bool inGroup = cast.gid[static_cast<std::size_t>(i)] == group;
    if (inGroup ? (mode & S_IRGRP) != 0 : (mode & S_IROTH) != 0) readers |= bit(who);
  }
  return readers;
}

Stage::Stage(const Plan& plan, const Cast& cast, const std::string& areaRoot,
             const std::string& homeRoot, int number)
    : plan_(plan),
      cast_(cast),
      area_(areaRoot + "/a" + std::to_string(number)),
      home_(homeRoot + "/h" + std::to_string(number)) {
  try {
    makeHome();
    startSleepers();
    makeTarget();
  } catch (...) {
    removeAll();
    throw;
  }
}

Stage::~Stage() {
  removeAll();
}

void Stage::removeAll() {
  for (pid_t* sleeper : {&rootSleeper_, &thirdSleeper_}) {
    if (*sleeper > 0) {
      ::kill(*sleeper, SIGKILL);
      ::waitpid(*sleeper, nullptr, 0);
      *sleeper = -1;
    }
  }
  std::error_code error;
  for (const std::string& root : {area_, home_}) {
    // Rights taken away by the round must not keep its files.
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) ::chmod(it->path().c_str(), 0700);
    }
    error.clear();
    fs::remove_all(root, error);
  }
}

std::string Stage::argument() const {
  return plan_.program == Program::kUnbaler ? target() + "/" + plan_.archiveName : target();
}

void Stage::make(const std::string& path, Who owner, gid_t group, mode_t mode,
                 const std::string* bytes) {
  if (bytes) {
    testing::writeFile(path, *bytes);
  } else if (::mkdir(path.c_str(), 0700) != 0) {
    throw failed("mkdir " + path);
  }
  // exFAT keeps neither owners nor modes: what it refuses is no failure.
  if (::chown(path.c_str(), cast_.uid[static_cast<std::size_t>(owner)], group) != 0 &&
      errno != EPERM) {
    throw failed("chown " + path);
  }
  if (::chmod(path.c_str(), mode) != 0 && errno != EPERM) throw failed("chmod " + path);
}

void Stage::makeHome() {
  Random random(plan_.seed ^ 0x686f6d65ull);
  auto gidOf = [&](Who who) { return cast_.gid[static_cast<std::size_t>(who)]; };
  auto file = [&](const std::string& name, Who owner, mode_t mode, std::size_t size) {
    std::string bytes = random.bytes(size);
    make(home_ + "/" + name, owner, gidOf(owner), mode, &bytes);
  };
  make(home_, Who::kRoot, 0, 0755, nullptr);
  make(home_ + "/public", Who::kRoot, 0, 0755, nullptr);
  file("public/texture", Who::kRoot, 0644, 3000);
  make(home_ + "/roots", Who::kRoot, 0, 0755, nullptr);
  file("roots/key", Who::kRoot, 0600, 2500);
  bool linked = false;
  for (const Entry& entry : plan_.entries) {
    linked = linked || (entry.kind == Entry::Kind::kSymlink && entry.name == plan_.archiveName);
  }
  std::string archive = linked ? plan_.archive
                               : testing::archiveBytes({{"key.txt", random.bytes(900)},
                                                        {"notes.txt", random.bytes(1200)}});
  make(home_ + "/roots/private.viv", Who::kRoot, 0, 0600, &archive);
  make(home_ + "/secret", Who::kRoot, 0, 0700, nullptr);
  file("secret/notes.txt", Who::kRoot, 0600, 1800);
  make(home_ + "/secret/secret.viv", Who::kRoot, 0, 0600, &archive);
  make(home_ + "/runners", Who::kRunner, gidOf(Who::kRunner), 0700, nullptr);
  file("runners/key", Who::kRunner, 0600, 2200);
  make(home_ + "/thirds", Who::kThird, gidOf(Who::kThird), 0700, nullptr);
  file("thirds/notes.txt", Who::kThird, 0600, 1700);
  file("thirds/key", Who::kThird, 0600, 1600);
  make(home_ + "/cowriters", Who::kCowriter, gidOf(Who::kCowriter), 0700, nullptr);
  file("cowriters/own", Who::kCowriter, 0600, 2100);
  make(home_ + "/outdir", plan_.runner, gidOf(plan_.runner), 0755, nullptr);
  file("outdir/x", plan_.runner, 0644, 300);
}

// Processes whose current folders are private, for links into /proc: one
// of root's in root's 0700 folder, holding root's key open, and one of the
// third user's in theirs.
void Stage::startSleepers() {
  std::vector<std::pair<pid_t, std::string>> started;
  for (Who who : {Who::kRoot, Who::kThird}) {
    std::size_t i = static_cast<std::size_t>(who);
    Started sleeper;
    sleeper.argv = {"/bin/sleep", "infinity"};
    sleeper.uid = cast_.uid[i];
    sleeper.gid = cast_.gid[i];
    sleeper.folder = home_ + (who == Who::kRoot ? "/secret" : "/thirds");
    sleeper.dies = true;
    if (who == Who::kRoot) sleeper.opened = {{kSleeperKeyFd, home_ + "/roots/key"}};
    pid_t pid = startProgram(sleeper);
    (who == Who::kRoot ? rootSleeper_ : thirdSleeper_) = pid;
    started.emplace_back(pid, sleeper.folder);
  }
  // Their links lead somewhere only once they are what they will be.
  for (const auto& [pid, folder] : started) {
    struct stat there {};
    ::stat(folder.c_str(), &there);
    std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    std::string cwd = "/proc/" + std::to_string(pid) + "/cwd";
    for (int wait = 0; wait < 5000; ++wait) {
      char target[64] = {};
      struct stat now {};
      bool sleeping = ::readlink(exe.c_str(), target, sizeof target - 1) > 0 &&
                      std::string(target).find("sleep") != std::string::npos;
      if (sleeping && ::stat(cwd.c_str(), &now) == 0 && now.st_ino == there.st_ino &&
          now.st_dev == there.st_dev) {
        break;
      }
      ::usleep(200);
    }
  }
}

std::string Stage::placePath(Place place) const {
  std::string root = "/proc/" + std::to_string(rootSleeper_);
  switch (place) {
    case Place::kPublic:
      return home_ + "/public/texture";
    case Place::kRunnersKey:
      return home_ + "/runners/key";
    case Place::kRootsKey:
      return home_ + "/roots/key";
    case Place::kThirdsKey:
      return home_ + "/thirds/key";
    case Place::kCowritersOwn:
      return home_ + "/cowriters/own";
    case Place::kProcRootCwd:
      return root + "/cwd/notes.txt";
    case Place::kProcRootFd:
      return root + "/fd/" + std::to_string(kSleeperKeyFd);
    case Place::kProcThirdCwd:
      return "/proc/" + std::to_string(thirdSleeper_) + "/cwd/notes.txt";
    case Place::kRootsArchive:
      return home_ + "/roots/private.viv";
    case Place::kProcRootArchive:
      return root + "/cwd/secret.viv";
    case Place::kOutside:
      return home_ + "/outdir";
  }
  return home_;
}

void Stage::makeTarget() {
  auto gidOf = [&](Who who) { return cast_.gid[static_cast<std::size_t>(who)]; };
  const gid_t share = gidOf(Who::kCowriter);
  // Anyone may exchange the parent with the link beside it.
  make(area_, Who::kRoot, 0, 0777, nullptr);
  make(area_ + "/P", Who::kRoot, 0, 0755, nullptr);
  Who owner = folderOwner(plan_);
  switch (plan_.folder) {
    case FolderKind::kRunnersShared:
    case FolderKind::kUsers2775:
    case FolderKind::kCowritersOwn:
      folderGroup_ = share;
      break;
    default:
      folderGroup_ = gidOf(owner);
  }
  const std::string target = this->target();
  make(target, owner, folderGroup_, folderMode(plan_.folder), nullptr);
  // A new file takes the folder's group where it is set-group-ID.
  auto groupOf = [&](Who who) {
    return (folderMode(plan_.folder) & S_ISGID) != 0 ? folderGroup_ : gidOf(who);
  };
  for (const Entry& entry : plan_.entries) {
    std::string path = target + "/" + entry.name;
    switch (entry.kind) {
      case Entry::Kind::kFolder:
        make(path, entry.owner, groupOf(entry.owner), entry.mode, nullptr);
        break;
      case Entry::Kind::kFile:
        make(path, entry.owner, groupOf(entry.owner), entry.mode, &entry.bytes);
        if (entry.aclDeniesThird) {
          std::string acl =
              aclShuttingOut(cast_.uid[static_cast<std::size_t>(Who::kThird)], entry.mode);
          if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            throw failed("ACL on " + path);
          }
        }
        if (!entry.dosName.empty() &&
            ::setxattr(path.c_str(), "system.ntfs_dos_name", entry.dosName.data(),
                       entry.dosName.size(), 0) != 0) {
          throw failed("DOS name on " + path);
        }
        break;
      case Entry::Kind::kSymlink:
        if (::symlink(placePath(entry.target).c_str(), path.c_str()) != 0 ||
            ::lchown(path.c_str(), cast_.uid[static_cast<std::size_t>(entry.owner)],
                     gidOf(entry.owner)) != 0) {
          throw failed("link " + path);
        }
        break;
      case Entry::Kind::kHardLink:
        // What fs.protected_hardlinks 0 would let the co-writer make; root
        // makes it here, as a hard link tells nobody who made it.
        if (::link(placePath(entry.target).c_str(), path.c_str()) != 0) {
          throw failed("hard link " + path);
        }
        break;
    }
  }
  // A decoy parent holding a folder of the same name, and the link that may
  // take the parent's place.
  make(area_ + "/Q", Who::kRoot, 0, 0755, nullptr);
  make(area_ + "/Q/cars", Who::kRoot, 0, 0777, nullptr);
  Random random(plan_.seed ^ 0x6465636full);
  std::string decoy = testing::archiveBytes({{"decoy.txt", random.bytes(700)}});
  make(area_ + "/Q/cars/car.viv", Who::kRoot, 0, 0666, &decoy);
  std::string decoyMember = random.bytes(500);
  make(area_ + "/Q/cars/carp.txt", Who::kRoot, 0, 0666, &decoyMember);
  if (plan_.fileSystem != testing::FileSystemKind::kExfat) {
    std::string link = area_ + "/Plink";
    if (::symlink("Q", link.c_str()) != 0 ||
        ::lchown(link.c_str(), cast_.uid[static_cast<std::size_t>(Who::kCowriter)], share) != 0) {
      throw failed("link " + link);
    }
  }
}

}  // namespace bale::adversary
