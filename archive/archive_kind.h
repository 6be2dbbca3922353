// Whether a file is an archive of this format at all, told from its first
// eight bytes and its length before its directory is read.
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_source.h"

namespace bale {

// An archive begins with the magic, or, where another producer wrote a
// magic of its own, gives its own length as its total size. A file that
// does neither (a program, a picture, a tar file renamed) is
// kInvalidFileFormat naming `subject`; a file that does is taken, however
// broken the rest of it is.
Status checkArchiveKind(ByteSource& source, std::uint64_t fileSize, const std::string& subject);

}  // namespace bale
