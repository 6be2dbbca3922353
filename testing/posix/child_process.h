// Runs a piece of a test in a forked child, where a limit or a lost right
// cannot leak into the rest of the suite. The piece answers an exit status.
#pragma once

#include <functional>

namespace bale::testing {

// -1 when the child did not exit normally.
int inChild(const std::function<int()>& body);

// As an ordinary user: root reads and writes everything, so refusals by
// the kernel need a child that has given root up.
int asOrdinaryUser(const std::function<int()>& body);

// With files limited to `bytes`, the kernel's "file too large" standing in
// for a full disk.
int withFileSizeLimit(unsigned long bytes, const std::function<int()>& body);

}  // namespace bale::testing
