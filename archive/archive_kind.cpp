/*
 * Reads at most eight bytes and accepts them for the magic or for a 24-bit total equal to the
 * file's length.
 */
#include "archive/archive_kind.h"

#include <algorithm>
#include <array>

#include "archive/archive_layout.h"
#include "archive/value_field.h"

namespace bale {

Status checkArchiveKind(ByteSource& source, std::uint64_t fileSize, const std::string& subject) {
  constexpr std::size_t kFront = kMagic.size() + kValueFieldLength;
  std::array<std::uint8_t, kFront> front{};
  std::size_t got = 0;
  while (got < front.size()) {
    BALE_ASSIGN_OR_RETURN(std::size_t more, source.readAt(got, std::span(front).subspan(got)));
    if (more == 0) break;
    got += more;
  }
  // Four bytes suffice for the magic, so a file cut short after it passes; the total needs all
  // eight, and front[4] is not looked at.
  if (got >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), front.begin())) return {};
  if (got == front.size() &&
      static_cast<std::uint64_t>(read24(front[5], front[6], front[7])) == fileSize) {
    return {};
  }
  return makeFailure(kInvalidFileFormat, subject, "not a BIGF archive");
}

}  // namespace bale
