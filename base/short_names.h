// DOS short names (8.3 names): the second name NTFS and FAT keep for a
// file, found by a lookup though no listing shows it. Windows makes one up
// for a long name that is not itself an 8.3 name ("LONGAR~1.VIV"); an
// administrator's tool may set any 8.3 name by hand.
#pragma once

#include <string_view>

namespace bale {

// Whether `name` could be some file's short name: at most 8 characters,
// then at most a dot and 3 more, each a letter, a digit, one of
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ or beyond ASCII, in any letter case.
bool mayBeShortName(std::string_view name);

}  // namespace bale
