// The names outputs carry while they are not complete, on every host: a
// short fixed stem and random letters, so that a long member name cannot
// make one too long. The shape proves nothing: a user's file or a member
// may carry it too, so nothing is ever removed for its name alone.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace bale {

inline constexpr std::string_view kTemporaryStem = ".bale-";
inline constexpr std::size_t kTemporaryLetters = 8;

inline std::string temporaryName() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t bits = random();
  std::string name(kTemporaryStem);
  for (std::size_t i = 0; i < kTemporaryLetters; ++i, bits >>= 6) {
    name += kLetters[bits % kLetters.size()];
  }
  return name;
}

}  // namespace bale
