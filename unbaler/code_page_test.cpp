// Windows only: member names as the system's ANSI code page makes them, run
// once per code page (BALE_CODE_PAGE names the one the locale gives; CTest
// runs this under each). Every rule is tried on names whose characters hold
// a "\" or "|" byte in the double-byte code pages, so a rule that looked at
// the bytes would split or refuse them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file.h"
#include "files/win32/system_error.h"
#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"
#include "unbaler/extraction_run.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The run on `archive` as the frame starts it on a dialog's answer.
Status extractFrom(const std::string& archive, RunReporter& reporter) {
  BALE_ASSIGN_OR_RETURN(SourcePick source, holdPicked(archive, unbalerDesign().flagWord));
  return runExtraction(source, reporter);
}

// One name as the archive's bytes and as the UTF-8 of what Windows sees.
struct Text {
  std::string bytes;
  std::string utf8;
};

Text operator+(const Text& a, const Text& b) {
  return {a.bytes + b.bytes, a.utf8 + b.utf8};
}

Text ascii(const std::string& text) {
  return {text, text};
}

struct Case {
  Text name;
  // Where the member lands, folders separated by "/"; refused when empty.
  std::string written;
};

// The characters of a code page that every rule is tried with: one whose
// second byte is "\" and one whose second byte is "|" where the code page
// has such, else two others.
struct CodePage {
  Text backslashTrail;
  Text barTrail;
  std::vector<Case> own;  // what only this code page has
};

std::optional<CodePage> codePage(int number) {
  switch (number) {
    case 932:
      return CodePage{
          {"\x83\x5C", "\u30BD"},  // katakana so
          {"\x83\x7C", "\u30DD"},  // katakana po
          {
              {{"\x83\x7C\x83\x43\x83\x93\x83\x67.txt", "ポイント.txt"}, "ポイント.txt"},
              {{"\x92\x7C.txt", "竹.txt"}, "竹.txt"},
              {{"\x95\x5C"
                "CON.txt",
                "表CON.txt"},
               "表CON.txt"},
              {{"\x95\x5C\\CON.txt", "表\\CON.txt"}, ""},
              {{"\x83", "\x83"}, ""},  // a lead byte alone does not convert
              {{"a\x83", "a\x83"}, ""},
          }};
    case 936:
      return CodePage{{"\x81\x5C", "\u4E57"},
                      {"\x96\x7C", "\u6771"},
                      {
                          {{"\x96\x7C.txt", "東.txt"}, "東.txt"},
                          {{"\x81\x5C"
                            "AUX",
                            "乗AUX"},
                           "乗AUX"},
                          {{"\x81", "\x81"}, ""},
                      }};
    case 950:
      return CodePage{{"\xB3\x5C", "\u8A31"},
                      {"\xA5\x7C", "\u56DB"},
                      {
                          {{"\xA5\x5C\xAF\xE0.txt", "功能.txt"}, "功能.txt"},
                          {{"\xB3\x5C"
                            "CON",
                            "許CON"},
                           "許CON"},
                          {{"\xA5", "\xA5"}, ""},
                      }};
    case 949:
      return CodePage{{"\xB0\xA1", "\uAC00"},
                      {"\xB3\xAA", "\uB098"},
                      {
                          // Superscripts one, two and three: devices.
                          {{"COM\xA9\xF6", "COM\u00B9"}, ""},
                          {{"LPT\xA9\xF8.txt", "LPT\u00B3.txt"}, ""},
                          {{"com\xA9\xF7 .x", "com\u00B2 .x"}, ""},
                          {{"COM\xA9\xF9", "COM\u2074"}, "COM\u2074"},
                          {{"\xA9", "\xA9"}, ""},
                      }};
    case 1252:
      return CodePage{{"\xE9", "\u00E9"},
                      {"\xFC", "\u00FC"},
                      {
                          {{"COM\xB9", "COM\u00B9"}, ""},
                          {{"lpt\xB3.txt", "lpt\u00B3.txt"}, ""},
                          {{"COM\xB4", "COM\u00B4"}, "COM\u00B4"},
                      }};
    default:
      return std::nullopt;
  }
}

// Every rule, each with the code page's two characters.
std::vector<Case> casesOf(const CodePage& page) {
  const Text a = page.backslashTrail;
  const Text b = page.barTrail;
  std::vector<Case> cases = {
      // Kept: the trail bytes are no separators, bars or devices.
      {a + ascii(".txt"), a.utf8 + ".txt"},
      {b + ascii(".txt"), b.utf8 + ".txt"},
      {a + ascii("CON.txt"), a.utf8 + "CON.txt"},
      {ascii("COM") + a, "COM" + a.utf8},
      {b + b + a, b.utf8 + b.utf8 + a.utf8},
      // Real separators after them: into the existing sub-folders.
      {a + ascii("\\") + b + ascii(".txt"), a.utf8 + "/" + b.utf8 + ".txt"},
      {b + ascii("/") + a, b.utf8 + "/" + a.utf8},
      // Separators first, drives, streams, "..".
      {ascii("\\") + a, ""},
      {ascii("/") + b + ascii(".txt"), ""},
      {ascii("C:") + a, ""},
      {a + ascii(":") + b, ""},
      {a + ascii("\\..\\..\\") + b, ""},
      {ascii("..\\") + a, ""},
      // Devices as a component.
      {a + ascii("\\CON"), ""},
      {b + ascii("\\nul.txt"), ""},
      {b + ascii("/Com7 .b"), ""},
      // Reserved characters and controls.
      {a + ascii("|") + b, ""},
      {b + ascii("<"), ""},
      {a + ascii(">"), ""},
      {b + ascii("?"), ""},
      {a + ascii("*"), ""},
      {b + ascii("\""), ""},
      {a + ascii("\x01"), ""},
      // Trailing dots and spaces.
      {a + ascii("."), ""},
      {b + ascii(" "), ""},
      {a + ascii(".\\") + b, ""},
  };
  cases.insert(cases.end(), page.own.begin(), page.own.end());
  return cases;
}

fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Everything in the folder, sub-folders too, as UTF-8 with "/".
std::set<std::string> everything(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::u8string name = item.path().lexically_relative(root).generic_u8string();
    names.insert(std::string(name.begin(), name.end()));
  }
  return names;
}

TEST(CodePageNames, EachRuleJudgesTheNameWindowsSees) {
  const char* number = std::getenv("BALE_CODE_PAGE");
  if (!number) GTEST_SKIP() << "run by CTest under a locale of each code page";
  std::optional<CodePage> page = codePage(static_cast<int>(std::strtol(number, nullptr, 10)));
  ASSERT_TRUE(page) << "no cases for code page " << number;
  Result<std::string> probe = hostNameOfMember(page->backslashTrail.bytes);
  ASSERT_TRUE(probe.ok() && probe.value() == page->backslashTrail.utf8)
      << "code page " << number << " is not the system's: is its locale made?";

  for (const Case& c : casesOf(*page)) {
    SCOPED_TRACE(c.name.utf8);
    ScratchFolder folder;
    const std::set<std::string> before = {"car.viv", page->backslashTrail.utf8,
                                          page->barTrail.utf8};
    for (const Text& sub : {page->backslashTrail, page->barTrail}) {
      fs::create_directory(folder.path() / pathOf(sub.utf8));
    }
    folder.write("car.viv", testing::archiveBytes({{c.name.bytes, "member"}}));
    testing::RecordingReporter reporter;
    Status status = extractFrom(folder / "car.viv", reporter);

    std::set<std::string> expected = before;
    if (c.written.empty()) {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.failure().number, kBadFileName);
      // The name as Windows shows it, or its bytes where it does not convert.
      EXPECT_EQ(status.failure().subject, c.name.utf8);
    } else {
      ASSERT_TRUE(status.ok()) << failureReport(status.failure());
      EXPECT_EQ(testing::readFile(folder.path() / pathOf(c.written)), "member");
      expected.insert(c.written);
    }
    EXPECT_EQ(everything(folder.path()), expected);
  }
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Names Windows takes whole but Wine keeps only the first 255 UTF-8 bytes
// of: 83 ideographs (249 bytes) then "xx.exe" fill them, so that both
// members would land on one file "...xx.exe". The first is refused, named,
// and leaves nothing; a file of the cut name that was there stays as it
// was. A name of 253 bytes is written.
TEST(CodePageNames, ANameCutShortIsRefusedAndReplacesNothing) {
  const char* number = std::getenv("BALE_CODE_PAGE");
  if (!number || std::string(number) != "932") GTEST_SKIP() << "code page 932 only";
  const Text east = {"\x93\x8C", "東"};
  const Text stem = {repeated(east.bytes, 83), repeated(east.utf8, 83)};
  const Text first = stem + ascii("xx.exe") + east + ascii(".txt");
  const Text second = stem + ascii("xx.exe") + east + east + ascii(".txt");
  const std::string cut = stem.utf8 + "xx.exe";
  ASSERT_EQ(cut.size(), 255u);

  struct Run {
    const char* what;
    std::vector<Text> members;
    bool userFile;  // a file of the cut name, there before
    std::string refused;
  };
  const Run runs[] = {
      {"both members", {first, second}, false, first.utf8},
      {"the second over a user's file", {second}, true, second.utf8},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    ScratchFolder folder;
    std::set<std::string> expected = {"car.viv"};
    if (run.userFile) {
      testing::writeFile(folder.path() / pathOf(cut), "the user's");
      expected.insert(cut);
    }
    std::vector<testing::TestMember> members;
    for (const Text& member : run.members) members.push_back({member.bytes, "member"});
    folder.write("car.viv", testing::archiveBytes(members));
    testing::RecordingReporter reporter;
    Status status = extractFrom(folder / "car.viv", reporter);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().number, kBadFileName);
    EXPECT_EQ(status.failure().subject, run.refused);
    EXPECT_EQ(everything(folder.path()), expected);
    if (run.userFile) {
      EXPECT_EQ(testing::readFile(folder.path() / pathOf(cut)), "the user's");
    }
  }

  ScratchFolder folder;
  const Text whole = stem + ascii(".txt");
  folder.write("car.viv", testing::archiveBytes({{whole.bytes, "member"}}));
  testing::RecordingReporter reporter;
  Status status = extractFrom(folder / "car.viv", reporter);
  ASSERT_TRUE(status.ok()) << failureReport(status.failure());
  EXPECT_EQ(testing::readFile(folder.path() / pathOf(whole.utf8)), "member");
}

// The system's reason in the locale's own language, which a failure line
// puts in brackets after the subject: without the full stop that closes
// it, Latin or ideographic.
TEST(CodePageNames, TheSystemsReasonLosesItsClosingFullStop) {
  const char* number = std::getenv("BALE_CODE_PAGE");
  if (!number) GTEST_SKIP() << "run by CTest under a locale of each code page";
  std::string reason = failureFromWin32(ERROR_FILE_NOT_FOUND, "x").systemMessage;
  // Wine speaks Japanese and Simplified Chinese with an ideographic stop.
  const std::map<int, std::string> known = {{932,
                                             "\u30D5\u30A1\u30A4\u30EB\u304C\u898B"
                                             "\u3064\u304B\u308A\u307E\u305B\u3093"},
                                            {936, "\u627E\u4E0D\u5230\u6587\u4EF6"},
                                            {1252, "File not found"}};
  if (auto it = known.find(static_cast<int>(std::strtol(number, nullptr, 10))); it != known.end()) {
    EXPECT_EQ(reason, it->second);
  }
  ASSERT_FALSE(reason.empty());
  for (std::string_view stop : {".", "\u3002", "\uFF0E", "\uFF61"}) {
    EXPECT_FALSE(reason.ends_with(stop)) << reason;
  }
}

}  // namespace
}  // namespace bale
