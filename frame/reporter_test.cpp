/*
 * Compares the exact text a Reporter writes for each kind of line, with a string stream standing
 * in for standard error.
 */
#include "frame/reporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace bale {
namespace {

TEST(Reporter, EveryLineIsTheProgramsNameThenItsText) {
  // The subject holds a real newline; the expected line has a backslash and an n there, so the
  // report stays on one line.
  Failure named = makeFailure(kDeviceIoError, "sub/a\nb.fce", "Input/output error");
  named.source = "Unbaler";  // a box's title, never on a line
  struct Case {
    const char* what;
    std::function<void(const Reporter&)> report;
    std::string lines;
  };
  const Case cases[] = {
      {"a failure, what came from outside escaped", [&](const Reporter& r) { r.failure(named); },
       "unbaler: Error # 57 : Device I/O error: sub/a\\nb.fce (Input/output error)\n"},
      {"a failure of a number alone", [](const Reporter& r) { r.failure(makeFailure(kDiskFull)); },
       "unbaler: Error # 61 : Disk full\n"},
      {"a note", [](const Reporter& r) { r.line("no catalogue member in .; no archive written"); },
       "unbaler: no catalogue member in .; no archive written\n"},
      {"a usage error, then where to read the usage",
       [](const Reporter& r) { r.usage("one path at most"); },
       "unbaler: one path at most\nTry 'unbaler --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    // A new stream for each case keeps earlier output out of the comparison. The Reporter holds
    // only a pointer to it, so the stream must outlive it.
    std::ostringstream stream;
    c.report(Reporter("unbaler", stream));
    EXPECT_EQ(stream.str(), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace bale
