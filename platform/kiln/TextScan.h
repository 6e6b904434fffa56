// Fast searches over UTF-16 text, eight code units at a time where the processor
// compares them at once (SSE2, on every x86-64), four at a time otherwise: the
// screening of requests, the escaping, the unescaping and the conversions walk whole
// documents, where a search per code unit would cost more than the work it finds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiln {

// The first position at or after from that holds a or b, or npos.
inline std::size_t FindEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  const std::uint64_t fillA = kOnes * a;
  const std::uint64_t fillB = kOnes * b;
  std::size_t i = from;
#if defined(__SSE2__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
  // Inlined with a short string literal, GCC sees a read of eight code units past
  // its end on a path that the loop's condition never takes.
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
  const __m128i laneA = _mm_set1_epi16(static_cast<short>(a));
  const __m128i laneB = _mm_set1_epi16(static_cast<short>(b));
  for (; i + 8 <= text.size(); i += 8) {
    __m128i units;
    std::memcpy(&units, text.data() + i, sizeof units);
    const __m128i equal = _mm_or_si128(_mm_cmpeq_epi16(units, laneA), _mm_cmpeq_epi16(units, laneB));
    // Two mask bits per code unit: the first set bit's pair is the first match.
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(equal))) return i + std::countr_zero(mask) / 2;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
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
