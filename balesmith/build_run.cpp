#include "balesmith/build_run.h"

#include "balesmith/archive_assembly.h"
#include "balesmith/folder_prefix.h"
#include "balesmith/folder_scan.h"
#include "frame/terminal_text.h"

namespace bale {

Status runBuild(Platform& platform, const ProgramDesign& design) {
  Result<std::string> chosen = platform.pickFile(design.flagWord);
  if (!chosen.ok()) return chosen.failure();
  if (chosen.value().empty()) return {};

  std::string prefix = folderPrefix(chosen.value());
  Result<std::vector<FoundMember>> found = scanFolder(platform, prefix, design.name);
  if (!found.ok()) return found.failure();
  if (found.value().empty()) {
    // A note is a terminal line.
    platform.note("no catalogue member in " + terminalSafe(prefix.empty() ? "." : prefix) +
                  "; no archive written");
    return {};
  }
  return assembleArchive(platform, found.value());
}

}  // namespace bale
