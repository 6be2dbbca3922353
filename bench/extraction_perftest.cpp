// In-process throughput of an extraction against a plain copy of the same
// bytes on the same file system: the most any extraction could reach here.
// Then what a small member costs with each way of naming a finished file,
// against writing it in place under its name.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "archive/directory_reader.h"
#include "files/file.h"
#include "files/linux/naming.h"
#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"
#include "unbaler/extraction_run.h"
#include "unbaler/unbaler_design.h"

namespace {

using bale::testing::ScratchFolder;

constexpr int kMembers = 64;

std::size_t memberSize() {
  // BALE_BENCH_SMALL keeps a correctness run in CI short.
  return std::getenv("BALE_BENCH_SMALL") ? 4096 : 262'000;
}

struct Inputs {
  Inputs() {
    std::vector<bale::testing::TestMember> members;
    for (int i = 0; i < kMembers; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "m%02d.bin", i);
      members.push_back({name, bale::testing::patternBytes(memberSize(), i)});
    }
    std::string archive = bale::testing::archiveBytes(members);
    folder.write("bench.viv", archive);
    folder.write("plain.bin", archive);
    std::filesystem::create_directory(folder.path() / "members");
    for (const auto& member : members) folder.write("members/" + member.name, member.data);
    bytes = static_cast<std::int64_t>(archive.size());
  }
  ScratchFolder folder;
  std::int64_t bytes = 0;
};

Inputs& inputs() {
  static Inputs instance;
  return instance;
}

// Both sides write into a folder without the outputs of the round before, as
// a user's first extraction does.
void removeOutputs(const ScratchFolder& folder, benchmark::State& state) {
  state.PauseTiming();
  for (const auto& item : std::filesystem::directory_iterator(folder.path())) {
    std::string name = item.path().filename().string();
    if (name != "bench.viv" && name != "plain.bin" && name != "members") {
      std::filesystem::remove(item.path());
    }
  }
  state.ResumeTiming();
}

void removeOutputs(const Inputs& in, benchmark::State& state) {
  removeOutputs(in.folder, state);
}

// 2,000 members of 2 KiB: what each member costs beyond its bytes.
struct SmallInputs {
  SmallInputs() {
    std::size_t count = std::getenv("BALE_BENCH_SMALL") ? 20 : 2000;
    for (std::size_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "s%04zu.bin", i);
      members.push_back({name, bale::testing::patternBytes(2048, static_cast<int>(i))});
    }
    folder.write("bench.viv", bale::testing::archiveBytes(members));
  }
  ScratchFolder folder;
  std::vector<bale::testing::TestMember> members;
};

SmallInputs& smallInputs() {
  static SmallInputs instance;
  return instance;
}

// The run on `archive` as the frame starts it on a dialog's answer.
bale::Status extractFrom(const std::string& archive) {
  bale::testing::RecordingReporter reporter;
  BALE_ASSIGN_OR_RETURN(bale::SourcePick source,
                        bale::holdPicked(archive, bale::unbalerDesign().flagWord));
  return bale::runExtraction(source, reporter);
}

void BM_Extraction(benchmark::State& state) {
  Inputs& in = inputs();
  for (auto _ : state) {
    removeOutputs(in, state);
    bale::Status status = extractFrom(in.folder / "bench.viv");
    if (!status.ok()) state.SkipWithError(bale::failureReport(status.failure()).c_str());
  }
  state.SetBytesProcessed(state.iterations() * in.bytes);
}

void BM_PlainCopy(benchmark::State& state) {
  Inputs& in = inputs();
  for (auto _ : state) {
    removeOutputs(in, state);
    std::error_code error;
    std::filesystem::copy_file(in.folder.path() / "plain.bin", in.folder.path() / "copy.bin",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) state.SkipWithError(error.message().c_str());
  }
  state.SetBytesProcessed(state.iterations() * in.bytes);
}

// The same bytes as the same 64 files: what any extraction into separate
// files costs at least, creating each file included.
void BM_PlainCopyOfMembers(benchmark::State& state) {
  Inputs& in = inputs();
  for (auto _ : state) {
    removeOutputs(in, state);
    for (const auto& item : std::filesystem::directory_iterator(in.folder.path() / "members")) {
      std::error_code error;
      std::filesystem::copy_file(item.path(), in.folder.path() / item.path().filename(), error);
      if (error) state.SkipWithError(error.message().c_str());
    }
  }
  state.SetBytesProcessed(state.iterations() * in.bytes);
}

// Both passes, counting the entries handed out.
bale::Status bothPasses(bale::File& file, std::uint32_t& visited) {
  bale::Result<bale::DirectoryReader> reader = bale::DirectoryReader::check(file, file.path());
  if (!reader.ok()) return reader.failure();
  return reader->forEachEntry([&](const bale::DirEntry&) {
    ++visited;
    return bale::Status();
  });
}

// Both passes over the largest directory the count field allows, entries of
// empty names in a sparse file: what a run reads before its first member.
void BM_DirectoryBothPasses(benchmark::State& state) {
  const std::uint32_t count = std::getenv("BALE_BENCH_SMALL") ? 65'535 : 16'777'215;
  ScratchFolder folder;
  using bale::testing::valueField;
  folder.write("declared.viv", "BIGF" + valueField(0) + valueField(count) + valueField(0));
  std::uint64_t length = 16 + 9 * std::uint64_t{count};
  std::filesystem::resize_file(folder / "declared.viv", length);
  bale::Result<bale::File> file = bale::File::openForReading(folder / "declared.viv");
  if (!file.ok()) {
    state.SkipWithError(bale::failureReport(file.failure()).c_str());
    return;
  }
  for (auto _ : state) {
    std::uint32_t visited = 0;
    bale::Status status = bothPasses(file.value(), visited);
    if (!status.ok()) state.SkipWithError(bale::failureReport(status.failure()).c_str());
    if (visited != count) state.SkipWithError("the second pass stopped short");
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
}

// The extraction of the small members, each finished file named the way
// the argument says; where the kernel refuses it, the run falls back as
// always.
void BM_SmallMembers(benchmark::State& state) {
  SmallInputs& in = smallInputs();
  auto naming = static_cast<bale::Naming>(state.range(0));
  for (auto _ : state) {
    removeOutputs(in.folder, state);
    bale::setNaming(naming);
    bale::Status status = extractFrom(in.folder / "bench.viv");
    if (!status.ok()) state.SkipWithError(bale::failureReport(status.failure()).c_str());
  }
  bale::setNaming(bale::Naming::kLinkByHandle);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.members.size()));
}

// The same members written in place under their names, one open, write and
// close each: not atomic, and the least any extraction could do.
void BM_SmallMembersInPlace(benchmark::State& state) {
  SmallInputs& in = smallInputs();
  for (auto _ : state) {
    removeOutputs(in.folder, state);
    for (const auto& member : in.members) {
      std::ofstream out(in.folder / member.name, std::ios::binary);
      out.write(member.data.data(), static_cast<std::streamsize>(member.data.size()));
      if (!out.flush()) state.SkipWithError("a member could not be written");
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.members.size()));
}

BENCHMARK(BM_Extraction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyOfMembers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectoryBothPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallMembers)
    ->Arg(static_cast<int>(bale::Naming::kLinkByHandle))
    ->Arg(static_cast<int>(bale::Naming::kLinkThroughProc))
    ->Arg(static_cast<int>(bale::Naming::kTemporaryName))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SmallMembersInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
