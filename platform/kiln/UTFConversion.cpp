/*
 * Converts text between UTF-8 and UTF-16. UTF8to16 copies ASCII runs in bulk and checks each
 * multi-byte sequence against bounds set by its lead byte, then emits the code point through
 * AppendUTF16. AppendUTF16to8 narrows ASCII runs in bulk and joins surrogate pairs, then emits
 * through AppendUTF8. Ill-formed input becomes U+FFFD rather than being dropped, and the other
 * public functions call these two.
 */
#include "kiln/UTFConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiln::utility {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// cp is at most U+10FFFF and is no surrogate, as the decoder's bounds ensure. Example: U+1F600
// less 0x10000 is 0xF600, which gives the high unit D800+0x3D = D83D and the low unit DC00+0x200 =
// DE00.
void AppendUTF16(UTF16String& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

UTF16String AsciiToUTF16(std::string_view text) { return UTF8to16(text); }

// Decodes well-formed UTF-8 (Unicode table 3-7); each maximal subpart of an
// ill-formed sequence becomes one U+FFFD.
UTF16String UTF8to16(std::string_view text) {
  UTF16String out;
  // Each input byte gives at most one code unit, and a four-byte sequence gives two, so this
  // reserve is never outgrown.
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      // Runs of ASCII, the common case, go in one step.
      const auto* run = p;
      for (; end - run >= 8; run += 8) {
        std::uint64_t word;
        std::memcpy(&word, run, sizeof word);
        // Any byte with its top bit set ends the fast scan, and the byte loop below then stops
        // exactly at that byte.
        if (word & 0x8080808080808080ULL) break;
      }
      while (run < end && *run < 0x80) ++run;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(run - p));
      std::copy(p, run, out.begin() + static_cast<std::ptrdiff_t>(at));
      p = run;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    // The narrower ranges reject overlong forms (after E0 and F0), surrogates (after ED) and code
    // points above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, cp = b0 & 0x0F;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, cp = b0 & 0x07;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      // The lead bytes C0, C1 and F5 to FF, and any stray continuation byte, each become one
      // U+FFFD and use up one byte.
      out.push_back(kReplacement);
      ++p;
      continue;
    }
    const unsigned char* q = p + 1;
    bool ok = true;
    for (int i = 1; i < length; ++i, ++q) {
      const unsigned char lo = i == 1 ? low : 0x80;
      const unsigned char hi = i == 1 ? high : 0xBF;
      if (q >= end || *q < lo || *q > hi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*q & 0x3F);
    }
    if (ok) {
      AppendUTF16(out, cp);
    } else {
      out.push_back(kReplacement);
    }
    // On failure q still points at the offending byte, which is then read again as a new lead. E2
    // 82 41 gives one U+FFFD for E2 82 and then 'A'. E0 80 gives two U+FFFD, because 80 is below
    // E0's lower bound of A0 and then stands alone.
    p = q;
  }
  return out;
}

std::string UTF16to8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUTF16to8(text, out);
  return out;
}

void AppendUTF16to8(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      // Runs of ASCII, the common case, go in one step; the run is measured and
      // narrowed eight code units at a time where the processor can (SSE2), four
      // at a time otherwise.
      std::size_t run = i;
#if defined(__SSE2__)
      // A unit is ASCII exactly when its bits under FF80 are all zero. The mask is 0xFFFF only
      // when all eight units pass.
      const __m128i nonASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
      for (; run + 8 <= text.size(); run += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + run));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonASCII), _mm_setzero_si128())) != 0xFFFF) break;
      }
#endif
      for (; run + 4 <= text.size(); run += 4) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + run, sizeof word);
        if (word & 0xFF80FF80FF80FF80ULL) break;
      }
      while (run < text.size() && text[run] < 0x80) ++run;
      const std::size_t at = out.size();
      out.resize(at + (run - i));
      char* to = out.data() + at;
      std::size_t k = i;
#if defined(__SSE2__)
      for (; k + 8 <= run; k += 8, to += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
      }
#endif
      for (; k < run; ++k) *to++ = static_cast<char>(text[k]);
      // The run holds at least text[i], so run - 1 >= i, and the loop's ++i then lands on the
      // first unit after the run.
      i = run - 1;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = U+1F600, written as F0 9F 98 80.
      // ++i uses up the low unit.
      AppendUTF8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUTF8(out, kReplacement);
    } else {
      AppendUTF8(out, u);
    }
  }
}

}  // namespace kiln::utility
