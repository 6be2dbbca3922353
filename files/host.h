// What each host folder of files/ gives the shared code of files/: the
// system calls behind File and Folder. Nothing outside files/ sees them.
#pragma once

#include <string>

#include "base/result.h"
#include "files/file.h"

namespace bale::host {

// An existing regular file at `path`, as File::openForReading promises it.
Result<File> openForReading(const std::string& path);

// Which file or folder `handle` holds; unknown when the system will not say.
FileIdentity handleIdentity(NativeHandle handle);

// Which file `path` leads to, links followed; unknown when it leads nowhere.
FileIdentity pathIdentity(const std::string& path);

}  // namespace bale::host
