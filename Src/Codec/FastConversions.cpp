#include "Codec/FastConversions.h"

#include <charconv>
#include <limits>

#include "Message/TextConversions.h"

namespace AC {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "-"? followed by 1 to 18 digits and nothing else: fits in 63 bits, so it is
// read here without any case of overflow.
bool ReadPlainInteger(std::u16string_view text, std::int64_t& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) i = 1;
  const std::size_t digits = text.size() - i;
  if (digits == 0 || digits > 18) return false;
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    result = result * 10 + (text[i] - u'0');
  }
  value = negative ? -result : result;
  return true;
}

}  // namespace

bool FastParseBool(std::u16string_view text) {
  if (text == u"true") return true;
  if (text == u"false") return false;
  return ParseBool(kiln::UTF16String(text));
}

int FastParseInt(std::u16string_view text) {
  std::int64_t value = 0;
  if (!ReadPlainInteger(text, value)) return ParseInt(kiln::UTF16String(text));
  // Out of range fails the stream's extraction, which then gives 0.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(value);
}

std::int64_t FastParseInt64(std::u16string_view text) {
  std::int64_t value = 0;
  if (!ReadPlainInteger(text, value)) return ParseInt64(kiln::UTF16String(text));
  return value;
}

double FastParseDouble(std::u16string_view text) {
  // "-"? digits ("." digits)?, at most 20 characters: the magnitude stays between
  // 1e-19 and 1e20, far from overflow and from the subnormal range, where the
  // stream's strtod and from_chars, both correctly rounded, agree to the bit.
  constexpr std::size_t kMaxLength = 20;
  if (text.empty() || text.size() > kMaxLength) return ParseDouble(kiln::UTF16String(text));
  char narrow[kMaxLength];
  std::size_t i = 0;
  if (text[0] == u'-') narrow[i++] = '-';
  const std::size_t integerStart = i;
  while (i < text.size() && IsDigit(text[i])) narrow[i] = static_cast<char>(text[i]), ++i;
  bool plain = i > integerStart;
  if (plain && i < text.size()) {
    if (text[i] != u'.') {
      plain = false;
    } else {
      narrow[i] = '.';
      const std::size_t fractionStart = ++i;
      while (i < text.size() && IsDigit(text[i])) narrow[i] = static_cast<char>(text[i]), ++i;
      plain = i > fractionStart && i == text.size();
    }
  }
  if (!plain) return ParseDouble(kiln::UTF16String(text));
  double value = 0.0;
  const auto [end, error] = std::from_chars(narrow, narrow + text.size(), value);
  if (error != std::errc() || end != narrow + text.size()) return ParseDouble(kiln::UTF16String(text));
  return value;
}

}  // namespace AC
