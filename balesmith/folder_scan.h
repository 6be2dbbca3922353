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
  std::string path;             // the folder prefix followed by the catalogue name
  std::uint64_t size = 0;       // the file's length when it was found
  std::int16_t catalogueIndex;  // 1 to 34
  std::shared_ptr<File> file;
  FileStamp stamp;  // when it was found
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
// each one present with its size, held open. Only a failing size query of a
// file just found ends the scan.
Result<FolderScan> scanFolder(RunReporter& reporter, const Folder& folder,
                              const std::string& prefix, const std::string& source);

}  // namespace bale
