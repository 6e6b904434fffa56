/*
 * Converts 16-byte GUIDs to and from their dashed hexadecimal text. Also creates version-4 GUIDs
 * from a random generator or, once seeded, from a repeatable splitmix64 sequence. Both generators
 * sit in one mutex-guarded source built on first use, and SeedUniqueSequence switches CreateUnique
 * between them.
 */
#include "kiln/Guid.h"

#include <mutex>
#include <random>

#include "kiln/UTFConversion.h"

namespace kiln::utility {
namespace {

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Reads the 36-character form, optionally in one pair of braces. False on any
// other text.
template <class CharT>
bool ParseText(std::basic_string_view<CharT> text, Guid::Bytes& out) {
  // Braces are dropped only as a pair around exactly 36 characters; a lone brace leaves a length
  // the next check refuses.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  std::size_t byte = 0;
  // Dashes at 8, 13, 18 and 23 are skipped, and every other pair of hex digits fills the next of
  // the 16 bytes.
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int high = HexValue(static_cast<char32_t>(text[i]));
    const int low = HexValue(static_cast<char32_t>(text[i + 1]));
    if (high < 0 || low < 0) return false;
    out[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  return true;
}

template <class StringT>
StringT FormatText(const Guid::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  StringT text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A dash before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(static_cast<typename StringT::value_type>(kDigits[bytes[i] >> 4]));
    text.push_back(static_cast<typename StringT::value_type>(kDigits[bytes[i] & 0xF]));
  }
  return text;
}

struct UniqueSource {
  std::mutex mutex;
  std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
  std::optional<std::uint64_t> sequence;  // splitmix64 state while seeded
};

UniqueSource& Source() {
  static UniqueSource sSource;
  return sSource;
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  // Advances the caller's state in place, so each call continues the seeded sequence.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

Guid::Guid(std::u16string_view text) {
  // ParseText may have filled some bytes before failing, so all are cleared to give the null GUID.
  if (!ParseText(text, mBytes)) mBytes = {};
}

Guid::Guid(std::string_view text) {
  if (!ParseText(text, mBytes)) mBytes = {};
}

Guid Guid::CreateUnique() {
  UniqueSource& source = Source();
  std::uint64_t halves[2];
  {
    std::lock_guard<std::mutex> lock(source.mutex);
    // Both halves are drawn under one lock, so concurrent calls never interleave inside one GUID.
    for (auto& half : halves) half = source.sequence ? SplitMix64(*source.sequence) : source.random();
  }
  Bytes bytes;
  // Byte i takes bits 8*(i%8) of half i/8: bytes 0 to 7 come from the first half, lowest byte
  // first.
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
  // With these bits set, a created GUID is never null.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(bytes);
}

void Guid::SeedUniqueSequence(std::optional<std::uint64_t> seed) {
  UniqueSource& source = Source();
  std::lock_guard<std::mutex> lock(source.mutex);
  source.sequence = seed;
}

UTF16String Guid::AsString() const { return IsNull() ? UTF16String() : FormatText<UTF16String>(mBytes); }

std::string Guid::AsStdString() const { return IsNull() ? std::string() : FormatText<std::string>(mBytes); }

bool Guid::IsNull() const { return mBytes == Bytes{}; }

}  // namespace kiln::utility
