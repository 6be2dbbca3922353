// The contract of ReplacementFile (files/replacement_file_test.cpp) is kept
// in every way a host has of naming a finished file: each host's
// replacement_file_test.cpp lists its ways.
#pragma once

#include <ostream>
#include <string>
#include <vector>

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

}  // namespace bale
