/*
 * Checks planned layouts against offsets worked out by hand, and the encoded front against known
 * archive bytes. The refusals are tested at the limit's exact edge and with sizes chosen to wrap
 * narrower or unguarded sums.
 */
#include "archive/archive_plan.h"

#include <gtest/gtest.h>

#include "testing/test_archive.h"

namespace bale {
namespace {

TEST(ArchivePlan, LaysOutAndEncodesTwoMembers) {
  Result<ArchiveDirectory> plan = planArchive({{"carp.txt", 100}, {"car.fce", 2000}});
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan->header.headerSize, 49);
  EXPECT_EQ(plan->header.totalSize, 2149);
  EXPECT_EQ(plan->header.memberCount, 2);
  std::vector<DirEntry> expected = {{49, 100, "carp.txt"}, {149, 2000, "car.fce"}};
  EXPECT_EQ(plan->entries, expected);

  Result<std::string> front = encodeFront(plan.value());
  ASSERT_TRUE(front.ok());
  // 49 is the header size, so this compares the whole front and none of the data.
  EXPECT_EQ(front.value(), testing::twoMemberArchive().substr(0, 49));
}

TEST(ArchivePlan, EmptyArchiveIsSixteenBytes) {
  Result<ArchiveDirectory> plan = planArchive({});
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(encodeFront(plan.value()).value(),
            std::string("BIGF\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x10", 16));
}

TEST(ArchivePlan, SizesOfZeroBytesTakeTheNextOffset) {
  Result<ArchiveDirectory> plan = planArchive({{"uk.tga", 0}, {"car.fce", 5}, {"aus.tga", 0}});
  ASSERT_TRUE(plan.ok());
  // The header, then nine bytes plus the name for each entry: 6 letters make 15, 7 make 16.
  std::int32_t header = 16 + 15 + 16 + 16;
  EXPECT_EQ(plan->entries[0].dataOffset, header);
  EXPECT_EQ(plan->entries[1].dataOffset, header);
  EXPECT_EQ(plan->entries[2].dataOffset, header + 5);
  EXPECT_EQ(plan->header.totalSize, header + 5);
}

TEST(ArchivePlan, RefusesArchivesBeyondTheFieldLimitWithoutWrapping) {
  const std::uint64_t limit = 16'777'215;
  struct Case {
    const char* what;
    std::vector<PlannedMember> members;
    bool fits;
  };
  // The entry of "car.fce" takes 16 bytes after the 16 of the header. A size of 2^32 + 5 would
  // look like 5 in 32 bits, and ~0 + 2 would wrap to 1. The two halves add up to 16,777,214, which
  // fits only until the 40 bytes of header and entries are counted.
  const Case cases[] = {
      {"exactly the limit", {{"car.fce", limit - 16 - 16}}, true},
      {"one byte over", {{"car.fce", limit - 16 - 16 + 1}}, false},
      {"a member beyond 4 GB", {{"car.fce", (1ull << 32) + 5}}, false},
      {"sizes that wrap 64 bits", {{"a.b", ~0ull}, {"c.d", 2}}, false},
      {"sum over the limit", {{"a.b", limit / 2}, {"c.d", limit / 2}}, false},
  };
  for (const Case& c : cases) {
    Result<ArchiveDirectory> plan = planArchive(c.members);
    EXPECT_EQ(plan.ok(), c.fits) << c.what;
    if (plan.ok()) {
      EXPECT_EQ(plan->header.totalSize, 16'777'215) << c.what;
    } else {
      EXPECT_EQ(plan.failure().number, kInvalidArgument) << c.what;
    }
  }
}

TEST(ArchivePlan, RefusesANameHoldingAZeroByte) {
  // The length is given because a plain literal would end at its 0 byte and leave the valid name
  // "car".
  Result<ArchiveDirectory> plan = planArchive({{std::string("car\0.fce", 8), 1}});
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.failure().number, kBadFileName);
}

}  // namespace
}  // namespace bale
