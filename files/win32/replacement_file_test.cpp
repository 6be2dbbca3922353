// ReplacementFile on Windows: read-only files, names in another letter
// case, what Windows keeps with a file replaced in place, a file held open
// by another program, a killed run; the contract itself is
// files/replacement_file_test.cpp.
#include "files/replacement_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/replacement_file_test.h"
#include "files/win32/system_error.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"
#include "testing/win32/process_start.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

bool anyTemporary(const ScratchFolder& scratch) {
  for (const std::string& name : scratch.list()) {
    if (name.rfind(".bale-", 0) == 0) return true;
  }
  return false;
}

// A read-only file stays as it is, as if opened for writing, and the
// failure says the system's reason.
TEST(Win32Replacement, AReadOnlyFileIsPermissionDenied) {
  ScratchFolder scratch;
  scratch.write("locked.viv", "read-only");
  ::SetFileAttributesW((scratch.path() / "locked.viv").c_str(), FILE_ATTRIBUTE_READONLY);
  Status committed = replaceFile(scratch.open(), "locked.viv", "bytes");
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.failure().number, kPermissionDenied);
  EXPECT_EQ(committed.failure().systemMessage, win32Message(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(anyTemporary(scratch));
  EXPECT_EQ(scratch.read("locked.viv"), "read-only");
  ::SetFileAttributesW((scratch.path() / "locked.viv").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file's name is Windows', letter case aside: a member CARP.TXT replaces
// carp.txt, which keeps its own spelling, as a file replaced in place would.
TEST(Win32Replacement, ANameInAnotherLetterCaseReplacesTheFileOfThatName) {
  ScratchFolder scratch;
  scratch.write("carp.txt", "old");
  Status committed = replaceFile(scratch.open(), "CARP.TXT", "new");
  ASSERT_TRUE(committed.ok()) << failureReport(committed.failure());
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"carp.txt"});
  EXPECT_EQ(scratch.read("carp.txt"), "new");
}

// The access control list of a file, as text.
std::wstring listOf(const std::filesystem::path& file) {
  std::vector<BYTE> descriptor(4096);
  DWORD needed = 0;
  if (!::GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                          static_cast<DWORD>(descriptor.size()), &needed)) {
    return L"unreadable";
  }
  wchar_t* text = nullptr;
  ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring list = text ? text : L"none";
  ::LocalFree(text);
  return list;
}

// A list of the file's own: the user alone, and the system.
void giveOwnList(const std::filesystem::path& file) {
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> user(256);
  DWORD size = 0;
  ASSERT_TRUE(
      ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  ::CloseHandle(token);
  wchar_t* sid = nullptr;
  ASSERT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
  std::wstring text = L"D:(A;;FA;;;SY)(A;;FA;;;" + std::wstring(sid) + L")";
  ::LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  BOOL set = ::SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  ASSERT_TRUE(set);
}

bool underWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What Windows keeps with a file replaced in place comes with the new one:
// the hidden and system attributes, and a list of the file's own. A file
// with only what every new file gets keeps just that. Under Wine, where a
// list stands for Unix permission bits, the new file grants everyone
// nothing (its bits: desktop/windows/tests/faults_test.sh modes).
TEST(Win32Replacement, TheNewFileKeepsTheOldOnesAttributesAndOwnList) {
  ScratchFolder scratch;
  struct Case {
    const char* name;
    DWORD attributes;
    bool ownList;
  };
  const Case cases[] = {
      {"hidden.fce", FILE_ATTRIBUTE_HIDDEN, false},
      {"system.fce", FILE_ATTRIBUTE_SYSTEM, false},
      {"both.fce", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"own.fce", 0, true},
      {"plain.fce", 0, false},
  };
  std::vector<std::wstring> before;
  for (const Case& c : cases) {
    std::filesystem::path file = scratch.path() / c.name;
    scratch.write(c.name, "old");
    if (c.ownList) {
      ASSERT_NO_FATAL_FAILURE(giveOwnList(file));
    }
    if (c.attributes) {
      ASSERT_TRUE(::SetFileAttributesW(file.c_str(), c.attributes));
    }
    before.push_back(listOf(file));
  }
  ASSERT_NE(before[3], before[4]) << "the file's own list is what every new file gets";
  Folder folder = scratch.open();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Result<ReplacementFile> out = ReplacementFile::create(folder, c.name, c.name);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(writeString(out.value(), "new").ok());
    Status committed = out->commit();
    ASSERT_TRUE(committed.ok()) << c.name << ": " << failureReport(committed.failure());
    std::filesystem::path file = scratch.path() / c.name;
    EXPECT_EQ(scratch.read(c.name), "new");
    constexpr DWORD kShown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & kShown, c.attributes) << c.name;
    if (underWine()) {
      EXPECT_EQ(listOf(file).find(L";;;WD)"), std::wstring::npos) << c.name;
    } else {
      EXPECT_EQ(listOf(file), before[i]) << c.name;
    }
  }
  EXPECT_FALSE(anyTemporary(scratch));
}

// Another program holds the file open without sharing it: the output cannot
// take its name, and the file stays as it was.
TEST(Win32Replacement, AFileHeldOpenByAnotherProgramIsPermissionDenied) {
  ScratchFolder scratch;
  scratch.write("car.fce", "held");
  HANDLE held = ::CreateFileW((scratch.path() / "car.fce").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Folder folder = scratch.open();
  Result<ReplacementFile> out = ReplacementFile::create(folder, "car.fce", "car.fce");
  ASSERT_TRUE(out.ok());
  ASSERT_TRUE(writeString(out.value(), "new").ok());
  Status committed = out->commit();
  ::CloseHandle(held);
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.failure().number, kPermissionDenied);
  EXPECT_EQ(scratch.read("car.fce"), "held");
}

// A run killed while it writes a large member leaves the members done
// before it whole, and no temporary file.
TEST(Win32Replacement, AKilledRunLeavesNoTemporary) {
  ScratchFolder scratch;
  const std::string big = patternBytes(12'000'000, 5);
  scratch.write("car.viv", testing::archiveBytes({{"small.bin", "abc"}, {"big.bin", big}}));
  std::wstring command = L"\"" + std::filesystem::path(UNBALER_EXECUTABLE).wstring() + L"\" \"" +
                         (scratch.path() / "car.viv").wstring() + L"\"";
  for (DWORD wait : {0u, 5u, 20u, 60u}) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(testing::startProcess(command.data(), FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup, &process));
    ::WaitForSingleObject(process.hProcess, wait);
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_FALSE(anyTemporary(scratch)) << "after " << wait << " ms";
    if (scratch.exists("big.bin")) {
      EXPECT_TRUE(scratch.read("big.bin") == big);
    }
  }
}

}  // namespace

// One way here: a doomed temporary renamed over the name by its handle.
std::vector<NamingWay> namingWays() {
  return {{"RenameByHandle", [] {}}};
}

}  // namespace bale
