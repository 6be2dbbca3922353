#include "balesmith/build_run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <tuple>

#include "testing/linux/child_process.h"
#endif

#include <filesystem>

#include "balesmith/balesmith_design.h"
#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::RecordingReporter;
using testing::ScratchFolder;

TEST(BuildRun, PicksWithItsFlagWord) {
  EXPECT_EQ(balesmithDesign().flagWord, 0x281805u);
}

#ifndef _WIN32  // POSIX faults
// An ordinary user cannot take another user's rights. In a folder another
// user owns, balesmith then takes what it can tell that owner could read:
// the owner's own files, and files anyone may read that lie in the folder
// itself. Anything else, a link to another's file or a file of the runner's
// that only its group may read included, is left out.
TEST(BuildRun, AnOrdinaryUserInAnotherUsersFolderTakesOnlyWhatTheOwnerCouldRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  constexpr uid_t kOwner = 4321;
  constexpr uid_t kNobody = 65534;  // the runner, as asOrdinaryUser runs it
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  const std::string cars = scratch / "cars";
  std::filesystem::create_directory(cars);
  std::filesystem::create_directory(scratch / "mine");
  testing::writeFile(scratch / "mine/key", "the runner's secret");
  testing::writeFile(scratch / "public.tga", "public");
  testing::writeFile(cars + "/uk.tga", "the owner's own");
  testing::writeFile(cars + "/carp.txt", "the runner's, for anyone");
  testing::writeFile(cars + "/fedata.eng", "the runner's, private");
  testing::writeFile(cars + "/fedata.fre", "the runner's, for its group");
  std::filesystem::create_symlink(scratch / "mine/key", cars + "/car.fce");
  std::filesystem::create_symlink(scratch / "public.tga", cars + "/dash.fce");
  const std::tuple<std::string, uid_t, mode_t> owners[] = {
      {cars, kOwner, 0777},
      {scratch / "mine", kNobody, 0700},
      {scratch / "mine/key", kNobody, 0600},
      {cars + "/uk.tga", kOwner, 0644},
      {cars + "/carp.txt", kNobody, 0644},
      {cars + "/fedata.eng", kNobody, 0600},
      {cars + "/fedata.fre", kNobody, 0640},
  };
  for (const auto& [path, owner, mode] : owners) {
    ASSERT_EQ(::chown(path.c_str(), owner, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  int status = testing::asOrdinaryUser([&] {
    RecordingReporter reporter;
    Result<SourcePick> source = holdPicked(cars + "/", balesmithDesign().flagWord);
    if (!source.ok()) return 3;
    Result<Completion> done = runBuild(source.value(), reporter, balesmithDesign().name);
    if (!done.ok() || done.value() != Completion::kPartial) return 1;
    std::vector<std::string> refused;
    for (const auto& box : reporter.boxes) {
      if (box.text != "Error # 70 : Permission denied") return 2;
      refused.push_back(box.subject);
    }
    std::vector<std::string> expected = {cars + "/fedata.eng", cars + "/car.fce",
                                         cars + "/dash.fce", cars + "/fedata.fre"};
    return refused == expected ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::readFile(cars + "/car.viv"),
            testing::archiveBytes(
                {{"carp.txt", "the runner's, for anyone"}, {"uk.tga", "the owner's own"}}));
}

// A reporter whose first event pump, which comes after the scan and before
// the first member's copy, does what a user might do meanwhile.
class ChangingReporter : public RecordingReporter {
 public:
  explicit ChangingReporter(std::function<void()> change) : change_(std::move(change)) {}
  void pumpEvents() override {
    if (pumps++ == 0) change_();
  }

 private:
  std::function<void()> change_;
};

// An editor saves car.fce, the second member, while balesmith copies the
// first: it writes the new text to a file of its own and renames that over
// the old one. The archive gets the old text whole, the one the scan sized.
// A write into the file itself ends the run, with a line that names the
// member, and the old archive kept. -v names only the members packed.
TEST(BuildRun, AMemberSavedOrGrownWhileTheRunHoldsIt) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> change;
    std::string failure;  // empty: packed
  };
  const Case cases[] = {
      {"saved by an editor",
       [](const ScratchFolder& f) {
         f.write("car.fce~", "the new text, longer than the old");
         ASSERT_EQ(::rename((f / "car.fce~").c_str(), (f / "car.fce").c_str()), 0);
       },
       ""},
      {"grown in place",
       [](const ScratchFolder& f) {
         int fd = ::open((f / "car.fce").c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, " and more", 9), 9);
         ::close(fd);
       },
       "Error # 75 : Path/File access error: car.fce (changed while it was read)"},
      {"shrunk in place", [](const ScratchFolder& f) { f.write("car.fce", "the old"); },
       "Error # 62 : Input past end of file: car.fce"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("carp.txt", "p");
    folder.write("car.fce", "the old text");
    folder.write("car.viv", "old archive");
    ChangingReporter reporter([&] { c.change(folder); });
    Result<SourcePick> source =
        holdPicked(folder.path().string() + "/", balesmithDesign().flagWord);
    ASSERT_TRUE(source.ok()) << c.what;
    Result<Completion> done =
        runBuild(source.value(), reporter, balesmithDesign().name, {.verbose = true});
    if (c.failure.empty()) {
      ASSERT_TRUE(done.ok()) << c.what << ": " << failureReport(done.failure());
      EXPECT_EQ(folder.read("car.viv"),
                testing::archiveBytes({{"carp.txt", "p"}, {"car.fce", "the old text"}}))
          << c.what;
      EXPECT_EQ(reporter.lines, (std::vector<std::string>{"carp.txt", "car.fce"})) << c.what;
      continue;
    }
    ASSERT_FALSE(done.ok()) << c.what;
    std::string failure = c.failure;
    failure.replace(failure.find("car.fce"), 7, folder / "car.fce");
    EXPECT_EQ(failureReport(done.failure()), failure) << c.what;
    EXPECT_EQ(reporter.lines, std::vector<std::string>{"carp.txt"}) << c.what;
    EXPECT_EQ(folder.read("car.viv"), "old archive") << c.what;
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.fce", "car.viv", "carp.txt"}))
        << c.what;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
