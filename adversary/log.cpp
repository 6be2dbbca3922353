#include "adversary/log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace bale::adversary {

namespace {

struct Fixed {
  std::uint32_t kind;
  std::uint32_t op;
  std::int32_t error;
  std::uint32_t changeKind;
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t offset;
  std::uint64_t nameLength;
  std::uint64_t dataLength;
};

}  // namespace

Log::Log() : fd_(::memfd_create("adversary-log", MFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
}

Log::~Log() {
  ::close(fd_);
}

void Log::put(const Record& record) const {
  Fixed fixed{static_cast<std::uint32_t>(record.kind),
              record.op,
              record.error,
              static_cast<std::uint32_t>(record.change.kind),
              record.identity.device,
              record.identity.inode,
              record.change.offset,
              record.name.size(),
              record.change.data.size()};
  std::string bytes(sizeof fixed, '\0');
  std::memcpy(bytes.data(), &fixed, sizeof fixed);
  bytes += record.name;
  bytes += record.change.data;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

std::vector<Record> Log::records() const {
  std::string all;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    all.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  std::vector<Record> records;
  std::size_t at = 0;
  while (at + sizeof(Fixed) <= all.size()) {
    Fixed fixed{};
    std::memcpy(&fixed, all.data() + at, sizeof fixed);
    at += sizeof fixed;
    if (at + fixed.nameLength + fixed.dataLength > all.size()) break;
    Record record;
    record.kind = static_cast<Record::Kind>(fixed.kind);
    record.op = fixed.op;
    record.error = fixed.error;
    record.identity = {fixed.device, fixed.inode};
    record.name = all.substr(at, fixed.nameLength);
    at += fixed.nameLength;
    record.change.kind = static_cast<Change::Kind>(fixed.changeKind);
    record.change.offset = fixed.offset;
    record.change.data = all.substr(at, fixed.dataLength);
    at += fixed.dataLength;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace bale::adversary
