// Names as file systems that ignore letter case compare them: exFAT and
// NTFS by their up-case tables, vfat alike. Each character of the Basic
// Multilingual Plane stands for its simple upper-case mapping (Unicode 15);
// characters beyond that plane, and bytes that are not UTF-8, for
// themselves. Casefolded ext4 folds a little more (ß as ss, composed and
// decomposed accents alike), but gives every spelling one identity.
#pragma once

#include <string>
#include <string_view>

namespace bale {

// Two names that such a file system takes for one give the same text.
std::string upperCased(std::string_view name);
std::string lowerCased(std::string_view name);

// The same name in other letter case: upper-cased, or lower-cased where it
// is upper case already; `name` itself where no letter has another case.
std::string otherLetterCase(std::string_view name);

}  // namespace bale
