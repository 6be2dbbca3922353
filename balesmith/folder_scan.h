// The first half of balesmith's run: the catalogue of the 34 member names,
// and the scan that looks for each, in catalogue order, in one folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/folder.h"
#include "files/folder_part.h"
#include "frame/run_reporter.h"

namespace bale {

inline constexpr int kCatalogueSize = 34;

// The fixed table of member names, in the order the archive receives them.
// Slot k of the catalogue (1 to 34) is catalogue()[k - 1].
const std::array<std::string_view, kCatalogueSize>& catalogue();

// A catalogue member that the scan found present. Its file stays open from
// the probe to the copy, so that the bytes packed are those of the file
// sized, whatever is saved under its name meanwhile.
struct FoundMember {
  std::string path;             // the folder prefix followed by the file's name
  std::uint64_t size = 0;       // the file's length when it was found
  std::int16_t catalogueIndex;  // 1 to 34
  std::shared_ptr<File> file;
  FileStamp stamp;  // when it was found
  // The file's name in the folder: the catalogue's, or, where the folder
  // tells letter case apart and holds no file of that spelling, the one
  // file whose name differs from it only in letter case.
  std::string fileName;
};

// The first few of a number of names, for a line or a box: "a, b, c and 4
// more". Holds no more names than it shows, however many are added.
class SomeNames {
 public:
  void add(const std::string& name) {
    if (first_.size() < kShown) first_.push_back(name);
    ++count_;
  }
  std::size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Each name as `shown` makes it safe where it goes.
  std::string text(std::string (*shown)(std::string_view) = nullptr) const;

 private:
  static constexpr std::size_t kShown = 3;
  std::vector<std::string> first_;
  std::size_t count_ = 0;
};

// The chosen path up to and including its last separator, or empty when it
// has none: the folder in which the catalogue is looked for.
inline std::string folderPrefix(const std::string& chosenPath) {
  return folderPart(chosenPath);
}

enum class Presence {
  kPresent,
  kAbsent,      // no entry of that name: silent
  kUnreadable,  // there, but it would not open; shown in a box
};

// The existence probe: whether `name` in `folder` is a regular file that
// opens for reading, links followed. Any failure but a name with no entry
// at all (a link to nothing included) is shown in an error box titled
// `source`; `varf` is the path the user knows it by.
Presence probeMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source);

// The probe, with the file it opened when present.
struct Probe {
  Presence presence;
  std::optional<File> file;
};
Probe openMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                 const std::string& varf, const std::string& source);

// The probe as a yes or no.
inline bool filexist(RunReporter& reporter, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  return probeMember(reporter, folder, name, varf, source) == Presence::kPresent;
}

struct FolderScan {
  std::vector<FoundMember> found;  // in catalogue order
  int leftOut = 0;                 // present but unreadable, each shown in a box
};

// Probes every catalogue name in `folder`, which `prefix` names, and records
// each one present with its size, held open. A name with no file of its
// spelling is looked for in every letter case among the names the folder
// lists: the one file found so is taken, with a note; several end the scan
// (kPathFileAccess). A failing size query of a file just found ends it too.
Result<FolderScan> scanFolder(RunReporter& reporter, const Folder& folder,
                              const std::string& prefix, const std::string& source);

}  // namespace bale
