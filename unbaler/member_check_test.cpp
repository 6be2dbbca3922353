/*
 * Puts a table of entries through checkMember against an archive of 100 bytes named car.viv, and
 * compares the failure number alone, not the path or the subject. Rows with two faults pin the
 * order of the checks; rows that differ in one setting show what letter folding and the unit of
 * length change.
 */
#include "unbaler/member_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    bool inUtf16Units = false;            // as NTFS and exFAT count a name's length
  };
  // Windows refuses a "." component: it would drop the dot.
  constexpr FailureNumber kThroughDot = kWindowsNames ? kBadFileName : kPathFileAccess;
  // The limit is 255 in every case, so this name just fits.
  const std::string longest(255, 'a');
  const std::string tooLong(300, 'a');
  std::string twoByteLetters;  // 256 bytes, 128 letters
  // One letter in UTF-8: two bytes, but a single UTF-16 unit.
  for (int i = 0; i < 128; ++i) twoByteLetters += "\xC3\xA9";
  // The numbers in an entry are offset and size: 20 + 5 = 25 lies within the 100 bytes, 20 + 81 =
  // 101 is one past them.
  std::vector<Case> cases = {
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
      {"the folder itself", {20, 5, "."}, false, kThroughDot},
      {"a sub-folder itself", {20, 5, "sub/."}, false, kThroughDot},
      {"the folder itself past the end", {20, 81, "sub\\."}, false, kThroughDot},
      {"a name of 255 bytes", {20, 5, longest}, false, {}},
      {"a name of 300 bytes", {20, 5, tooLong}, false, kBadFileName},
      {"a folder of 300 bytes", {20, 5, tooLong + "/a.txt"}, false, kBadFileName},
      {"300 bytes past the end", {20, 81, tooLong}, false, kBadFileName},
      {"300 bytes counted in UTF-16", {20, 5, tooLong}, false, kBadFileName, true},
  };
  // Windows takes the bytes in its code page first.
  if (!kWindowsNames) {
    // 256 bytes are one over the limit.
    cases.push_back(
        {"128 letters of 2 bytes counted in bytes", {20, 5, twoByteLetters}, false, kBadFileName});
    // The same name counts as 128 units here and fits.
    cases.push_back(
        {"128 letters of 2 bytes counted in UTF-16", {20, 5, twoByteLetters}, false, {}, true});
  }
  for (const Case& c : cases) {
    Folder::NameLimit limit{.length = 255, .inUtf16Units = c.inUtf16Units};
    Result<std::string> path = checkMember(c.entry, 100, {"car.viv", c.foldsCase, limit});
    std::optional<FailureNumber> number;
    // Stays empty when a path comes back, which matches the {} of a row that expects no failure.
    if (!path.ok()) number = path.failure().number;
    EXPECT_EQ(number, c.number) << c.what;
  }
}

}  // namespace
}  // namespace bale
