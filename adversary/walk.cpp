/*
 * Looks at folder trees in three ways that share one depth-first descent and a content search. A
 * single pass records type, owner, mode and contents of what it meets, while forked processes,
 * each running as one user, repeat the descent on request and report which files open for them.
 * Requests and replies cross pipes as length-prefixed messages, one reply to a request. The
 * content search is separate: it hashes pieces of known files, then slides over other bytes to
 * find them again.
 */
#include "adversary/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "adversary/log.h"

namespace bale::adversary {

namespace {

// Indexed windows start at multiples of 32, so a run of 63 bytes always covers a whole one: a run
// starting at offset 1 spans 1 to 63 and holds the window 32 to 63.
constexpr std::size_t kWindow = 32;
constexpr std::uint64_t kBase = 0x100000001B3ull;

std::string readAll(int fd) {
  std::string bytes;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return bytes;
}

// Every entry beneath `path`, held by `folder`, depth first; `visit` is
// given the folder, the entry's name and its path.
void eachEntry(int folder, const std::string& path,
               const std::function<void(int, const std::string&, const std::string&)>& visit) {
  // fdopendir takes over the descriptor and closedir closes it, so the listing gets one of its
  // own; `folder` must stay open for the openat calls below.
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries) {
    if (listing >= 0) ::close(listing);
    return;
  }
  // The names are gathered and the listing closed before any descent, so each level holds one
  // descriptor, not two.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(entries)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(entries);
  for (const std::string& name : names) {
    std::string child = path;
    child += "/";
    child += name;
    visit(folder, name, child);
    // This open also decides whether to descend: it fails on a file, on a link, and on a folder
    // the calling user may not read. Refusing links keeps the walk from leaving the tree or
    // circling in it.
    int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
      eachEntry(sub, child, visit);
      ::close(sub);
    }
  }
}

void eachRoot(const std::vector<std::string>& roots,
              const std::function<void(int, const std::string&, const std::string&)>& visit) {
  for (const std::string& root : roots) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) continue;
    eachEntry(folder, root, visit);
    ::close(folder);
  }
}

// Opens `name` as a file to read, never through a link, never blocking.
int openToRead(int folder, const std::string& name) {
  return ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

Tree walkAsRoot(const std::vector<std::string>& roots) {
  Tree tree;
  eachRoot(roots, [&](int folder, const std::string& name, const std::string& path) {
    struct stat info {};
    // An entry removed since the listing was read is left out.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    Seen seen;
    seen.mode = info.st_mode & 07777;
    seen.uid = info.st_uid;
    seen.gid = info.st_gid;
    seen.identity = identityOf(info);
    if (S_ISREG(info.st_mode)) {
      seen.type = Seen::Type::kFile;
      int fd = openToRead(folder, name);
      if (fd >= 0) {
        seen.bytes = readAll(fd);
        char acl[512];
        ssize_t length = ::fgetxattr(fd, "system.posix_acl_access", acl, sizeof acl);
        if (length > 0) seen.acl.assign(acl, static_cast<std::size_t>(length));
        ::close(fd);
      }
    } else if (S_ISLNK(info.st_mode)) {
      seen.type = Seen::Type::kLink;
      char target[4096];
      ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
      // readlinkat writes no terminating 0, so the length comes from its result.
      if (length > 0) seen.target.assign(target, static_cast<std::size_t>(length));
    } else if (S_ISDIR(info.st_mode)) {
      seen.type = Seen::Type::kFolder;
    }
    tree[path] = std::move(seen);
  });
  return tree;
}

namespace {

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

bool readExactly(int fd, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd, into + done, size - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// One message: its length, then its bytes.
void send(int fd, const std::string& message) {
  // The length goes in the machine's own byte order, as both ends are one program forked. An empty
  // message still sends its eight bytes, so a reply with no files differs from a closed pipe.
  std::uint64_t length = message.size();
  writeAll(fd, std::string(reinterpret_cast<const char*>(&length), sizeof length) + message);
}

std::optional<std::string> receive(int fd) {
  std::uint64_t length = 0;
  if (!readExactly(fd, reinterpret_cast<char*>(&length), sizeof length)) return std::nullopt;
  std::string message(length, '\0');
  if (!readExactly(fd, message.data(), length)) return std::nullopt;
  return message;
}

// The walker's side: roots a line each in, "identity path" lines out.
[[noreturn]] void serveWalks(int ask, int answer) {
  for (;;) {
    std::optional<std::string> request = receive(ask);
    // No request means the asking end was closed. _exit skips the exit handlers and buffered
    // output inherited at the fork.
    if (!request) ::_exit(0);
    std::vector<std::string> roots;
    // Splits "/a\n/b" into "/a" and "/b"; after the last root `at` lies past the size, which ends
    // the loop.
    for (std::size_t at = 0; at < request->size();) {
      std::size_t end = request->find('\n', at);
      if (end == std::string::npos) end = request->size();
      roots.push_back(request->substr(at, end - at));
      at = end + 1;
    }
    std::string reply;
    eachRoot(roots, [&](int folder, const std::string& name, const std::string& path) {
      int fd = openToRead(folder, name);
      if (fd < 0) return;
      struct stat info {};
      // Folders open for reading too, and so does a FIFO without a writer under O_NONBLOCK; only
      // regular files are reported.
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        reply +=
            std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " + path + "\n";
      }
      ::close(fd);
    });
    send(answer, reply);
  }
}

}  // namespace

Walkers::Walkers(const Cast& cast) {
  for (Who who : {Who::kRunner, Who::kCowriter, Who::kThird}) {
    int asks[2];
    int answers[2];
    if (::pipe2(asks, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe2 failed");
    }
    pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(asks[1]);
      ::close(answers[0]);
      // This child inherited the pipe ends of the walkers made before it. Were it to keep them,
      // closing the parent's end would not show those walkers an end of file; O_CLOEXEC does not
      // help, as nothing is executed here.
      for (const Walker& other : walkers_) {
        if (other.pid > 0) ::close(other.ask), ::close(other.answer);
      }
      // Ends rather than walk with the rights of the process that forked it, which would give
      // wrong answers for this user.
      if (!become(cast, who)) ::_exit(125);
      serveWalks(asks[0], answers[1]);
    }
    ::close(asks[0]);
    ::close(answers[1]);
    walkers_[static_cast<std::size_t>(who)] = {child, asks[1], answers[0]};
  }
}

Walkers::~Walkers() {
  for (Walker& walker : walkers_) {
    if (walker.pid <= 0) continue;
    ::close(walker.ask);
    ::close(walker.answer);
    ::kill(walker.pid, SIGKILL);
    ::waitpid(walker.pid, nullptr, 0);
  }
}

std::vector<std::pair<std::string, Identity>> Walkers::readable(
    Who who, const std::vector<std::string>& roots) {
  const Walker& walker = walkers_[static_cast<std::size_t>(who)];
  std::string request;
  // Newlines go between roots, with none after the last, as the walker splits them.
  for (const std::string& root : roots) request += (request.empty() ? "" : "\n") + root;
  send(walker.ask, request);
  std::optional<std::string> reply = receive(walker.answer);
  if (!reply) throw std::runtime_error(std::string("the walker of the ") + nameOf(who) + " ended");
  std::vector<std::pair<std::string, Identity>> found;
  std::istringstream lines(*reply);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Identity identity;
    std::string path;
    fields >> identity.device >> identity.inode;
    // The numbers stop at the space before the path, and getline takes the rest, spaces included:
    // "5 12 /r/a b" leaves " /r/a b", whose first character is then dropped.
    std::getline(fields, path);
    found.emplace_back(path.substr(1), identity);
  }
  return found;
}

namespace {

// The hash of the window at the start of `bytes`, which holds one.
std::uint64_t hashOf(std::string_view bytes) {
  std::uint64_t hash = 0;
  for (std::size_t i = 0; i < kWindow; ++i) {
    hash = hash * kBase + static_cast<unsigned char>(bytes[i]);
  }
  return hash;
}

}  // namespace

void SecretIndex::add(std::size_t object, const std::string& bytes) {
  // A tail shorter than a window is not indexed: 100 bytes give windows at 0, 32 and 64.
  for (std::size_t at = 0; at + kWindow <= bytes.size(); at += kWindow) {
    std::uint64_t hash = hashOf(std::string_view(bytes).substr(at));
    // The hash's low 6 bits choose a bit and the next 15 one of the 32,768 words; found() must
    // split it the same way.
    filter_[(hash >> 6) % kFilterWords] |= std::uint64_t{1} << (hash & 63);
    // Keeps a pointer, not a copy: the string must stay alive and unchanged as long as the index
    // is searched.
    windows_[hash].push_back({object, &bytes, at});
  }
}

std::map<std::size_t, std::uint64_t> SecretIndex::found(std::string_view bytes) const {
  std::map<std::size_t, std::uint64_t> found;
  if (bytes.size() < kWindow || windows_.empty()) return found;
  std::uint64_t top = 1;
  // The base to the power 31, the weight of a window's oldest byte, needed to take that byte out
  // again.
  for (std::size_t i = 1; i < kWindow; ++i) top *= kBase;
  std::uint64_t hash = hashOf(bytes);
  for (std::size_t at = 0;; ++at) {
    // A clear bit proves the hash absent and saves the lookup; a set one may belong to another
    // hash.
    bool maybe = (filter_[(hash >> 6) % kFilterWords] >> (hash & 63) & 1) != 0;
    auto match = maybe ? windows_.find(hash) : windows_.end();
    if (match != windows_.end()) {
      for (const Window& window : match->second) {
        // Different windows can share a hash, so the bytes decide. Only an object's first offset
        // is kept.
        if (bytes.compare(at, kWindow,
                          std::string_view(*window.bytes).substr(window.at, kWindow)) == 0 &&
            found.count(window.object) == 0) {
          found[window.object] = at;
        }
      }
    }
    // Stops before the step below would read past the end: 33 bytes are tried at offsets 0 and 1.
    if (at + kWindow >= bytes.size()) break;
    // Drops the oldest byte, shifts the rest and adds the next, all modulo 2^64 as in hashOf, so
    // the result equals a fresh hash of the window at `at` + 1.
    hash = (hash - top * static_cast<unsigned char>(bytes[at])) * kBase +
           static_cast<unsigned char>(bytes[at + kWindow]);
  }
  return found;
}

}  // namespace bale::adversary
