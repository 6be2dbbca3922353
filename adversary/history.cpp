/*
 * Keeps the successive contents of each file and decides whether given bytes are what a file held
 * at some moment, including the moments in the middle of a write. Writes and truncations are
 * replayed on strings, giving a chain of versions joined by changes. An archive is parsed strictly
 * into its entries, whose offsets serve to look up ranges in those versions. Files are found by
 * identity or by the names that led to them.
 */
#include "adversary/history.h"

#include <algorithm>

namespace bale::adversary {

// An inode number is unique only within its file system, so the device is part of the identity.
Identity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Follows the file system in filling gaps with zeros: writing "X" at offset 5 of "abc" gives 6
// bytes, with zeros at 3 and 4. Truncating beyond the end pads in the same way.
std::string applied(const std::string& version, const Change& change) {
  if (change.kind == Change::Kind::kTruncate) {
    std::string cut = version;
    cut.resize(change.offset, '\0');
    return cut;
  }
  std::string written = version;
  if (written.size() < change.offset + change.data.size()) {
    written.resize(change.offset + change.data.size(), '\0');
  }
  written.replace(change.offset, change.data.size(), change.data);
  return written;
}

namespace {

bool isVersion(const std::string& version, std::string_view bytes, std::uint64_t offset,
               bool whole) {
  if (whole) return offset == 0 && version == bytes;
  // The size is tested first because substr throws if the offset lies past the end.
  return version.size() >= offset + bytes.size() &&
         std::string_view(version).substr(offset, bytes.size()) == bytes;
}

// A moment of a write in place, `change` over `old`: its bytes from the
// first up to some split point, the old ones after it.
bool isMomentOfWrite(const std::string& old, const Change& change, std::string_view bytes,
                     std::uint64_t offset, bool whole) {
  const std::uint64_t start = change.offset;
  const std::uint64_t end = change.offset + change.data.size();
  // Takes only writes that lie wholly within the old bytes; those that start exactly at the end
  // are left to isMomentOfAppend.
  if (change.kind != Change::Kind::kWrite || end > old.size()) return false;
  if (whole && (offset != 0 || bytes.size() != old.size())) return false;
  if (offset + bytes.size() > old.size()) return false;
  const std::uint64_t rangeEnd = offset + bytes.size();
  auto at = [&](std::uint64_t position) { return bytes[position - offset]; };
  // Outside the write, the old bytes.
  for (std::uint64_t p = offset; p < std::min(start, rangeEnd); ++p) {
    if (at(p) != old[p]) return false;
  }
  for (std::uint64_t p = std::max(end, offset); p < rangeEnd; ++p) {
    if (at(p) != old[p]) return false;
  }
  const std::uint64_t low = std::max(start, offset);
  const std::uint64_t high = std::min(end, rangeEnd);
  // The bytes asked about do not touch the write, and the loops above found them equal to the old
  // ones.
  if (low >= high) return true;
  // Finds how far the new bytes reach from the left and the old ones from the right; a split
  // exists if the two meet. With "bbbb" written over "aaaa", "bbaa" gives 2 and 2 and passes,
  // while "abba" gives 0 and 3 and fails.
  std::uint64_t newUpTo = low;
  while (newUpTo < high && at(newUpTo) == change.data[newUpTo - start]) ++newUpTo;
  std::uint64_t oldFrom = high;
  while (oldFrom > low && at(oldFrom - 1) == old[oldFrom - 1]) --oldFrom;
  return oldFrom <= newUpTo;
}

// A moment of bytes appended: the old file and a first part of them.
bool isMomentOfAppend(const std::string& old, const Change& change, std::string_view bytes,
                      bool whole) {
  if (!whole || change.kind != Change::Kind::kWrite || change.offset != old.size()) return false;
  if (bytes.size() < old.size() || bytes.size() > old.size() + change.data.size()) return false;
  return bytes.substr(0, old.size()) == old &&
         bytes.substr(old.size()) ==
             std::string_view(change.data).substr(0, bytes.size() - old.size());
}

}  // namespace

bool heldAtOneInstant(const Object& object, std::string_view bytes, std::uint64_t offset,
                      bool whole) {
  for (const std::string& version : object.versions) {
    if (isVersion(version, bytes, offset, whole)) return true;
  }
  // Relies on versions holding one more element than changes, so versions[i] is what the file held
  // before changes[i].
  for (std::size_t i = 0; i < object.changes.size(); ++i) {
    const std::string& old = object.versions[i];
    if (isMomentOfWrite(old, object.changes[i], bytes, offset, whole) ||
        isMomentOfAppend(old, object.changes[i], bytes, whole)) {
      return true;
    }
  }
  return false;
}

namespace {

// Reads four bytes, highest first, and refuses a first byte other than zero, so values stay below
// 2^24: 0, 1, 2, 3 gives 66051. The mask undoes the sign of a plain char.
std::optional<std::uint64_t> field(std::string_view bytes, std::size_t at) {
  if (at + 4 > bytes.size() || bytes[at] != '\0') return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(bytes[at + i] & 0xFF); };
  return (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

}  // namespace

std::optional<std::vector<ArchiveEntry>> readArchive(std::string_view bytes) {
  if (bytes.size() < 16 || bytes.substr(0, 4) != "BIGF") return std::nullopt;
  std::optional<std::uint64_t> total = field(bytes, 4);
  std::optional<std::uint64_t> count = field(bytes, 8);
  std::optional<std::uint64_t> header = field(bytes, 12);
  // The stated total must be the exact size, so an archive cut short is refused here.
  if (!total || !count || !header || *total != bytes.size() || *header > bytes.size()) {
    return std::nullopt;
  }
  std::vector<ArchiveEntry> entries;
  std::size_t at = 16;
  for (std::uint64_t i = 0; i < *count; ++i) {
    std::optional<std::uint64_t> offset = field(bytes, at);
    std::optional<std::uint64_t> size = field(bytes, at + 4);
    if (!offset || !size) return std::nullopt;
    std::size_t nameEnd = bytes.find('\0', at + 8);
    if (nameEnd == std::string_view::npos) return std::nullopt;
    ArchiveEntry entry{*offset, *size, std::string(bytes.substr(at + 8, nameEnd - at - 8))};
    // With forward slashes the names can be compared with paths beneath the target.
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    // Both numbers are below 2^24, so their 64-bit sum cannot wrap.
    if (entry.offset < *header || entry.offset + entry.size > bytes.size()) return std::nullopt;
    entries.push_back(std::move(entry));
    at = nameEnd + 1;
  }
  // The entries must end exactly where the header says: a single one named "a" takes 8 bytes and 2
  // for the name, from 16 up to 26.
  if (at != *header) return std::nullopt;
  return entries;
}

std::size_t History::add(Object object) {
  objects_.push_back(std::move(object));
  // If the identity is known already, it now leads to the newer object; the older one stays
  // reachable by its index.
  byIdentity_[objects_.back().identity] = objects_.size() - 1;
  return objects_.size() - 1;
}

std::optional<std::size_t> History::find(const Identity& identity) const {
  auto found = byIdentity_.find(identity);
  if (found == byIdentity_.end()) return std::nullopt;
  return found->second;
}

const std::set<std::size_t>& History::atName(const std::string& name) const {
  // A shared empty set lets an unknown name return a reference without being added to the map.
  static const std::set<std::size_t> kNone;
  auto found = atName_.find(name);
  return found == atName_.end() ? kNone : found->second;
}

}  // namespace bale::adversary
