// The one source of a round's choices: a seeded generator of our own, so
// that a seed draws the same round under every compiler and library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bale::adversary {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // splitmix64.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, bound); 0 for an empty range.
  int below(std::size_t bound) { return bound == 0 ? 0 : static_cast<int>(next() % bound); }
  bool chance(int perMille) { return below(1000) < perMille; }

  // Bytes no other draw repeats: what a file's secrets are told by.
  std::string bytes(std::size_t count) {
    std::string made(count, '\0');
    for (std::size_t i = 0; i < count; i += 8) {
      std::uint64_t word = next();
      for (std::size_t j = 0; j < 8 && i + j < count; ++j) {
        made[i + j] = static_cast<char>(word >> (8 * j));
      }
    }
    return made;
  }

  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::swap(items[i - 1], items[static_cast<std::size_t>(below(i))]);
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace bale::adversary
