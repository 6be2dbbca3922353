// The ways this host gives a finished output its name.
#pragma once

namespace bale {

// How a finished file gets its name; each way falls back to the next where
// the kernel or the file system refuses it.
enum class Naming {
  kLinkByHandle,     // an unnamed file linked by its descriptor
  kLinkThroughProc,  // the same through /proc/self/fd
  kTemporaryName,    // a named temporary file, renamed
};

// The best way this process has found so far; tests may start lower to
// exercise the fallbacks.
Naming currentNaming();
void setNaming(Naming to);

}  // namespace bale
