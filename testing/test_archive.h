// Archives made to order for tests, written out field by field here rather
// than by the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bale::testing {

struct TestMember {
  std::string name;
  std::string data;
};

// The 4-byte value field of `value`, with `lead` as its first byte.
std::string valueField(std::uint32_t value, char lead = '\0');

// One directory entry.
std::string entryBytes(std::uint32_t dataOffset, std::uint32_t dataSize, const std::string& name);

// A well-formed archive of these members, in this order.
std::string archiveBytes(const std::vector<TestMember>& members);

// An archive of two members: "carp.txt" (100 bytes) and "car.fce"
// (2,000 bytes); their data are patternBytes with seeds 1 and 2.
std::string twoMemberArchive();

}  // namespace bale::testing
