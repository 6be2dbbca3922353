#include "balesmith/build_run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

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
// itself. Anything else, a link to another's file included, is left out.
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
  std::filesystem::create_symlink(scratch / "mine/key", cars + "/car.fce");
  std::filesystem::create_symlink(scratch / "public.tga", cars + "/dash.fce");
  const std::tuple<std::string, uid_t, mode_t> owners[] = {
      {cars, kOwner, 0777},
      {scratch / "mine", kNobody, 0700},
      {scratch / "mine/key", kNobody, 0600},
      {cars + "/uk.tga", kOwner, 0644},
      {cars + "/carp.txt", kNobody, 0644},
      {cars + "/fedata.eng", kNobody, 0600},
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
                                         cars + "/dash.fce"};
    return refused == expected ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::readFile(cars + "/car.viv"),
            testing::archiveBytes(
                {{"carp.txt", "the runner's, for anyone"}, {"uk.tga", "the owner's own"}}));
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
