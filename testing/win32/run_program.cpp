/*
 * Runs a program to its end on Windows and returns its exit status and output. runProgram sends
 * the child's output to files in a scratch folder, builds its command line and environment, starts
 * it through startProcess, and reads the files back once it has ended. Text arrives as UTF-8 and
 * passes through wide, which throws on anything else.
 */
#include "testing/run_program.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "files/win32/wide.h"
#include "testing/scratch_folder.h"
#include "testing/win32/process_start.h"
#include "testing/win32/quoted_argument.h"

namespace bale::testing {

namespace {

std::wstring wide(const std::string& text) {
  std::optional<std::wstring> converted = widen(text);
  if (!converted) throw std::runtime_error("not UTF-8: " + text);
  return *converted;
}

// The parent's environment with the changes, as CreateProcessW takes it.
std::wstring environmentBlock(const ProgramOptions& options) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::wstring line = entry;
    // The search starts at 1 because Windows keeps each drive's current directory under a name
    // that begins with an equals sign: "=C:=C:\work" splits into "=C:" and "C:\work".
    std::size_t equals = line.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  ::FreeEnvironmentStringsW(block);
  // Removals come first, so a name in both lists ends up set.
  for (const std::string& name : options.unsetEnv) variables.erase(wide(name));
  for (const auto& [name, value] : options.setEnv) variables[wide(name)] = wide(value);
  std::wstring out;
  for (const auto& [name, value] : variables) out += name + L"=" + value + L'\0';
  // Each entry ends in a null and one more closes the block: A=1, null, B=2, null, null.
  return out + L'\0';
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramOptions headless(const std::string& folder) {
  ProgramOptions options;
  options.folder = folder;
  return options;
}

ProgramRun runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
  if (options.folderDescriptor >= 0) return {};
  ScratchFolder capture;
  std::wstring outPath = wide(capture / "out");
  std::wstring errPath = wide(capture / "err");
  HANDLE out = options.stdoutTo.empty()
                   ? inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS)
                   : inheritable(wide(options.stdoutTo), GENERIC_WRITE, OPEN_EXISTING);
  HANDLE err = inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  // Reading NUL gives end of file at once, so a child that reads its input does not wait for a
  // user.
  HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the child's standard files");
  }
  // startProcess passes no separate program name, so Windows takes it from this first token;
  // quoting keeps a path with spaces whole.
  std::wstring commandLine = quotedArgument(wide(executable));
  for (const std::string& argument : arguments)
    commandLine += L" " + quotedArgument(wide(argument));
  std::wstring environment = environmentBlock(options);
  std::wstring folder = options.folder.empty() ? std::wstring() : wide(options.folder);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Inheritance must be TRUE for the child to receive the three standard handles.
  BOOL started = startProcess(commandLine.data(), TRUE,
                              CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  // Read before the CloseHandle calls, which could overwrite it.
  DWORD error = started ? 0 : ::GetLastError();
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(in);
  if (!started) {
    throw std::runtime_error("cannot start " + executable + ": error " + std::to_string(error));
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  ProgramRun run;
  // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
  run.exitStatus = static_cast<int>(status);
  if (options.stdoutTo.empty()) run.out = readFile(capture.path() / "out");
  run.err = readFile(capture.path() / "err");
  return run;
}

}  // namespace bale::testing
