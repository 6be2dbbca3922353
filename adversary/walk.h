// The round's world as root sees it, and as each user does: what every
// name is and holds, which files a user can read, and which of the bytes a
// user can read now belong to files they could not read before.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adversary/history.h"
#include "adversary/stage.h"

namespace bale::adversary {

struct Seen {
  enum class Type { kFile, kLink, kFolder, kOther };
  Type type = Type::kOther;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  Identity identity;
  std::string target;  // a link's
  std::string acl;     // system.posix_acl_access, empty where none
  std::string bytes;   // a file's
};

// Every name beneath the roots, links not followed, by path.
using Tree = std::map<std::string, Seen>;
Tree walkAsRoot(const std::vector<std::string>& roots);

// A process for each ordinary user, made once, that walks the round's
// folders as that user: which files they can open for reading.
class Walkers {
 public:
  explicit Walkers(const Cast& cast);
  ~Walkers();
  Walkers(const Walkers&) = delete;
  Walkers& operator=(const Walkers&) = delete;

  // Path and identity of every file beneath the roots `who` can open.
  std::vector<std::pair<std::string, Identity>> readable(Who who,
                                                         const std::vector<std::string>& roots);

 private:
  struct Walker {
    pid_t pid = -1;
    int ask = -1;
    int answer = -1;
  };
  std::array<Walker, kPeople> walkers_;
};

// Windows of the bytes of files some users could not read, to find them
// again in whatever a user can read afterwards: any run of 63 bytes or more.
class SecretIndex {
 public:
  void add(std::size_t object, const std::string& bytes);
  // The objects whose bytes `bytes` holds, and where.
  std::map<std::size_t, std::uint64_t> found(std::string_view bytes) const;
  bool empty() const { return windows_.empty(); }

 private:
  struct Window {
    std::size_t object;
    const std::string* bytes;
    std::size_t at;
  };
  std::unordered_map<std::uint64_t, std::vector<Window>> windows_;
  // One bit per hash's low bits, asked before the map: most bytes read
  // hold no secret.
  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(kFilterWords);
  static constexpr std::size_t kFilterWords = std::size_t{1} << 15;
};

}  // namespace bale::adversary
