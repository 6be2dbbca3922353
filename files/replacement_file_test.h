// What the tests of ReplacementFile share on every host. Its contract
// (files/replacement_file_test.cpp) is kept in every way a host has of
// naming a finished file: each host's replacement_file_test.cpp lists its ways.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "files/replacement_file.h"
#include "testing/scratch_folder.h"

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

// A test kept in each way: the way is chosen before it, the host's usual
// one again after it.
class EachNamingWay : public ::testing::TestWithParam<NamingWay> {
 protected:
  void SetUp() override { GetParam().choose(); }
  void TearDown() override { namingWays().front().choose(); }

  testing::ScratchFolder scratch;
};

inline Status writeString(ReplacementFile& out, const std::string& bytes) {
  return out.file().writeAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// `bytes` made the new file `name` in `folder` (which names failures too),
// committed; what the creation or the commit answers.
inline Status replaceFile(const Folder& folder, const std::string& name, const std::string& bytes,
                          ReplacementOptions options = {}) {
  Result<ReplacementFile> out = ReplacementFile::create(folder, name, name, options);
  if (!out.ok()) return out.failure();
  BALE_RETURN_IF_FAILED(writeString(out.value(), bytes));
  return out->commit();
}

}  // namespace bale
