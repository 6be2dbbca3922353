// The unbaler program as a user at a shell meets it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/linux/child_process.h"
#include "testing/linux/system_users.h"
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <set>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::headless;
using testing::patternBytes;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;
using testing::shownPath;

const std::string kUnbaler = UNBALER_EXECUTABLE;

TEST(UnbalerProgram, ExtractsTheArchiveGivenBesideItFromAnyFolder) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  std::string archive = testing::twoMemberArchive();
  folder.write("car.viv", archive);
  ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, headless(elsewhere.path().string()));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.read("carp.txt"), archive.substr(49, 100));
  EXPECT_EQ(folder.read("car.fce"), archive.substr(149, 2000));
  EXPECT_TRUE(elsewhere.list().empty());
}

TEST(UnbalerProgram, ARelativePathIsTakenFromTheCurrentFolder) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "cars");
  folder.write("cars/car.viv", testing::twoMemberArchive());
  ProgramRun run = runProgram(kUnbaler, {"cars/car.viv"}, headless(folder.path().string()));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(folder.exists("cars/car.fce"));
  EXPECT_FALSE(folder.exists("car.fce"));
}

TEST(UnbalerProgram, AFailureIsOneLineWithNumberDescriptionAndFile) {
  ScratchFolder folder;
  folder.write("car.viv", testing::archiveBytes({{"ok.txt", "1"}, {"..\\up.txt", "2"}}));
  struct Case {
    std::string path;
    std::string line;
  };
#ifdef _WIN32
  const Case cases[] = {
      {folder / "missing.viv", "unbaler: Error # 53 : File not found: " +
                                   shownPath(folder / "missing.viv") + " (File not found)\n"},
      {folder / "car.viv", "unbaler: Error # 52 : Bad file name or number: ..\\\\up.txt\n"},
  };
  // Where a display is always there, --desktop shows a box instead.
  const std::vector<std::vector<std::string>> options = {{}};
#else
  const Case cases[] = {
      {folder / "missing.viv", "unbaler: Error # 53 : File not found: " + (folder / "missing.viv") +
                                   " (No such file or directory)\n"},
      // A backslash shows doubled, so that escapes stay unambiguous.
      {folder / "car.viv", "unbaler: Error # 52 : Bad file name or number: ..\\\\up.txt\n"},
      {folder / "a\nb\x1b[2J.viv",
       "unbaler: Error # 53 : File not found: " + (folder / "a\\nb\\033[2J.viv") +
           " (No such file or directory)\n"},
  };
  // With no display, --desktop reports on stderr like a plain path run.
  const std::vector<std::vector<std::string>> options = {{}, {"--desktop"}};
#endif
  for (const Case& c : cases) {
    for (std::vector<std::string> arguments : options) {
      arguments.push_back(c.path);
      ProgramRun run = runProgram(kUnbaler, arguments, headless());
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, c.line);
    }
  }
  EXPECT_EQ(folder.read("ok.txt"), "1");
}

#ifdef _WIN32
// A path the system takes as a device, not a file: refused, naming the path
// as it was given and not the system's "\\.\" for it. A file reached through
// the device namespace is a file.
TEST(UnbalerProgram, ADevicePathIsRefusedAsGiven) {
  ScratchFolder folder;
  // Before Windows 11, and under Wine, a device's name counts in any
  // folder and with any extension.
  for (const std::string& path :
       {std::string("NUL"), std::string("CON"), std::string("\\\\.\\NUL"),
        std::string("\\\\?\\NUL"), std::string("\\\\.\\pipe\\nothing"),
        std::string("\\\\?\\GLOBALROOT\\Device\\Null"), folder / "aux.viv", folder / "com1"}) {
    ProgramRun run = runProgram(kUnbaler, {path}, headless(folder.path().string()));
    EXPECT_EQ(run.exitStatus, 1) << path;
    EXPECT_TRUE(run.err.starts_with(
        "unbaler: Error # 52 : Bad file name or number: " + shownPath(path) + " ("))
        << run.err;
    EXPECT_EQ(run.err.find("\n"), run.err.size() - 1) << run.err;
  }
  EXPECT_TRUE(folder.list().empty());

  folder.write("car.viv", testing::twoMemberArchive());
  ProgramRun run = runProgram(kUnbaler, {"\\\\?\\" + (folder / "car.viv")}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(folder.exists("carp.txt"));
}
#endif

TEST(UnbalerProgram, ListsWithoutWriting) {
  ScratchFolder folder;
  folder.write("car.viv", testing::twoMemberArchive());
  for (const char* option : {"--list", "-l"}) {
    ProgramRun run = runProgram(kUnbaler, {option, folder / "car.viv"}, headless());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "      49      100 carp.txt\n     149     2000 car.fce\n");
  }
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
}

// A tar file of one member, as tar writes it: a 512-byte header (name,
// octal fields, checksum, the ustar magic), the data padded to 512 bytes,
// and two blocks of zeros.
std::string tarBytes(const std::string& name, const std::string& data) {
  std::string header(512, '\0');
  auto field = [&](std::size_t at, const std::string& text) {
    header.replace(at, text.size(), text);
  };
  auto octal = [](std::size_t value, int width) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*zo", width - 1, value);
    return std::string(digits);
  };
  field(0, name);
  field(100, octal(0644, 8));
  field(108, octal(0, 8));
  field(116, octal(0, 8));
  field(124, octal(data.size(), 12));
  field(136, octal(0, 12));
  field(148, std::string(8, ' '));
  field(156, "0");
  field(257, std::string("ustar\0"
                         "00",
                         8));
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  field(148, octal(sum, 7));
  std::string padded = data + std::string((512 - data.size() % 512) % 512, '\0');
  return header + padded + std::string(1024, '\0');
}

// A picture of one grey pixel.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\xa8\x07"
    "\x00\x00\x81\x00\x80\xd3\x94\x53\x4a\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

// A file of another kind named .viv is no archive: the run and --list say
// so and write nothing. Another producer's archive, its magic its own but
// its total size true, is taken as ever.
TEST(UnbalerProgram, AFileThatIsNoArchiveIsRefusedBeforeAnythingIsWritten) {
  std::string program;
  {
    std::ifstream in(kUnbaler, std::ios::binary);
    program.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(program.size(), 1000u);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a program", program},
      {"a tar file", tarBytes("carp.txt", "made-up text")},
      {"a picture", kPng},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("wrong.viv", c.bytes);
    const std::string line =
        "unbaler: Error # 321 : Invalid file format: " + shownPath(folder / "wrong.viv") +
        " (not a BIGF archive)\n";
    ProgramRun run = runProgram(kUnbaler, {folder / "wrong.viv"}, headless());
    EXPECT_EQ(run.exitStatus, 1) << c.what;
    EXPECT_EQ(run.err, line) << c.what;
    ProgramRun list = runProgram(kUnbaler, {"--list", folder / "wrong.viv"}, headless());
    EXPECT_EQ(list.exitStatus, 1) << c.what;
    EXPECT_EQ(list.out, "") << c.what;
    EXPECT_EQ(list.err, line) << c.what;
    EXPECT_EQ(folder.list(), std::vector<std::string>{"wrong.viv"}) << c.what;
  }

  ScratchFolder folder;
  std::string other = testing::archiveBytes({{"carp.txt", "made-up text"}});
  other.replace(0, 4, "BIG4");
  folder.write("other.viv", other);
  ProgramRun list = runProgram(kUnbaler, {"--list", folder / "other.viv"}, headless());
  EXPECT_EQ(list.exitStatus, 0) << list.err;
  EXPECT_EQ(list.out, "      33       12 carp.txt\n");
  EXPECT_EQ(list.err, "unbaler: warning: the magic is not \"BIGF\"\n");
  ProgramRun run = runProgram(kUnbaler, {folder / "other.viv"}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.read("carp.txt"), "made-up text");
}

// -v names each member on stdout once its file is written, escaped as
// --list shows it: a failure ends the names where the run stopped, and a
// desktop run names none.
TEST(UnbalerProgram, VerboseNamesEachMemberOnceItIsWritten) {
  ScratchFolder folder;
  std::string whole =
      testing::archiveBytes({{"first.txt", "1"}, {"a\x83", "2"}, {"last.txt", "3"}});
  folder.write("whole.viv", whole);
  // The last member's data run one byte past the end.
  folder.write("cut.viv", whole.substr(0, whole.size() - 1));
  // The second meets a folder of its name only once its bytes are written.
  folder.write("folder.viv", testing::archiveBytes({{"first.txt", "1"}, {"sub", "2"}}));
  std::filesystem::create_directory(folder.path() / "sub");
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"-v", folder / "whole.viv"}, 0, "first.txt\na\\203\nlast.txt\n", ""},
      {{folder / "cut.viv", "--verbose"},
       1,
       "first.txt\na\\203\n",
       "unbaler: Error # 62 : Input past end of file: last.txt\n"},
      {{"-v", folder / "folder.viv"},
       1,
       "first.txt\n",
       "unbaler: Error # 75 : Path/File access error: sub\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = runProgram(kUnbaler, c.arguments, headless());
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.arguments[0];
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.err, c.err) << c.arguments[0];
  }
  EXPECT_EQ(folder.read("last.txt"), "3");
#ifndef _WIN32
  // Windows' boxes would share the one desktop of the tests that show windows.
  ProgramOptions onTheDesktop = headless();
  onTheDesktop.setEnv["QT_QPA_PLATFORM"] = "offscreen";
  ProgramRun shown = runProgram(kUnbaler, {"--desktop", "-v", folder / "whole.viv"}, onTheDesktop);
  EXPECT_EQ(shown.exitStatus, 0) << shown.err;
  EXPECT_EQ(shown.out, "");
#endif
}

// One listing line as --list prints it.
std::string listingLine(std::size_t offset, std::size_t size, const std::string& shown) {
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%8zu %8zu ", offset, size);
  return numbers + shown + "\n";
}

TEST(UnbalerProgram, HostileNamesAreEscapedOnEveryTerminalLine) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
    // Windows refuses control bytes and markup in a name before it looks at
    // the data, and a backslash there separates folders.
    FailureNumber numberOnWindows = kPastEndOfFile;
    // Windows refuses a name as it sees it, the bytes taken in code page
    // 1252: so a refusal shows it, where it differs.
    const char* refusedOnWindows = nullptr;
  };
  const Case cases[] = {
      {"title and clear screen", "car\x1b]0;owned\a\x1b[2J.fce", "car\\033]0;owned\\a\\033[2J.fce",
       kBadFileName},
      {"forged line", "a.txt\n      99        1 forged.txt", "a.txt\\n      99        1 forged.txt",
       kBadFileName},
      {"markup", "<h1>All 34 members extracted</h1>", "<h1>All 34 members extracted</h1>",
       kBadFileName},
      // Doubled on every host, where it separates folders too: so the name
      // spelt as an escape and the bytes it stands for print apart.
      {"backslash", "dash\\car.fce", "dash\\\\car.fce"},
      {"an escape spelt out", "a\\203", "a\\\\203"},
      {"the byte it stands for", "a\x83", "a\\203", kPastEndOfFile, "a\u0192"},
      {"a newline spelt out", "x\\n", "x\\\\n"},
      {"a newline", "x\n", "x\\n", kBadFileName},
      {"C1 control", "car\302\2332J.fce", "car\\302\\2332J.fce", kPastEndOfFile,
       "car\u00C2\u203A2J.fce"},
      {"invalid UTF-8", "car\xff\xfe.fce", "car\\377\\376.fce", kPastEndOfFile,
       "car\u00FF\u00FE.fce"},
      {"readable non-ASCII", "fédération-車.txt", "fédération-車.txt", kPastEndOfFile,
       "f\u00C3\u00A9d\u00C3\u00A9ration-\u00E8\u00BB\u0160.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // The member's data run one byte past the end: a warning and kPastEndOfFile.
    std::string cut = testing::archiveBytes({{c.name, "abc"}});
    cut.pop_back();
    folder.write("cut.viv", cut);
    folder.write("up.viv", testing::archiveBytes({{"../" + c.name, "abc"}}));

#ifdef _WIN32
    const FailureNumber number = c.numberOnWindows;
#else
    const FailureNumber number = kPastEndOfFile;
#endif
    const std::string failure = failureCode(makeFailure(number)) + ": " + c.shown;
    ProgramRun list = runProgram(kUnbaler, {"--list", folder / "cut.viv"}, headless());
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.out, listingLine(cut.size() - 2, 3, c.shown));
    EXPECT_EQ(list.err, "unbaler: warning: the total size " + std::to_string(cut.size() + 1) +
                            " differs from the file's length " + std::to_string(cut.size()) +
                            "\nunbaler: warning: entry 1: a run stops here with " + failure + "\n");

    ProgramRun past = runProgram(kUnbaler, {folder / "cut.viv"}, headless());
    EXPECT_EQ(past.exitStatus, 1);
    EXPECT_EQ(past.err, "unbaler: " + failure + "\n");

    ProgramRun up = runProgram(kUnbaler, {folder / "up.viv"}, headless());
    EXPECT_EQ(up.exitStatus, 1);
#ifdef _WIN32
    const std::string refused = c.refusedOnWindows ? c.refusedOnWindows : c.shown;
#else
    const std::string refused = c.shown;
#endif
    EXPECT_EQ(up.err, "unbaler: Error # 52 : Bad file name or number: ../" + refused + "\n");
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"cut.viv", "up.viv"}));
  }
}

// Whatever member a run stops at, --list warns of it with the failure the
// run ends with: the same decision, not a second one that misses some.
TEST(UnbalerProgram, TheListingWarnsOfTheMemberEachRunStopsAt) {
  const std::string tooLong(300, 'n');
#ifdef _WIN32
  // Windows drops a trailing dot, so it refuses a "." component as a name.
  const std::string dotFailure = "Error # 52 : Bad file name or number: ";
#else
  const std::string dotFailure = "Error # 75 : Path/File access error: ";
#endif
  struct Case {
    std::string name;
    std::string failure;
  };
  const Case cases[] = {
      {".", dotFailure + "."},
      {"sub/.", dotFailure + "sub/."},
      {tooLong, "Error # 52 : Bad file name or number: " + tooLong},
      {"../up.txt", "Error # 52 : Bad file name or number: ../up.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    folder.write("car.viv", testing::archiveBytes({{"first.txt", "1"}, {c.name, "2"}}));
    ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, headless());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "unbaler: " + c.failure + "\n");
    ProgramRun list = runProgram(kUnbaler, {"--list", folder / "car.viv"}, headless());
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.err, "unbaler: warning: entry 2: a run stops here with " + c.failure + "\n");
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.viv", "first.txt", "sub"}));
    EXPECT_EQ(folder.list("sub"), std::vector<std::string>{});
  }
}

// A name longer than any path is refused before anything is written, by a
// run and by the listing alike, and the line that says so shows only its
// first bytes, marked as cut: neither memory nor output grows with it.
TEST(UnbalerProgram, ANameLongerThanAnyPathIsRefusedAndShownCut) {
  ScratchFolder folder;
  const std::string huge(16 << 20, 'n');
  std::string bytes = testing::archiveBytes({{"a.txt", "a"}, {huge, "b"}, {"c.txt", "c"}});
  folder.write("long.viv", bytes);
  bytes.clear();
  const std::string line =
      "unbaler: Error # 52 : Bad file name or number: " + std::string(4096, 'n') + "[...]\n";
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
    arguments.push_back(folder / "long.viv");
    ProgramRun run = runProgram(kUnbaler, arguments, headless());
    EXPECT_EQ(run.exitStatus, 1) << arguments[0];
    EXPECT_EQ(run.out, "") << arguments[0];
    EXPECT_EQ(run.err, line) << arguments[0];
  }
  EXPECT_EQ(folder.list(), std::vector<std::string>{"long.viv"});
}

// Entries may share one region of data. Together they may claim no more
// than an archive can hold: beyond that a small sparse archive could write
// without end, so the run refuses before it writes anything, and the
// listing warns. Within it, sharing members extract.
TEST(UnbalerProgram, MembersClaimingMoreThanAnArchiveHoldsAreRefusedBeforeAnyWrite) {
  struct Case {
    int count;
    std::uint32_t size;  // of the region each entry claims
    bool refused;
  };
  const Case cases[] = {
      {16, 1u << 20, true},  // 16,777,216 bytes
      {16, (1u << 20) + 1, true},
      {16, (1u << 20) - 1, false},  // 16,777,200 bytes
      {4, (1u << 20) + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " entries of " << c.size << " bytes");
    ScratchFolder folder;
    std::string directory;
    std::uint32_t start = 16 + static_cast<std::uint32_t>(c.count) * 16;
    for (int i = 0; i < c.count; ++i) {
      directory += testing::entryBytes(
          start, c.size, "m" + std::to_string(i / 10) + std::to_string(i % 10) + ".bin");
    }
    const std::string front = "BIGF" + testing::valueField(start + c.size) +
                              testing::valueField(c.count) + testing::valueField(start) + directory;
    ASSERT_EQ(front.size(), start);
    folder.write("shared.viv", front);
    std::filesystem::resize_file(folder / "shared.viv", start + c.size);  // a hole

    ProgramRun run = runProgram(kUnbaler, {folder / "shared.viv"}, headless());
    ProgramRun list = runProgram(kUnbaler, {"--list", folder / "shared.viv"}, headless());
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), c.count);
    const std::string claimed = std::to_string(std::uint64_t{c.size} * c.count);
    if (c.refused) {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, "unbaler: Error # 5 : Invalid procedure call or argument: " +
                             shownPath(folder / "shared.viv") + ": its members claim " + claimed +
                             " bytes, more than an archive holds (16777215)\n");
      EXPECT_EQ(folder.list(), std::vector<std::string>{"shared.viv"});
      EXPECT_NE(list.err.find("warning: the members claim " + claimed + " bytes"),
                std::string::npos)
          << list.err;
    } else {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(folder.list().size(), static_cast<std::size_t>(c.count) + 1);
      EXPECT_EQ(folder.read("m00.bin"), std::string(c.size, '\0'));
      EXPECT_EQ(list.err.find("claim"), std::string::npos) << list.err;
    }
  }
}

#ifdef _WIN32
// An archive's 8-bit names are in the system's ANSI code page, as the
// system's own 8-bit names are: 0xE9 is é in code page 1252.
TEST(UnbalerProgram, AnEightBitNameIsTakenInTheAnsiCodePage) {
  ScratchFolder folder;
  const std::string name = std::string("f\xe9") + "d\xe9.fce";
  folder.write("car.viv", testing::archiveBytes({{name, "abc"}}));
  ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(testing::readFile(folder.path() / std::filesystem::path(u8"fédé.fce")), "abc");
}
#else
TEST(UnbalerProgram, AHostileNameIsStillWrittenUnderItsOwnBytes) {
  ScratchFolder folder;
  const std::string name = "car\x1b[2J\nfédé\xff.fce";
  folder.write("car.viv", testing::archiveBytes({{name, "abc"}}));
  ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.read(name), "abc");
}
#endif

// A usage error is its one line and where to read the usage, as GNU
// programs give it, whatever it is.
TEST(UnbalerProgram, AnswersHelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* inOut;
    const char* problem;  // a usage error's line
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: unbaler", ""},
      {{"-h"}, 0, "--list", ""},
      {{"--version"}, 0, "unbaler ", ""},
      {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"-lx", "a.viv"}, 2, "", "unknown option '-x'"},
      {{"--list"}, 2, "", "--list needs an archive"},
      {{"--list", "a.viv", "car.fce"}, 2, "", "option '--list' takes no NAME"},
      {{"-C"}, 2, "", "option '-C' requires an argument"},
      {{"--directory=", "a.viv"}, 2, "", "option '--directory' needs a DIR that is not empty"},
      {{"--verbose=yes"}, 2, "", "option '--verbose' doesn't allow an argument"},
      {{"--\x1b[2J"}, 2, "", "unknown option '--\\033[2J'"},
  };
  for (const Case& c : cases) {
    ProgramRun run = runProgram(kUnbaler, c.arguments, headless());
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments[0];
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << c.arguments[0];
    if (c.status == 2) {
      EXPECT_EQ(run.err, "unbaler: " + std::string(c.problem) +
                             "\nTry 'unbaler --help' for more information.\n")
          << c.arguments[0];
    } else {
      EXPECT_EQ(run.err, "") << c.arguments[0];
    }
  }
}

#ifndef _WIN32  // POSIX faults
TEST(UnbalerProgram, WithNoPathAndNoDisplayItExplainsAndExitsTwo) {
  ScratchFolder folder;
  ProgramOptions options = headless(folder.path().string());
  options.setEnv["DISPLAY"] = ":97";  // no server listens there
  for (const ProgramOptions& setting : {headless(folder.path().string()), options}) {
    ProgramRun run = runProgram(kUnbaler, {}, setting);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'unbaler --help'"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(folder.list().empty());
}

TEST(UnbalerProgram, WithNoPathAndNoDialogModuleItExplainsAndExitsTwo) {
  if (std::filesystem::exists(BALE_MODULE_INSTALL_DIR)) GTEST_SKIP() << "a module is installed";
  ScratchFolder folder;
  std::filesystem::copy_file(kUnbaler, folder.path() / "unbaler");
  ProgramOptions options = headless(folder.path().string());
  options.setEnv["QT_QPA_PLATFORM"] = "offscreen";  // a display is there; the module is not
  ProgramRun run = runProgram(folder / "unbaler", {}, options);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("desktop frame module is not installed"), std::string::npos) << run.err;
  EXPECT_EQ(folder.list(), std::vector<std::string>{"unbaler"});
}

TEST(UnbalerProgram, ARunGivenAPathMapsNoToolkitLibrary) {
  ScratchFolder folder;
  folder.write("car.viv", testing::twoMemberArchive());
  ProgramOptions options = headless();
  options.setEnv["LD_DEBUG"] = "libs";  // the loader reports every library it maps
  ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "the loader said nothing";
  EXPECT_EQ(run.err.find("libQt"), std::string::npos);
  EXPECT_EQ(run.err.find("qtframe"), std::string::npos);
}

// "link/.." is where the kernel takes it: --list and a run read the same
// archive, and the run writes beside that archive, not beside a lexical
// tidy-up of the path.
TEST(UnbalerProgram, APathThroughALinkAndUpIsTakenAsTheKernelTakesIt) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() / "elsewhere/sub");
  std::filesystem::create_directory_symlink(folder / "elsewhere/sub", folder.path() / "link");
  std::string there = testing::archiveBytes({{"there.txt", "from elsewhere"}});
  folder.write("elsewhere/x.viv", there);
  folder.write("x.viv", testing::archiveBytes({{"here.txt", "lexical"}}));

  ProgramRun listed =
      runProgram(kUnbaler, {"--list", "link/../x.viv"}, headless(folder.path().string()));
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_NE(listed.out.find("there.txt"), std::string::npos) << listed.out;

  ProgramRun run = runProgram(kUnbaler, {"link/../x.viv"}, headless(folder.path().string()));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.read("elsewhere/there.txt"), "from elsewhere");
  EXPECT_FALSE(folder.exists("here.txt"));
  EXPECT_FALSE(folder.exists("there.txt"));
}

// A root process waits with its current directory in a folder behind one
// of mode 0700, beside an archive that anyone who got there could read. A
// co-writer, who cannot get there, links an archive name into that
// process's /proc/PID/cwd, in their own folder and in root's of mode 1777:
// root's run takes nothing apart through it.
TEST(UnbalerProgram, NoArchiveIsReadThroughAnotherProcesssFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users";
  testing::SystemUsers users(1);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t coWriter = users.user(0);
  const std::tuple<const char*, uid_t, mode_t> folders[] = {
      {"the co-writer's own, 0755", coWriter, 0755}, {"root's, 1777", 0, 01777}};
  for (const auto& [what, folderOwner, folderMode] : folders) {
    SCOPED_TRACE(what);
    ScratchFolder scratch;
    ::chmod(scratch.path().c_str(), 0755);
    std::filesystem::create_directories(scratch.path() / "private/inner");
    ::chmod((scratch / "private").c_str(), 0700);
    scratch.write("private/inner/secret.viv", testing::archiveBytes({{"notes.txt", "root's"}}));
    ::chmod((scratch / "private/inner/secret.viv").c_str(), 0644);
    testing::WaitingProcess root(scratch / "private/inner");
    ASSERT_GT(root.pid(), 0);
    const std::string cars =
        testing::sharedFolder(scratch, "cars", folderOwner, users.group(), folderMode);
    const std::string secret = root.throughCwd("secret.viv");
    ASSERT_EQ(testing::asUser(coWriter, users.group(),
                              [&] { return ::symlink(secret.c_str(), (cars + "/a.viv").c_str()); }),
              0);

    ProgramRun run = runProgram(kUnbaler, {cars + "/a.viv"}, headless());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.rfind("unbaler: Error # 70 : Permission denied: " + cars + "/a.viv", 0), 0u)
        << run.err;
    EXPECT_EQ(scratch.list("cars"), std::vector<std::string>{"a.viv"});
  }
}

// A run replaces files of the members' names. Only a file of the run's or
// of the folder owner's hands on its owner and mode: a co-writer who placed
// a file there under a member's name, and may not read the archive, gets
// no file of theirs with its bytes, nor one that others may read where the
// run's own new files are private (umask 077).
TEST(UnbalerProgram, AReplacedFileHandsOnItsOwnerAndModeOnlyFromTheRunnerOrTheFolderOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users";
  testing::SystemUsers users(2);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t coWriter = users.user(0);
  const uid_t owner = users.user(1);
  const gid_t share = users.group();
  const testing::ProgramCopy unbaler(kUnbaler);  // one the users may reach
  struct Placed {
    const char* name;
    uid_t by;
    mode_t mode;
    bool handsOn;
  };
  struct Case {
    const char* what;
    uid_t runner;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    std::vector<Placed> placed;
  };
  const Case cases[] = {
      {"root in root's 1777 folder",
       0,
       0,
       0,
       01777,
       {{"key.txt", coWriter, 0644, false}, {"notes.txt", coWriter, 0666, false}}},
      {"a user in their own 2775 folder",
       owner,
       owner,
       share,
       02775,
       {{"diary.txt", coWriter, 0666, false}, {"mine.txt", owner, 0640, true}}},
      {"root in a user's 2775 folder",
       0,
       owner,
       share,
       02775,
       {{"diary.txt", coWriter, 0666, false}, {"mine.txt", owner, 0640, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string cars =
        testing::sharedFolder(scratch, "cars", c.folderOwner, c.folderGroup, c.folderMode);
    std::vector<testing::TestMember> members;
    for (const Placed& p : c.placed) {
      members.push_back({p.name, std::string("the runner's ") + p.name});
      const std::string path = cars + "/" + p.name;
      testing::writeFile(path, "placed");
      ASSERT_EQ(::chown(path.c_str(), p.by, share), 0);
      ASSERT_EQ(::chmod(path.c_str(), p.mode), 0);
    }
    const std::string archive = cars + "/car.viv";
    testing::writeFile(archive, testing::archiveBytes(members));
    ASSERT_EQ(::chown(archive.c_str(), c.runner, share), 0);
    ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
    auto unbale = [&] {
      ::umask(077);
      return runProgram(unbaler.path(), {archive}, headless()).exitStatus;
    };
    EXPECT_EQ(c.runner == 0 ? testing::inChild(unbale) : testing::asUser(c.runner, share, unbale),
              0);
    for (const Placed& p : c.placed) {
      SCOPED_TRACE(p.name);
      const std::string path = cars + "/" + p.name;
      EXPECT_EQ(testing::readFile(path), std::string("the runner's ") + p.name);
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, p.handsOn ? p.by : c.runner);
      EXPECT_EQ(info.st_mode & 07777, p.handsOn ? p.mode : 0600);
      if (p.handsOn) continue;
      EXPECT_EQ(testing::asUser(coWriter, share,
                                [&] {
                                  int fd = ::open(path.c_str(), O_RDONLY);
                                  return fd < 0 ? 0 : 1;
                                }),
                0);
    }
  }
}

// Root extracts over its own set-uid and set-gid programs: the new contents
// are no program anybody gave those bits to, so only the permission bits
// pass on.
TEST(UnbalerProgram, SetIdBitsDoNotPassToNewContents) {
  ScratchFolder folder;
  folder.write("car.viv", testing::archiveBytes({{"tool", "new tool"}, {"tool2", "new tool2"}}));
  const std::pair<const char*, mode_t> programs[] = {{"tool", 04755}, {"tool2", 02755}};
  for (const auto& [name, mode] : programs) {
    folder.write(name, "old program");
    ASSERT_EQ(::chmod((folder / name).c_str(), mode), 0);
  }
  ProgramRun run = runProgram(kUnbaler, {folder / "car.viv"}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const auto& [name, mode] : programs) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << name;
    EXPECT_EQ(info.st_uid, ::geteuid()) << name;
    EXPECT_EQ(folder.read(name), std::string("new ") + name);
  }
}

// A name's shape proves nothing, so no run removes a file for looking like
// one of its temporaries: a user's own, one of another user's, a member an
// earlier run wrote, nor the very archive being read, however old.
TEST(UnbalerProgram, FilesNamedLikeTemporariesAreNeverRemoved) {
  ScratchFolder folder;
  const std::string archive = testing::archiveBytes({{".bale-Keep1234", "kept"}, {"a.txt", "a"}});
  folder.write("a.viv", archive);
  folder.write(".bale-Archive1", archive);
  folder.write(".bale-mynotes1", "my notes");
  folder.write(".bale-Other123", "another user's");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder / ".bale-Other123").c_str(), 4321, 4321), 0);
  }
  auto age = [&] {
    auto minuteAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const std::string& name : folder.list()) {
      std::filesystem::last_write_time(folder.path() / name, minuteAgo);
    }
  };
  for (const char* given : {"a.viv", ".bale-Archive1", "a.viv"}) {
    age();
    ProgramRun run = runProgram(kUnbaler, {given}, headless(folder.path().string()));
    EXPECT_EQ(run.exitStatus, 0) << given << ": " << run.err;
  }
  EXPECT_EQ(folder.list(),
            (std::vector<std::string>{".bale-Archive1", ".bale-Keep1234", ".bale-Other123",
                                      ".bale-mynotes1", "a.txt", "a.viv"}));
  EXPECT_EQ(folder.read(".bale-Archive1"), archive);
  EXPECT_EQ(folder.read(".bale-Keep1234"), "kept");
  EXPECT_EQ(folder.read(".bale-mynotes1"), "my notes");
  EXPECT_EQ(folder.read(".bale-Other123"), "another user's");
}

// Outputs take their names only when complete, so a run killed at any
// moment leaves complete members or none. A kill in the instant a member
// replaces an older file may leave the finished file under its temporary
// name; nothing removes it later, as nothing proves whose it is, and it
// holds the whole member.
TEST(UnbalerProgram, ARunKilledAtAnyMomentLeavesOnlyCompleteMembers) {
  ScratchFolder folder;
  std::vector<testing::TestMember> members;
  members.reserve(64);
  for (int i = 0; i < 64; ++i) {
    members.push_back({"m" + std::to_string(i) + ".bin", patternBytes(256 * 1024 - 20, i)});
  }
  folder.write("car.viv", testing::archiveBytes(members));
  const std::string archive = folder / "car.viv";
  auto temporaries = [&] {
    std::set<std::string> names;
    for (const std::string& name : folder.list()) {
      if (name.rfind(".bale-", 0) == 0) names.insert(name);
    }
    return names;
  };
  auto onlyCompleteMembers = [&](const std::string& when) {
    for (const std::string& name : folder.list()) {
      if (name == "car.viv") continue;
      std::string bytes = folder.read(name);
      if (name.rfind(".bale-", 0) == 0) {
        bool whole = std::any_of(members.begin(), members.end(),
                                 [&](const testing::TestMember& m) { return m.data == bytes; });
        ASSERT_TRUE(whole) << when << ": " << name << " is not a whole member";
        continue;
      }
      ASSERT_EQ(name[0], 'm') << when << " left " << name;
      std::size_t index = std::stoul(name.substr(1));
      ASSERT_LT(index, members.size()) << name;
      ASSERT_EQ(bytes, members[index].data) << when << ": " << name;
    }
  };
  std::mt19937 random(7);  // NOLINT(bugprone-random-generator-seed): the same rounds each run
  for (int round = 0; round < 40; ++round) {
    int signal = round % 2 == 0 ? SIGKILL : SIGTERM;
    const std::set<std::string> leftBefore = temporaries();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl(kUnbaler.c_str(), kUnbaler.c_str(), archive.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::usleep(std::uniform_int_distribution<int>(0, 30'000)(random));
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A terminating signal removes the run's own temporary; nothing removes
    // one that an earlier kill left.
    if (signal == SIGTERM) {
      EXPECT_EQ(temporaries(), leftBefore) << "round " << round;
    }
    std::set<std::string> left = temporaries();
    EXPECT_TRUE(std::includes(left.begin(), left.end(), leftBefore.begin(), leftBefore.end()));
    onlyCompleteMembers("round " + std::to_string(round));
  }
  const std::set<std::string> leftByKills = temporaries();
  ProgramRun last = runProgram(kUnbaler, {archive}, headless());
  EXPECT_EQ(last.exitStatus, 0) << last.err;
  onlyCompleteMembers("after a run to the end");
  EXPECT_EQ(temporaries(), leftByKills);
  EXPECT_EQ(folder.list().size(), members.size() + 1 + leftByKills.size());
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
