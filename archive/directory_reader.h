// The reading pass: one forward pass over the header and the directory.
#pragma once

#include <string>

#include "archive/archive_layout.h"
#include "frame/byte_source.h"

namespace bale {

// Reads the header and `memberCount` entries from the start of `source`. It
// checks nothing of the archive's own claims; a source that ends inside the
// header, an entry or a name is failure 62, naming `subject`. Entries grow
// with the bytes actually read, never with the count.
Result<ArchiveDirectory> readDirectory(ByteSource& source, const std::string& subject);

}  // namespace bale
