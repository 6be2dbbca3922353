// What a folder's record of its names answers for a name that leads to a
// file: whether the folder lists that name for that very file.
#include "files/linux/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

struct stat statOf(const ScratchFolder& scratch, const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::lstat((scratch / name).c_str(), &info), 0) << name;
  return info;
}

// Exact however many names the folder holds, more than the record keeps
// included: a name in another letter case is the file's own only where it
// is listed for that very file, and a name listed nowhere never is. Names
// the run gives, and names made by others after the listing, count as
// listed.
TEST(FolderNames, TellAFilesOwnNameFromAnyOther) {
  for (int many : {0, 17'000}) {
    SCOPED_TRACE(::testing::Message() << many << " names besides");
    ScratchFolder scratch;
    char name[16];
    for (int i = 0; i < many; ++i) {
      std::snprintf(name, sizeof name, "F%05d.TXT", i);
      int fd = ::open((scratch / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    scratch.write("notes.txt", "listed");
    scratch.write("Other file.dat", "another");
    Folder folder = scratch.open();
    const struct stat notes = statOf(scratch, "notes.txt");
    const struct stat other = statOf(scratch, "Other file.dat");
    EXPECT_EQ(folderListing(folder, "notes.txt", notes), NameListing::kItsOwn);
    EXPECT_EQ(folderListing(folder, "NOTES.TXT", notes), NameListing::kItsOwn);
    EXPECT_EQ(folderListing(folder, "NOTES.TXT", other), NameListing::kAnotherName);
    EXPECT_EQ(folderListing(folder, "OTHERF~1.DAT", other), NameListing::kAnotherName);
    // Given by the run, and made by another since the folder was listed.
    scratch.write("given.txt", "given");
    noteNameGiven(folder, "given.txt");
    EXPECT_EQ(folderListing(folder, "GIVEN.TXT", statOf(scratch, "given.txt")),
              NameListing::kItsOwn);
    EXPECT_EQ(folderListing(folder, "GIVEN.TXT", other), NameListing::kAnotherName);
    scratch.write("LATER.TXT", "later");
    EXPECT_EQ(folderListing(folder, "later.txt", statOf(scratch, "LATER.TXT")),
              NameListing::kItsOwn);
  }
}

// A folder the run may write but not read cannot tell: it is not taken to
// list every name.
TEST(FolderNames, AFolderThatCannotBeReadCannotTell) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  std::filesystem::create_directory(scratch.path() / "box");
  scratch.write("box/notes.txt", "listed");
  ASSERT_EQ(::chown((scratch / "box").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((scratch / "box").c_str(), 0333), 0);
  const struct stat notes = statOf(scratch, "box/notes.txt");
  int status = testing::asOrdinaryUser([&] {
    Result<Folder> box = Folder::open(scratch / "box");
    if (!box.ok()) return 2;
    return folderListing(box.value(), "NOTES.TXT", notes) == NameListing::kFolderNotListable ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace bale
