// What an actor or a bystander did, handed back to the round: records
// written into an unnamed file in memory that the child inherits and the
// round reads once the child has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adversary/history.h"

namespace bale::adversary {

struct Record {
  enum class Kind : std::uint32_t {
    kDone,       // an op was made; error is its errno, 0 when it worked
    kPlaced,     // a new file took `name`: identity, data its bytes
    kLinked,     // a hard link `name` to the file of that identity
    kSymlinked,  // a symbolic link `name` to the place of number `offset`
    kRemoved,    // `name` was taken away
    kWrote,      // a change to the file of that identity
    kMetadata,   // its mode, group or ACL was changed
    kRead,       // a bystander read data at offset of `name`
  };
  Kind kind = Kind::kDone;
  std::uint32_t op = 0;
  std::int32_t error = 0;
  Identity identity;
  std::string name;
  Change change;  // kWrote; kRead and kPlaced use its offset and data
};

class Log {
 public:
  Log();
  // A child's: the log it was given as `fd`.
  explicit Log(int fd) : fd_(fd) {}
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  int descriptor() const { return fd_; }
  // From a child; each record whole, in one write.
  void put(const Record& record) const;
  std::vector<Record> records() const;

 private:
  int fd_ = -1;
};

}  // namespace bale::adversary
