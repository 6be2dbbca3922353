// Arbitrary bytes as the archive of a whole extraction: every input either
// extracts or ends in a failure of the known family, and nothing appears
// outside the archive's folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "archive/directory_reader.h"
#include "files/file.h"
#include "frame/source_pick.h"
#include "unbaler/extraction_run.h"
#include "unbaler/member_path.h"
#include "unbaler/unbaler_design.h"

namespace {

namespace fs = std::filesystem;

// A run on a path given shows no box: a probe's box is balesmith's alone.
class FuzzReporter : public bale::RunReporter {
 public:
  void pumpEvents() override {}
  void errorBox(const std::string&, const std::string&, const std::string&) override {
    std::abort();
  }
  void reportFailure(const bale::Failure&) override {}
  void note(const std::string&) override {}
  void output(const std::string&) override {}
};

struct Sandbox {
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "bale-fuzz-XXXXXX").string();
    root = fs::path(::mkdtemp(pattern.data()));
    box = root / "box";
    start = fs::current_path();
  }
  ~Sandbox() { fs::remove_all(root); }
  fs::path root;
  fs::path box;
  fs::path start;
};

Sandbox& sandbox() {
  static Sandbox instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sandbox& place = sandbox();
  fs::remove_all(place.box);
  fs::create_directory(place.box);
  fs::create_directory(place.box / "sub");
  fs::path archive = place.box / "in.viv";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The archive as a dialog answers it.
  FuzzReporter reporter;
  bale::Result<bale::SourcePick> source =
      bale::holdPicked(archive.string(), bale::unbalerDesign().flagWord);
  bale::Status status =
      source.ok() ? bale::runExtraction(source.value(), reporter) : source.status();
  if (!status.ok() && !bale::failureKind(status.failure().number)) std::abort();

  // The sandbox's root holds the box alone; inside the box only the
  // archive, the folder we made and files named by members: no link, no
  // folder of the run's own and no temporary file left behind.
  std::set<fs::path> named = {archive, place.box / "sub"};
  bale::Result<bale::File> file = bale::File::openForReading(archive.string());
  if (!file.ok()) std::abort();  // the run must never have replaced the archive
  bale::Result<bale::DirectoryReader> directory = bale::DirectoryReader::check(file.value(), "in");
  if (directory.ok()) {
    bale::Status walked = directory->forEachEntry([&](const bale::DirEntry& entry) {
      bale::Result<std::string> path = bale::memberOutputPath(entry.name);
      if (path.ok()) named.insert((place.box / path.value()).lexically_normal());
      return bale::Status();
    });
    if (!walked.ok()) std::abort();  // nobody changed the archive
  }
  for (const auto& item : fs::directory_iterator(place.root)) {
    if (item.path() != place.box) std::abort();
  }
  for (const auto& item : fs::recursive_directory_iterator(place.box)) {
    if (item.is_symlink()) std::abort();
    if (named.count(item.path().lexically_normal()) == 0) std::abort();
  }
  // The run entered the archive's folder; libFuzzer reads its corpus by
  // paths relative to where it started.
  fs::current_path(place.start);
  return 0;
}
