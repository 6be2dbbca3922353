// The failure that a Windows error code means to the user.
#pragma once

#include <string>

#include "base/failure.h"

namespace bale {

// The number in the failure family, from the one table below; the system's
// own words ride along for the report.
Failure failureFromWin32(unsigned long error, const std::string& subject);

// The number alone, for the table test.
FailureNumber failureNumberOfWin32(unsigned long error);

// The system's message for `error`, one line, in UTF-8.
std::string win32Message(unsigned long error);

// A message without what closes it: line ends, spaces and one full stop
// of its language, whatever the script.
std::wstring withoutClosingStop(std::wstring text);

}  // namespace bale
