// Fast searches over UTF-16 text, four code units at a time: the escaping, the
// unescaping and the conversions walk whole documents, where a search per code unit
// would cost more than the work it finds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kiln {

// The first position at or after from that holds a or b, or npos.
inline std::size_t FindEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  const std::uint64_t fillA = kOnes * a;
  const std::uint64_t fillB = kOnes * b;
  std::size_t i = from;
  // A word with a lane equal to a or b has a zero lane after the exclusive or; the
  // test never misses one, and it flags a word only when one is there.
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    const std::uint64_t xa = word ^ fillA;
    const std::uint64_t xb = word ^ fillB;
    if (((xa - kOnes) & ~xa & kHighs) | ((xb - kOnes) & ~xb & kHighs)) break;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return std::u16string_view::npos;
}

inline std::size_t Find(std::u16string_view text, std::size_t from, char16_t c) { return FindEither(text, from, c, c); }

// The first occurrence of needle at or after from, or npos.
inline std::size_t Find(std::u16string_view text, std::size_t from, std::u16string_view needle) {
  if (needle.empty()) return from <= text.size() ? from : std::u16string_view::npos;
  for (std::size_t i = Find(text, from, needle.front()); i != std::u16string_view::npos;
       i = Find(text, i + 1, needle.front())) {
    if (text.substr(i, needle.size()) == needle) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace kiln
