// What the tests of ReplacementFile share on every host. Its contract
// (files/replacement_file_test.cpp) is kept in every way a host has of
// naming a finished file: each host's replacement_file_test.cpp lists its ways.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "files/replacement_file.h"

namespace bale {

struct NamingWay {
  std::string label;  // a test name's part
  void (*choose)();   // makes it the way this process names its outputs
};

inline void PrintTo(const NamingWay& way, std::ostream* out) {
  *out << way.label;
}

// The host's ways, its usual one first; the first is chosen again after
// each test.
std::vector<NamingWay> namingWays();

inline Status writeString(ReplacementFile& out, const std::string& bytes) {
  return out.file().writeAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace bale
