/*
 * Feeds checkMember one entry at a time against an archive of 100 bytes named car.viv and compares
 * the failure number, or none for a member that may be written. No file is involved: foldsCase is
 * set by hand, so both kinds of folder are tried whatever the host.
 */
#include "unbaler/member_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "unbaler/member_path.h"

namespace bale {
namespace {

// What a run stops at, and what --list warns of, from the entry alone.
TEST(CheckMember, RefusesWhatARunRefusesInTheOrderItMeetsIt) {
  struct Case {
    const char* what;
    DirEntry entry;
    bool foldsCase;
    std::optional<FailureNumber> number;  // none: written
  };
  // Windows refuses a "." component: it would drop the dot.
  constexpr FailureNumber kThroughDot = kWindowsNames ? kBadFileName : kPathFileAccess;
  // Data at 20 with 5 bytes ends at 25, inside the 100; with 81 it ends at 101, one byte past.
  // Rows with two faults pin the order: "../a" past the end is still a bad name, and car.viv past
  // the end gives kPastEndOfFile, not kPathFileAccess.
  const Case cases[] = {
      {"a plain name", {20, 5, "carp.txt"}, false, {}},
      {"a name in a sub-folder", {20, 5, "sub\\car.viv"}, false, {}},
      {"a parent folder", {20, 5, "../escape.txt"}, false, kBadFileName},
      {"an absolute name", {20, 5, "/etc/escape.txt"}, false, kBadFileName},
      {"no name", {20, 5, ""}, false, kBadFileName},
      {"a folder alone", {20, 5, "sub/"}, false, kBadFileName},
      {"data past the end", {20, 81, "carp.txt"}, false, kPastEndOfFile},
      {"a refused name past the end", {20, 81, "../a"}, false, kBadFileName},
      {"the archive's name", {20, 5, "car.viv"}, false, kPathFileAccess},
      {"the archive's name in its folder", {20, 5, "./car.viv"}, false, kThroughDot},
      {"the archive's name past the end", {20, 81, "car.viv"}, false, kPastEndOfFile},
      {"another case, where case counts", {20, 5, "CAR.Viv"}, false, {}},
      {"another case, where the folder folds it", {20, 5, "CAR.Viv"}, true, kPathFileAccess},
      {"another case, through a dot folder", {20, 5, ".\\CAR.VIV"}, true, kThroughDot},
  };
  for (const Case& c : cases) {
    Result<std::string> path = checkMember(c.entry, 100, {"car.viv", c.foldsCase});
    std::optional<FailureNumber> number;
    if (!path.ok()) number = path.failure().number;
    EXPECT_EQ(number, c.number) << c.what;
  }
}

}  // namespace
}  // namespace bale
