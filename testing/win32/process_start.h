// Starting a program for a test on Windows.
#pragma once

#include <windows.h>

namespace bale::testing {

// CreateProcessW, tried again where the new process ended before it had
// begun (ERROR_INTERNAL_ERROR): under Wine on a loaded machine one now and
// then does, and the program never ran. Any other failure is the caller's.
inline BOOL startProcess(wchar_t* commandLine, BOOL inherit, DWORD flags, void* environment,
                         const wchar_t* folder, STARTUPINFOW* startup,
                         PROCESS_INFORMATION* process) {
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(nullptr, commandLine, nullptr, nullptr, inherit, flags, environment,
                         folder, startup, process)) {
      return TRUE;
    }
    if (::GetLastError() != ERROR_INTERNAL_ERROR || attempt == 5) return FALSE;
  }
}

}  // namespace bale::testing
