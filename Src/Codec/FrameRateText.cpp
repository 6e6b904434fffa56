#include "Codec/FrameRateText.h"

#include "Codec/FastConversions.h"

namespace AC {

kilnmedia::FrameRate ParseFrameRateText(std::u16string_view text) {
  const std::size_t f = text.find(u'f');
  if (f == std::u16string_view::npos) return kilnmedia::FrameRate();
  const std::size_t s = text.find(u's');
  if (s == std::u16string_view::npos) return kilnmedia::FrameRate(FastParseDouble(text.substr(f + 1)));
  const std::u16string_view numerator = s > f ? text.substr(f + 1, s - f - 1) : text.substr(f + 1);
  // IEEE division: a zero denominator gives an infinity or NaN, which the rate's
  // constructor turns into its default.
  return kilnmedia::FrameRate(FastParseDouble(numerator) / FastParseDouble(text.substr(s + 1)));
}

std::int64_t FramesToTicks(std::int64_t frames, const kilnmedia::FrameRate& rate) {
  const std::uint64_t product =
      static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(rate.GetTicksPerFrame());
  return static_cast<std::int64_t>(product);  // modular since C++20
}

}  // namespace AC
