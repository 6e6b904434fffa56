// Frame rates and frame counts as message XML carries them.
#pragma once

#include <cstdint>
#include <string_view>

#include "kilnmedia/TickTime.h"

namespace AC {

// The rate of a "frameRate" text: "f" then frames per second ("f25"), or "f" then
// numerator "s" denominator ("f30000s1001"), handed to the FrameRate constructor
// from a double without a test. No "f" at all gives a default-constructed rate. With
// an "s" before the "f" the numerator is everything after the "f" and the
// denominator everything after the "s".
kilnmedia::FrameRate ParseFrameRateText(std::u16string_view text);

// frames x ticks per frame of rate, taken modulo 2^64 in unsigned arithmetic and
// read back as a signed count: the same bits as a two's-complement 64-bit product,
// without the undefined behaviour of a signed overflow. A product that does not fit
// therefore wraps (it is not saturated); with one tick per frame, the writer's rate,
// every count comes back as written.
std::int64_t FramesToTicks(std::int64_t frames, const kilnmedia::FrameRate& rate);

}  // namespace AC
