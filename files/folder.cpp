/*
 * Builds a Folder around an open handle and reads its identity once, at that moment, so that
 * comparing folders later asks the system nothing.
 */
#include "files/folder.h"

#include <optional>

#include "base/utf8.h"
#include "files/folder_part.h"
#include "files/host.h"

namespace bale {

Folder::Folder(NativeHandle handle, std::string path)
    : handle_(handle), path_(std::move(path)), identity_(host::handleIdentity(handle)) {}

Folder Folder::adopt(NativeHandle handle, std::string path) {
  return Folder(handle, std::move(path));
}

Result<Folder> Folder::openFolderOf(const std::string& path) {
  return open(folderPart(path));
}

bool Folder::isSameFolderAs(const Folder& other) const {
  // An unknown identity matches no folder, not even itself.
  return identity_.known() && identity_ == other.identity_;
}

// A name with no UTF-16 form is measured in bytes.
bool Folder::NameLimit::holds(std::string_view name) const {
  if (inUtf16Units) {
    if (std::optional<std::u16string> units = utf16FromUtf8(name)) return units->size() <= length;
  }
  return name.size() <= length;
}

}  // namespace bale
