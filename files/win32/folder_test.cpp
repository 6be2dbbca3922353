// Folder on Windows: what only this host can stage; the contract itself is
// files/folder_test.cpp.
#include "files/folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/replacement_file_test.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

// A sub-folder whose whole path passes MAX_PATH is opened and written in:
// the names the system gives its handles are read whole, however long.
TEST(Win32Folder, ASubFolderPastMaxPathIsOpenedAndWrittenIn) {
  ScratchFolder scratch;
  std::string relative;
  std::wstring made = L"\\\\?\\" + scratch.path().wstring();
  for (char letter : {'a', 'b', 'c'}) {
    relative += std::string(100, letter) + "\\";
    made += L"\\" + std::wstring(100, static_cast<wchar_t>(letter));
    ASSERT_TRUE(::CreateDirectoryW(made.c_str(), nullptr)) << ::GetLastError();
  }
  ASSERT_GT(made.size(), static_cast<std::size_t>(MAX_PATH));
  Result<Folder> deep = scratch.open().openBeneath(relative, "member");
  ASSERT_TRUE(deep.ok()) << failureReport(deep.failure());
  Status written = replaceFile(deep.value(), "x", "made-up");
  ASSERT_TRUE(written.ok()) << failureReport(written.failure());
  Result<File> read = deep->openFile("x", "x");
  ASSERT_TRUE(read.ok()) << failureReport(read.failure());
  EXPECT_EQ(read->size().value(), 7u);
}

}  // namespace
}  // namespace bale
