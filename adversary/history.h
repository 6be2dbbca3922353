// What each file held while a round went on: every version the adversary
// wrote, and the writes between them, so that bytes a run put out can be
// told from bytes no file ever held at one instant.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adversary/plan.h"

namespace bale::adversary {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const Identity&) const = default;
};
Identity identityOf(const struct stat& info);

// One write between two versions: bytes put at an offset (in place, or at
// the end), or a cut to a length, which is atomic.
struct Change {
  enum class Kind : std::uint32_t { kWrite, kTruncate };
  Kind kind = Kind::kWrite;
  std::uint64_t offset = 0;  // kTruncate: the new length
  std::string data;
};

struct Object {
  Identity identity;
  std::string where;  // a path it had, for messages
  std::vector<std::string> versions;
  std::vector<Change> changes;  // changes[i] makes versions[i + 1] of versions[i]
  People readers = kEveryone;   // who could read it before the run
  Who owner = Who::kRoot;
  bool atStart = false;
  bool metadataChanged = false;  // an actor changed its mode, group or ACL

  const std::string& last() const { return versions.back(); }
};

// Whether `bytes` are the bytes at `offset` (the whole file where `whole`)
// of some state the object was in: a version, or any moment of a write
// between two, which puts its bytes in from the first to the last.
bool heldAtOneInstant(const Object& object, std::string_view bytes, std::uint64_t offset,
                      bool whole);

std::string applied(const std::string& version, const Change& change);

// An archive's directory, read independently of the programs' own code.
struct ArchiveEntry {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::string name;  // as a path beneath the folder: backslashes become '/'
};
// Nothing where the bytes are no whole archive: a short header, a directory
// or data past the end, a total that is not the length.
std::optional<std::vector<ArchiveEntry>> readArchive(std::string_view bytes);

class History {
 public:
  std::size_t add(Object object);
  Object& at(std::size_t index) { return objects_[index]; }
  const Object& at(std::size_t index) const { return objects_[index]; }
  std::size_t size() const { return objects_.size(); }
  // The newest object of that identity.
  std::optional<std::size_t> find(const Identity& identity) const;

  // What a name beneath the target folder led to, ever: the file itself,
  // or through a symbolic link at the name.
  void addAt(const std::string& name, std::size_t object) {
    atName_[name].insert(object);
    itselfAt_.insert({name, object});
  }
  void addBehindLinkAt(const std::string& name, std::size_t object) {
    atName_[name].insert(object);
  }
  const std::set<std::size_t>& atName(const std::string& name) const;
  // Whether the name led to that object only through a link, which a run
  // replaces as a link: then the object hands nothing on to what replaces it.
  bool onlyBehindLinkAt(const std::string& name, std::size_t object) const {
    return itselfAt_.count({name, object}) == 0;
  }

 private:
  std::vector<Object> objects_;
  std::map<Identity, std::size_t> byIdentity_;
  std::map<std::string, std::set<std::size_t>> atName_;
  std::set<std::pair<std::string, std::size_t>> itselfAt_;
};

}  // namespace bale::adversary
