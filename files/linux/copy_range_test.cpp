// The copies on Linux, where a process can be given a file-size limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/copy_range.h"
#include "files/replacement_file.h"
#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

struct Copier {
  const char* label;
  Status (*copy)(File&, std::uint64_t, File&, std::uint64_t);
};

void PrintTo(const Copier& c, std::ostream* out) {
  *out << c.label;
}

class FileSizeLimitTest : public ::testing::TestWithParam<Copier> {};

// A file-size limit makes the kernel refuse the write with a real EFBIG; the
// child answers the failure number, or 1 when it names the wrong file.
TEST_P(FileSizeLimitTest, IsDiskFullOnTheOutput) {
  ScratchFolder scratch;
  const std::string source = patternBytes(std::size_t{3} * 1024 * 1024, 9);
  scratch.write("source.viv", source);
  const std::string outPath = scratch / "out.bin";
  int status = testing::withFileSizeLimit(64UL * 1024, [&] {
    Result<File> from = File::openForReading(scratch / "source.viv");
    Result<Folder> folder = Folder::open(scratch.path());
    if (!from.ok() || !folder.ok()) return 3;
    Result<ReplacementFile> out = ReplacementFile::create(folder.value(), "out.bin", outPath);
    if (!out.ok()) return 3;
    Status copied = GetParam().copy(from.value(), 0, out->file(), source.size());
    if (copied.ok()) return 0;
    return copied.failure().subject == outPath ? numberValue(copied.failure().number) : 1;
  });
  EXPECT_EQ(status, numberValue(kDiskFull));
}

INSTANTIATE_TEST_SUITE_P(Copiers, FileSizeLimitTest,
                         ::testing::Values(Copier{"InKernel", &copyRange},
                                           Copier{"ByBuffer", &copyRangeByBuffer}),
                         [](const ::testing::TestParamInfo<Copier>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace bale
