// Media times as 64-bit tick counts, and frame rates in ticks per frame.
//
// One second is 254016000000 ticks. kTime_Invalid marks a time that is not set.
#pragma once

#include <cstdint>
#include <limits>

#include "PlatformExport.h"

namespace kilnmedia {

inline constexpr std::int64_t kTicksPerSecond = 254016000000LL;

class TickTime {
 public:
  constexpr TickTime() = default;
  static constexpr TickTime TicksToTime(std::int64_t ticks) { return TickTime(ticks); }
  constexpr std::int64_t GetTicks() const { return mTicks; }

  friend constexpr bool operator==(TickTime a, TickTime b) { return a.mTicks == b.mTicks; }
  friend constexpr bool operator!=(TickTime a, TickTime b) { return a.mTicks != b.mTicks; }

 private:
  constexpr explicit TickTime(std::int64_t ticks) : mTicks(ticks) {}
  std::int64_t mTicks = 0;
};

inline constexpr TickTime kTime_Invalid = TickTime::TicksToTime(std::numeric_limits<std::int64_t>::min());

// A frame rate held as a whole number of ticks per frame.
//
// From frames per second, the nearest whole number of ticks per frame, at least 1:
// 254016000000 fps is one tick per frame, and faster rates are clamped to it. The
// default constructor, and a rate that is zero, negative, not finite or so slow that
// a frame would not fit in 63 bits of ticks, make the default rate of one tick per
// frame, so that frame counts read under it are tick counts and nothing divides by
// zero.
class PLATFORM_API FrameRate {
 public:
  FrameRate() = default;
  explicit FrameRate(double framesPerSecond);
  static FrameRate Create(std::int64_t ticksPerFrame);
  std::int64_t GetTicksPerFrame() const { return mTicksPerFrame; }

  friend bool operator==(const FrameRate& a, const FrameRate& b) { return a.mTicksPerFrame == b.mTicksPerFrame; }

 private:
  std::int64_t mTicksPerFrame = 1;
};

}  // namespace kilnmedia
