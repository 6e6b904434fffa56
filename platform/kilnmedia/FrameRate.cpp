#include <cmath>

#include "kilnmedia/TickTime.h"

namespace kilnmedia {

FrameRate::FrameRate(double framesPerSecond) {
  if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0.0) return;
  const double ticks = std::round(static_cast<double>(kTicksPerSecond) / framesPerSecond);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(ticks < 9223372036854775808.0)) return;
  mTicksPerFrame = ticks < 1.0 ? 1 : static_cast<std::int64_t>(ticks);
}

FrameRate FrameRate::Create(std::int64_t ticksPerFrame) {
  FrameRate rate;
  rate.mTicksPerFrame = ticksPerFrame;
  return rate;
}

}  // namespace kilnmedia
