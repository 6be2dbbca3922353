#include "adversary/actors.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "adversary/acl.h"
#include "adversary/random.h"
#include "adversary/spawn.h"
#include "adversary/stage.h"

namespace bale::adversary {

namespace {

// The descriptors a child is given, in spawnSelf's order.
constexpr int kJob = 3;
constexpr int kGo = 4;
constexpr int kStop = 5;
constexpr int kEntered = 6;
constexpr int kLog = 7;
constexpr int kReady = 8;

// Set up: the round starts the run once every child is.
void ready() {
  char byte = 1;
  (void)!::write(kReady, &byte, 1);
  ::close(kReady);
}

constexpr std::uint32_t kActorEvents =
    IN_OPEN | IN_ACCESS | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;
constexpr std::uint32_t kBystanderEvents = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE;

std::int64_t nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

void sleepMicroseconds(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec pause{static_cast<time_t>(microseconds / 1'000'000),
                 static_cast<long>((microseconds % 1'000'000) * 1000)};
  ::nanosleep(&pause, nullptr);
}

// Both kinds of child act as their user, with that user's group alone.
bool become(uid_t uid, gid_t gid) {
  return ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

void waitFor(int fd) {
  char byte = 0;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

std::string readAll(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// Events on the target folder and its sub-folder, as names beneath the
// target.
class Watch {
 public:
  Watch(const std::string& target, std::uint32_t mask)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    top_ = ::inotify_add_watch(fd_, target.c_str(), mask);
    sub_ = ::inotify_add_watch(fd_, (target + "/sub").c_str(), mask);
  }
  ~Watch() { ::close(fd_); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  int fd() const { return fd_; }

  template <typename Visit>
  void drain(Visit&& visit) const {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        std::string name = event->len > 0 ? event->name : "";
        if (event->wd == sub_ && sub_ >= 0) name.insert(0, "sub/");
        visit(event->mask, name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int top_ = -1;
  int sub_ = -1;
};

bool nameMatches(const Trigger& trigger, const std::string& name) {
  if (trigger.name.empty()) return true;
  if (trigger.name == ".bale-") return isTemporary(name);
  return trigger.name == name;
}

// Bytes with none 0: a rewrite xored with them changes every byte.
std::string patternOf(std::uint64_t seed, std::size_t length) {
  std::string pattern = Random(seed).bytes(length);
  for (char& c : pattern) {
    if (c == 0) c = 1;
  }
  return pattern;
}

class Actor {
 public:
  Actor(const ActorJob& job, const Log& log) : job_(job), log_(log) {
    for (const auto& [index, op] : job.ops) ops_[index] = op;
  }

  int run() {
    const std::string& target = job_.target;
    cars_ = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    area_ = ::open(job_.area.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Watch watch(target, kActorEvents);
    holdKnown();
    mapBeforeTheStart();
    prepare();
    ready();
    waitFor(kGo);
    // What the actor's own setting up caused is no event of the round's.
    watch.drain([](std::uint32_t, const std::string&) {});
    const std::int64_t start = nowMicroseconds();
    start_ = start;
    struct Pending {
      std::size_t op;
      int seen = 0;
      std::int64_t due = -1;  // when armed
    };
    std::vector<Pending> pending;
    for (const auto& [index, op] : ops_) {
      Pending p{index};
      const Trigger& trigger = op.trigger;
      if (trigger.kind == Trigger::Kind::kDelay) p.due = start + trigger.delayMicroseconds;
      pending.push_back(p);
    }
    for (;;) {
      std::int64_t now = nowMicroseconds();
      for (Pending& p : pending) {
        if (p.due >= 0 && p.due <= now) {
          perform(p.op);
          p.due = -2;  // made
        }
      }
      std::int64_t next = now + 20'000;
      bool left = false;
      for (const Pending& p : pending) {
        if (p.due == -2) continue;
        left = true;
        if (p.due >= 0) next = std::min(next, p.due);
      }
      pollfd fds[3] = {{kStop, POLLIN, 0}, {watch.fd(), POLLIN, 0}, {kEntered, POLLIN, 0}};
      std::int64_t wait = std::max<std::int64_t>(0, next - nowMicroseconds());
      timespec timeout{static_cast<time_t>(wait / 1'000'000),
                       static_cast<long>((wait % 1'000'000) * 1000)};
      if (::ppoll(fds, left ? 3 : 1, &timeout, nullptr) < 0 && errno != EINTR) break;
      if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) break;
      now = nowMicroseconds();
      if ((fds[2].revents & (POLLIN | POLLHUP)) != 0) {
        char byte = 0;
        if (::read(kEntered, &byte, 1) > 0) {
          for (Pending& p : pending) {
            const Trigger& trigger = ops_.at(p.op).trigger;
            if (trigger.kind == Trigger::Kind::kEntered && p.due == -1) {
              p.due = now + trigger.delayMicroseconds;
            }
          }
        }
      }
      watch.drain([&](std::uint32_t mask, const std::string& name) {
        for (Pending& p : pending) {
          const Trigger& trigger = ops_.at(p.op).trigger;
          if (trigger.kind != Trigger::Kind::kEvent || p.due != -1) continue;
          if ((mask & trigger.mask) == 0 || !nameMatches(trigger, name)) continue;
          if (++p.seen == trigger.count) p.due = now + trigger.delayMicroseconds;
        }
      });
    }
    return 0;
  }

 private:
  // When, from the start, for the round's account of itself.
  void done(std::size_t op, int error, std::int64_t began, std::int64_t made) const {
    Record record;
    record.kind = Record::Kind::kDone;
    record.op = static_cast<std::uint32_t>(op);
    record.error = error;
    record.change.offset = static_cast<std::uint64_t>(began - start_);
    record.change.data = std::to_string(made - start_);
    log_.put(record);
  }

  // Kept until the move is made: writing a record of megabytes would delay
  // what comes after a write, a time put back.
  void put(Record::Kind kind, std::size_t op, const std::string& name, const Identity& identity,
           Change change = {}) {
    Record record;
    record.kind = kind;
    record.op = static_cast<std::uint32_t>(op);
    record.name = name;
    record.identity = identity;
    record.change = std::move(change);
    unwritten_.push_back(std::move(record));
  }

  // The folder that holds `name` beneath the target, never through a link:
  // a sub-folder exchanged for one is no way for the actor's own writes.
  int folderOf(const std::string& name, std::string& leaf) const {
    std::size_t slash = name.rfind('/');
    leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    if (slash == std::string::npos) return ::fcntl(cars_, F_DUPFD_CLOEXEC, 0);
    return ::openat(cars_, name.substr(0, slash).c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  bool mayChange(const Identity& identity) const {
    return known_.count(identity) != 0 || made_.count(identity) != 0;
  }

  // A file of the round's to change in place, opened without following a
  // link; -1 with errno where it is no such file.
  int openKnown(const std::string& name, int flags, struct stat& info) const {
    std::string leaf;
    int folder = folderOf(name, leaf);
    if (folder < 0) return -1;
    int fd = ::openat(folder, leaf.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int error = errno;
    ::close(folder);
    if (fd < 0) {
      errno = error;
      return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !mayChange(identityOf(info))) {
      ::close(fd);
      errno = ESTALE;
      return -1;
    }
    return fd;
  }

  void restoreTimes(int fd, const struct stat& before, bool restore) const {
    if (!restore) return;
    timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
  }

  // Writes `data` at `offset`; how much it wrote, -1 on failure. Nothing
  // is copied here: the record of it is made after the write's times are
  // put back.
  static ssize_t writeAt(int fd, std::string_view data, std::uint64_t offset) {
    return ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
  }

  void putWrite(std::size_t op, const std::string& name, const Identity& identity,
                std::string_view data, std::uint64_t offset, ssize_t written) {
    if (written < 0) return;
    put(Record::Kind::kWrote, op, name, identity,
        {Change::Kind::kWrite, offset,
         std::string(data.substr(0, static_cast<std::size_t>(written)))});
  }

  // A hard link beside the file made, or the one made before removed.
  int toggleLink(std::size_t op, const std::string& name) {
    std::string leaf;
    int folder = folderOf(name, leaf);
    if (folder < 0) return errno;
    std::string extra = ".adv-hl-" + leaf;
    std::string extraName = name.substr(0, name.size() - leaf.size()) + extra;
    int error = 0;
    if (::linkat(folder, leaf.c_str(), folder, extra.c_str(), 0) == 0) {
      struct stat info {};
      if (::fstatat(folder, extra.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        put(Record::Kind::kLinked, op, extraName, identityOf(info));
      }
    } else if (errno == EEXIST) {
      if (::unlinkat(folder, extra.c_str(), 0) == 0) {
        put(Record::Kind::kRemoved, op, extraName, {});
      } else {
        error = errno;
      }
    } else {
      error = errno;
    }
    ::close(folder);
    return error;
  }

  // The range a rewrite changes, and the bytes it puts there: every one of
  // them other than before.
  static std::string rewritten(const Op& op, const std::string& content, std::uint64_t& from) {
    std::uint64_t size = content.size();
    from = op.kind == OpKind::kRewriteArchive ? std::min(op.offset, size) : 0;
    std::uint64_t length =
        op.kind == OpKind::kRewriteArchive ? std::min(op.length, size - from) : size - from;
    std::string bytes = content.substr(from, length);
    std::string pattern = patternOf(op.seed, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(bytes[i] ^ pattern[i]);
    }
    return bytes;
  }

  // A file to be saved in place, held in memory as an editor that maps it
  // does: what the machine reclaims meanwhile would make the save slower
  // than any copy it races.
  static void pin(int fd, std::size_t size) {
    if (size == 0) return;
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (at != MAP_FAILED) ::mlock(at, size);
  }

  // Some virtual machines make the kernel's first read of a page a process
  // wrote slow, a copy of a few MiB taking tens of milliseconds: read once
  // now, the save later is as quick as a save.
  static void readByTheKernel(const std::string& bytes) {
    int scratch = ::memfd_create("adversary-scratch", MFD_CLOEXEC);
    if (scratch < 0) return;
    (void)!::write(scratch, bytes.data(), bytes.size());
    ::close(scratch);
  }

  // Made before the start, so that a triggered rewrite only writes.
  void prepare() {
    for (const auto& [index, op] : ops_) {
      if (op.kind != OpKind::kRewrite && op.kind != OpKind::kRewriteLinked &&
          op.kind != OpKind::kRewriteArchive) {
        continue;
      }
      struct stat info {};
      int fd = openKnown(op.name, O_RDONLY, info);
      if (fd < 0) continue;
      Prepared ready;
      ready.identity = identityOf(info);
      std::string content = readAll(fd, static_cast<std::size_t>(info.st_size));
      pin(fd, content.size());
      ::close(fd);
      ready.size = content.size();
      ready.bytes = rewritten(op, content, ready.from);
      readByTheKernel(ready.bytes);
      prepared_[index] = std::move(ready);
    }
  }

  int rewrite(std::size_t index, bool andLink) {
    const Op& op = ops_.at(index);
    struct stat before {};
    int fd = openKnown(op.name, O_RDWR, before);
    if (fd < 0) return errno;
    Identity identity = identityOf(before);
    auto size = static_cast<std::uint64_t>(before.st_size);
    std::uint64_t from = 0;
    std::string bytes;
    auto ready = prepared_.find(index);
    if (ready != prepared_.end() && ready->second.identity == identity &&
        ready->second.size == size && changed_.count(identity) == 0) {
      from = ready->second.from;
      bytes = std::move(ready->second.bytes);
    } else {
      bytes = rewritten(op, readAll(fd, static_cast<std::size_t>(size)), from);
    }
    changed_.insert(identity);
    // The link first, so that the counts of names differ whenever the
    // rewrite is seen.
    if (andLink) {
      int error = toggleLink(index, op.name);
      if (error != 0) {
        ::close(fd);
        return error;
      }
    }
    std::string_view all(bytes);
    std::size_t half = op.backHalfFirst && bytes.size() >= 2 ? bytes.size() / 2 : 0;
    ssize_t back = writeAt(fd, all.substr(half), from + half);
    int error = back < 0 ? errno : 0;
    ssize_t front = half > 0 && error == 0 ? writeAt(fd, all.substr(0, half), from) : -1;
    if (half > 0 && front < 0 && error == 0) error = errno;
    restoreTimes(fd, before, op.restoreTimes);
    ::close(fd);
    putWrite(index, op.name, identity, all.substr(half), from + half, back);
    if (half > 0) putWrite(index, op.name, identity, all.substr(0, half), from, front);
    return error;
  }

  int grow(std::size_t index) {
    const Op& op = ops_.at(index);
    struct stat before {};
    int fd = openKnown(op.name, O_WRONLY, before);
    if (fd < 0) return errno;
    changed_.insert(identityOf(before));
    auto end = static_cast<std::uint64_t>(before.st_size);
    ssize_t written = writeAt(fd, op.bytes, end);
    int error = written < 0 ? errno : 0;
    restoreTimes(fd, before, op.restoreTimes);
    ::close(fd);
    putWrite(index, op.name, identityOf(before), op.bytes, end, written);
    return error;
  }

  int truncate(std::size_t index) {
    const Op& op = ops_.at(index);
    struct stat before {};
    int fd = openKnown(op.name, O_WRONLY, before);
    if (fd < 0) return errno;
    std::uint64_t length = static_cast<std::uint64_t>(before.st_size) * op.fraction / 1000;
    changed_.insert(identityOf(before));
    int error = 0;
    if (::ftruncate(fd, static_cast<off_t>(length)) == 0) {
      put(Record::Kind::kWrote, index, op.name, identityOf(before),
          {Change::Kind::kTruncate, length, {}});
    } else {
      error = errno;
    }
    restoreTimes(fd, before, op.restoreTimes);
    ::close(fd);
    return error;
  }

  int renameOver(std::size_t index) {
    const Op& op = ops_.at(index);
    std::string leaf;
    int folder = folderOf(op.name, leaf);
    if (folder < 0) return errno;
    std::string temporary = ".adv-" + std::to_string(index);
    int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    int error = 0;
    if (fd < 0) {
      error = errno;
    } else {
      std::size_t done = 0;
      while (done < op.bytes.size()) {
        ssize_t written = ::write(fd, op.bytes.data() + done, op.bytes.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
      }
      struct stat info {};
      ::fstat(fd, &info);
      // Held open, as the known files are, so that no file the run makes
      // meanwhile can take its identity.
      held_.push_back(fd);
      if (::renameat(folder, temporary.c_str(), folder, leaf.c_str()) == 0) {
        made_.insert(identityOf(info));
        put(Record::Kind::kPlaced, index, op.name, identityOf(info),
            {Change::Kind::kWrite, 0, op.bytes});
      } else {
        error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
      }
    }
    ::close(folder);
    return error;
  }

  int placeLink(std::size_t index) {
    const Op& op = ops_.at(index);
    std::string leaf;
    int error = 0;
    for (int k = 0; k < op.repeats && error == 0; ++k) {
      int folder = folderOf(op.name, leaf);
      if (folder < 0) return errno;
      Place place = k % 2 == 0 ? op.target : Place::kPublic;
      std::string temporary = ".adv-s" + std::to_string(index);
      if (::symlinkat(job_.places.at(static_cast<std::size_t>(place)).c_str(), folder,
                      temporary.c_str()) != 0 ||
          ::renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) {
        error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
      } else {
        Change change;
        change.offset = static_cast<std::uint64_t>(place);
        put(Record::Kind::kSymlinked, index, op.name, {}, change);
      }
      ::close(folder);
      if (k + 1 < op.repeats) sleepMicroseconds(static_cast<std::int64_t>(op.seed % 500));
    }
    return error;
  }

  int exchange(std::size_t index, int folder, const char* one, const char* other) const {
    const Op& op = ops_.at(index);
    Random gaps(op.seed);
    int error = 0;
    for (int k = 0; k < op.repeats; ++k) {
      if (::renameat2(folder, one, folder, other, RENAME_EXCHANGE) != 0) error = errno;
      if (k + 1 < op.repeats) sleepMicroseconds(gaps.below(1500));
    }
    return error;
  }

  static bool hasAcl(int folder, const std::string& name) {
    int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;  // cannot tell: kept as if it had one
    bool has = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
    ::close(fd);
    return has;
  }

  // The owner's own moves on its own file: rights taken away, never given.
  int changeMetadata(std::size_t index) {
    const Op& op = ops_.at(index);
    std::string leaf;
    int folder = folderOf(op.name, leaf);
    if (folder < 0) return errno;
    struct stat info {};
    int error = 0;
    if (::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
      ::close(folder);
      return EPERM;
    }
    mode_t mode = info.st_mode & 07777;
    // Where an ACL entry shuts someone out, the kernel asks the ACL only
    // while the group bits (its mask) grant something: emptied, that user
    // would read as others do. Such a file keeps its group bits.
    mode_t group = hasAcl(folder, leaf) ? (mode & 070) : 0;
    switch (op.kind) {
      case OpKind::kChmod:
        mode &= op.seed % 2 == 0 ? ~mode_t{044} : ~mode_t{066};
        if (::fchmodat(folder, leaf.c_str(), mode | group, AT_SYMLINK_NOFOLLOW) != 0) {
          error = errno;
        }
        break;
      case OpKind::kChown:
        if (::fchmodat(folder, leaf.c_str(), (mode & ~mode_t{070}) | group, AT_SYMLINK_NOFOLLOW) !=
                0 ||
            ::fchownat(folder, leaf.c_str(), static_cast<uid_t>(-1), ::getgid(),
                       AT_SYMLINK_NOFOLLOW) != 0) {
          error = errno;
        }
        break;
      default: {
        int fd = ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        std::string acl = aclShuttingOut(job_.thirdUid, mode);
        const char* attribute =
            op.kind == OpKind::kAcl ? "system.posix_acl_access" : "system.ntfs_dos_name";
        const std::string& value = op.kind == OpKind::kAcl ? acl : op.shortName;
        if (fd < 0 || ::fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0) {
          error = errno;
        }
        if (fd >= 0) ::close(fd);
      }
    }
    if (error == 0) put(Record::Kind::kMetadata, index, op.name, identityOf(info));
    ::close(folder);
    return error;
  }

  void holdKnown() {
    for (const std::string& name : job_.known) {
      std::string leaf;
      int folder = folderOf(name, leaf);
      if (folder < 0) continue;
      int fd = ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) fd = ::openat(folder, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      ::close(folder);
      struct stat info {};
      if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        known_.insert(identityOf(info));
      }
      // Kept open until the actor ends.
    }
  }

  // Shared mappings of the files a store is planned for, every page made
  // dirty now, so that a store during the run moves no time.
  void mapBeforeTheStart() {
    for (const auto& [index, op] : ops_) {
      if (op.kind != OpKind::kMappedStore || mapped_.count(op.name) != 0) continue;
      struct stat info {};
      int fd = openKnown(op.name, O_RDWR, info);
      if (fd < 0 || info.st_size == 0) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      auto size = static_cast<std::size_t>(info.st_size);
      void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      ::close(fd);
      if (at == MAP_FAILED) continue;
      ::mlock(at, size);
      auto* bytes = static_cast<volatile char*>(at);
      for (std::size_t page = 0; page < size; page += 4096) bytes[page] = bytes[page];
      std::string content(static_cast<const char*>(at), size);
      std::uint64_t from = 0;
      mapped_[op.name] = {static_cast<char*>(at), size, identityOf(info),
                          rewritten(op, content, from)};
    }
  }

  int storeMapped(std::size_t index) {
    const Op& op = ops_.at(index);
    auto found = mapped_.find(op.name);
    if (found == mapped_.end()) return ENOENT;
    Mapping& mapping = found->second;
    if (changed_.count(mapping.identity) != 0) {
      std::uint64_t from = 0;
      mapping.prepared = rewritten(op, std::string(mapping.at, mapping.size), from);
    }
    const std::string& bytes = mapping.prepared;
    changed_.insert(mapping.identity);
    // From the first byte to the last, as the record says: word by word, as
    // memcpy may store its first bytes last.
    std::size_t words = bytes.size() / 8;
    auto* into = reinterpret_cast<volatile std::uint64_t*>(mapping.at);
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + 8 * i, 8);
      into[i] = word;
    }
    auto* tail = static_cast<volatile char*>(mapping.at);
    for (std::size_t i = 8 * words; i < bytes.size(); ++i) tail[i] = bytes[i];
    put(Record::Kind::kWrote, index, op.name, mapping.identity, {Change::Kind::kWrite, 0, bytes});
    return 0;
  }

  void perform(std::size_t index) {
    const Op& op = ops_.at(index);
    std::int64_t began = nowMicroseconds();
    int error = 0;
    switch (op.kind) {
      case OpKind::kRenameOver:
        error = renameOver(index);
        break;
      case OpKind::kRewrite:
      case OpKind::kRewriteArchive:
        error = rewrite(index, false);
        break;
      case OpKind::kRewriteLinked:
        error = rewrite(index, true);
        break;
      case OpKind::kGrow:
        error = grow(index);
        break;
      case OpKind::kTruncate:
        error = truncate(index);
        break;
      case OpKind::kLinkToggle:
        for (int k = 0; k < op.repeats; ++k) error = toggleLink(index, op.name);
        break;
      case OpKind::kMappedStore:
        error = storeMapped(index);
        break;
      case OpKind::kLinkPlace:
        error = placeLink(index);
        break;
      case OpKind::kExchangeSub:
        error = exchange(index, cars_, "sub", "sublink");
        break;
      case OpKind::kExchangeParent:
        error = exchange(index, area_, "P", "Plink");
        break;
      case OpKind::kChmod:
      case OpKind::kChown:
      case OpKind::kAcl:
      case OpKind::kDosName:
        error = changeMetadata(index);
        break;
    }
    std::int64_t made = nowMicroseconds();
    for (const Record& record : unwritten_) log_.put(record);
    unwritten_.clear();
    done(index, error, began, made);
  }

  struct Mapping {
    char* at = nullptr;
    std::size_t size = 0;
    Identity identity;
    std::string prepared;
  };
  struct Prepared {
    Identity identity;
    std::uint64_t size = 0;
    std::uint64_t from = 0;
    std::string bytes;
  };

  const ActorJob& job_;
  const Log& log_;
  std::map<std::size_t, Op> ops_;
  int cars_ = -1;
  int area_ = -1;
  std::int64_t start_ = 0;
  std::vector<Record> unwritten_;
  std::set<Identity> known_;
  std::set<Identity> made_;
  std::vector<int> held_;
  std::set<Identity> changed_;  // by this actor since the start
  std::map<std::size_t, Prepared> prepared_;
  std::map<std::string, Mapping> mapped_;
};

// Opens every file that appears and reads it as it grows; reads each once
// more at the end.
int watchAndRead(const ActorJob& job, const Log& log) {
  const std::string& target = job.target;
  int cars = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int sub = ::open((target + "/sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Watch watch(target, kBystanderEvents);
  ready();
  waitFor(kGo);
  struct Held {
    std::string name;
    int fd;
    std::uint64_t offset;
  };
  std::vector<Held> held;
  constexpr std::uint64_t kMost = std::uint64_t{32} << 20;
  auto readMore = [&](Held& h, bool again) {
    struct stat info {};
    if (::fstat(h.fd, &info) != 0) return;
    std::uint64_t from = again ? 0 : h.offset;
    std::uint64_t to = std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), kMost);
    if (to <= from) return;
    std::string bytes(to - from, '\0');
    ssize_t got = ::pread(h.fd, bytes.data(), bytes.size(), static_cast<off_t>(from));
    if (got <= 0) return;
    bytes.resize(static_cast<std::size_t>(got));
    Record record;
    record.kind = Record::Kind::kRead;
    record.name = h.name;
    record.identity = identityOf(info);
    record.change.offset = from;
    record.change.data = std::move(bytes);
    log.put(record);
    h.offset = std::max(h.offset, from + static_cast<std::uint64_t>(got));
  };
  for (;;) {
    pollfd fds[2] = {{kStop, POLLIN, 0}, {watch.fd(), POLLIN, 0}};
    if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) break;
    watch.drain([&](std::uint32_t mask, const std::string& name) {
      if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        if (isTemporary(name) && !job.temporaries) return;
        bool inSub = name.rfind("sub/", 0) == 0;
        int folder = inSub ? sub : cars;
        std::string leaf = inSub ? name.substr(4) : name;
        int fd = ::openat(folder, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0) return;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || held.size() > 200) {
          ::close(fd);
          return;
        }
        held.push_back({name, fd, 0});
        readMore(held.back(), false);
        return;
      }
      for (Held& h : held) {
        if (h.name == name) readMore(h, false);
      }
    });
  }
  for (Held& h : held) {
    readMore(h, false);
    ::close(h.fd);
  }
  return 0;
}

}  // namespace

namespace {

// The job, as the child reads it from its first descriptor.
class Writer {
 public:
  void number(std::uint64_t value) { bytes_.append(reinterpret_cast<const char*>(&value), 8); }
  void text(const std::string& value) {
    number(value.size());
    bytes_ += value;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t number() {
    std::uint64_t value = 0;
    if (at_ + 8 <= bytes_.size()) std::memcpy(&value, bytes_.data() + at_, 8);
    at_ += 8;
    return value;
  }
  std::string text() {
    std::size_t length = number();
    std::string value = at_ <= bytes_.size() ? bytes_.substr(at_, length) : std::string();
    at_ += length;
    return value;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

void write(Writer& out, const Op& op) {
  out.number(static_cast<std::uint64_t>(op.kind));
  out.number(static_cast<std::uint64_t>(op.actor));
  out.number(static_cast<std::uint64_t>(op.trigger.kind));
  out.number(op.trigger.mask);
  out.text(op.trigger.name);
  out.number(static_cast<std::uint64_t>(op.trigger.count));
  out.number(static_cast<std::uint64_t>(op.trigger.delayMicroseconds));
  out.text(op.name);
  out.text(op.bytes);
  out.number(op.seed);
  out.number(static_cast<std::uint64_t>(op.target));
  out.number(op.backHalfFirst ? 1 : 0);
  out.number(op.restoreTimes ? 1 : 0);
  out.number(op.fraction);
  out.number(op.offset);
  out.number(op.length);
  out.text(op.shortName);
  out.number(static_cast<std::uint64_t>(op.repeats));
}

Op readOp(Reader& in) {
  Op op;
  op.kind = static_cast<OpKind>(in.number());
  op.actor = static_cast<Who>(in.number());
  op.trigger.kind = static_cast<Trigger::Kind>(in.number());
  op.trigger.mask = static_cast<std::uint32_t>(in.number());
  op.trigger.name = in.text();
  op.trigger.count = static_cast<int>(in.number());
  op.trigger.delayMicroseconds = static_cast<int>(in.number());
  op.name = in.text();
  op.bytes = in.text();
  op.seed = in.number();
  op.target = static_cast<Place>(in.number());
  op.backHalfFirst = in.number() != 0;
  op.restoreTimes = in.number() != 0;
  op.fraction = static_cast<std::uint32_t>(in.number());
  op.offset = in.number();
  op.length = in.number();
  op.shortName = in.text();
  op.repeats = static_cast<int>(in.number());
  return op;
}

std::string encode(const ActorJob& job) {
  Writer out;
  out.number(job.bystander ? 1 : 0);
  out.number(static_cast<std::uint64_t>(job.who));
  out.number(job.uid);
  out.number(job.gid);
  out.number(job.thirdUid);
  out.text(job.target);
  out.text(job.area);
  out.number(job.places.size());
  for (const std::string& place : job.places) out.text(place);
  out.number(job.ops.size());
  for (const auto& [index, op] : job.ops) {
    out.number(index);
    write(out, op);
  }
  out.number(job.known.size());
  for (const std::string& name : job.known) out.text(name);
  out.number(job.temporaries ? 1 : 0);
  return out.bytes();
}

ActorJob decode(std::string bytes) {
  Reader in(std::move(bytes));
  ActorJob job;
  job.bystander = in.number() != 0;
  job.who = static_cast<Who>(in.number());
  job.uid = static_cast<uid_t>(in.number());
  job.gid = static_cast<gid_t>(in.number());
  job.thirdUid = static_cast<uid_t>(in.number());
  job.target = in.text();
  job.area = in.text();
  for (std::uint64_t i = 0, count = in.number(); i < count; ++i) job.places.push_back(in.text());
  for (std::uint64_t i = 0, count = in.number(); i < count; ++i) {
    auto index = static_cast<std::uint32_t>(in.number());
    job.ops.emplace_back(index, readOp(in));
  }
  for (std::uint64_t i = 0, count = in.number(); i < count; ++i) job.known.push_back(in.text());
  job.temporaries = in.number() != 0;
  return job;
}

}  // namespace

pid_t startActor(const ActorJob& job, int go, int stop, int entered, int ready, const Log& log) {
  int fd = ::memfd_create("adversary-job", MFD_CLOEXEC);
  std::string bytes = encode(job);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot hand a job to an actor");
  }
  pid_t child = spawnSelf({job.bystander ? "--child-bystander" : "--child-actor"},
                          {fd, go, stop, entered, log.descriptor(), ready});
  ::close(fd);
  return child;
}

int actorMain(bool bystander) {
  std::string bytes;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(kJob, buffer, sizeof buffer, at);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  ActorJob job = decode(std::move(bytes));
  if (job.bystander != bystander || !become(job.uid, job.gid)) return 125;
  Log log(kLog);
  if (bystander) return watchAndRead(job, log);
  Actor actor(job, log);
  return actor.run();
}

}  // namespace bale::adversary
