#include "balesmith/folder_scan.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "balesmith/catalogue_names.h"
#include "base/letter_case.h"
#include "base/terminal_text.h"

namespace bale {

namespace {

// How the folder lists one catalogue name: in the catalogue's spelling, and
// in other letter cases.
struct Spellings {
  bool exact = false;
  std::vector<std::string> others;  // sorted
};

// No spelling of a catalogue name is longer: eleven characters, each at
// most three bytes in UTF-8 where it folds to an ASCII one.
constexpr std::size_t kLongestSpelling = std::size_t{3} * 11;

// One reading of the folder for every catalogue name. A folder that cannot
// be listed gives each name its own spelling alone, to be probed as ever.
std::array<Spellings, kCatalogueSize> listSpellings(const Folder& folder) {
  std::array<Spellings, kCatalogueSize> spellings;
  std::map<std::string, std::size_t, std::less<>> slots;
  for (std::size_t i = 0; i < catalogue().size(); ++i) slots.emplace(upperCased(catalogue()[i]), i);
  Status listed = folder.forEachName([&](const std::string& name) {
    if (name.size() > kLongestSpelling) return;
    auto slot = slots.find(upperCased(name));
    if (slot == slots.end()) return;
    Spellings& found = spellings[slot->second];
    if (name == catalogue()[slot->second]) {
      found.exact = true;
    } else {
      found.others.push_back(name);
    }
  });
  for (Spellings& found : spellings) {
    if (!listed.ok()) found = {.exact = true, .others = {}};
    std::sort(found.others.begin(), found.others.end());
  }
  return spellings;
}

SomeNames someOf(const std::vector<std::string>& names) {
  SomeNames some;
  for (const std::string& name : names) some.add(name);
  return some;
}

}  // namespace

std::string SomeNames::text(std::string (*shown)(std::string_view)) const {
  std::string text;
  for (std::size_t i = 0; i < first_.size(); ++i) {
    if (i > 0) text += i + 1 == count_ ? " and " : ", ";
    text += shown ? shown(first_[i]) : first_[i];
  }
  if (count_ > first_.size()) {
    // One piece of text, so that no word of it is stored cut in two.
    char more[48];
    std::snprintf(more, sizeof more, " and %zu more", count_ - first_.size());
    text += more;
  }
  return text;
}

const std::array<std::string_view, kCatalogueSize>& catalogue() {
  static constexpr std::array<std::string_view, kCatalogueSize> kNames = {BALE_CATALOGUE_NAMES};
  return kNames;
}

Probe openMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                 const std::string& varf, const std::string& source) {
  Result<File> file = folder.openFile(name, varf);
  if (file.ok()) return {Presence::kPresent, std::move(file.value())};
  // A link that leads nowhere is there all the same: only a name with no
  // entry at all is an absent member.
  if (file.failure().number == kFileNotFound && !folder.holdsEntry(name)) {
    return {Presence::kAbsent, {}};
  }
  reporter.errorBox(failureCode(file.failure()), source, varf);
  return {Presence::kUnreadable, {}};
}

Presence probeMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  // Keeps only the answer; the opened file goes away with the temporary Probe.
  return openMember(reporter, folder, name, varf, source).presence;
}

Result<FolderScan> scanFolder(RunReporter& reporter, const Folder& folder,
                              const std::string& prefix, const std::string& source) {
  FolderScan scan;
  const std::array<Spellings, kCatalogueSize> spellings = listSpellings(folder);
  for (int slot = 1; slot <= kCatalogueSize; ++slot) {
    std::string name(catalogue()[slot - 1]);
    const Spellings& listed = spellings[slot - 1];
    std::string fileName = name;
    if (!listed.exact && listed.others.size() > 1) {
      std::string why = someOf(listed.others).text();
      why += " differ from it only in letter case; name the one to pack ";
      why += name;
      return makeFailure(kPathFileAccess, prefix + name, why);
    }
    if (!listed.exact && listed.others.size() == 1) fileName = listed.others.front();
    std::string candidate = prefix + fileName;
    Probe probe = openMember(reporter, folder, fileName, candidate, source);
    if (probe.presence == Presence::kUnreadable) ++scan.leftOut;
    if (listed.exact && !listed.others.empty()) {
      reporter.note(someOf(listed.others).text(terminalSafe) + " left out: " + name +
                    " is named as the catalogue names it");
    }
    if (probe.presence != Presence::kPresent) continue;
    if (fileName != name) reporter.note(terminalSafe(candidate) + " is taken as " + name);
    BALE_ASSIGN_OR_RETURN(FileStamp stamp, probe.file->stamp());
    scan.found.push_back({candidate, stamp.size, static_cast<std::int16_t>(slot),
                          std::make_shared<File>(std::move(*probe.file)), stamp, fileName});
  }
  return scan;
}

}  // namespace bale
