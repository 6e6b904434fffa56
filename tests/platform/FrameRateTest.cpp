/*
 * Checks how FrameRate turns frames per second into a whole number of ticks per frame, and how
 * TickTime carries a tick count. Each table pairs a rate with its expected ticks, and the expected
 * values follow 254016000000 / fps, rounded to the nearest tick and never below 1. Rates with no
 * usable answer collapse to the default rate: zero, negative, non-finite, or so slow that one
 * frame overflows 63 bits. The TickTime tests check that a tick count converts to a time and back
 * unchanged, and that the invalid time keeps its own tick value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "kilnmedia/TickTime.h"

namespace {

using kilnmedia::FrameRate;
using kilnmedia::kTicksPerSecond;
using kilnmedia::TickTime;

// Largest tick count a frame or time can hold, 2^63 - 1, about 9.22e18.
constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

// One table row: the test name printed by gtest, the rate given to the constructor, and the ticks
// per frame it must produce.
struct RateCase {
  const char* name;
  double framesPerSecond;
  std::int64_t ticksPerFrame;
};

class FrameRateFromFramesPerSecond : public testing::TestWithParam<RateCase> {};

TEST_P(FrameRateFromFramesPerSecond, IsTheNearestWholeNumberOfTicks) {
  // Ntsc2997 traced: 254016000000 / (30000 / 1001) = 8467200 * 1001 = 8475667200, a whole number,
  // so no rounding is involved.
  EXPECT_EQ(FrameRate(GetParam().framesPerSecond).GetTicksPerFrame(), GetParam().ticksPerFrame);
}

// 254016000000 = 2^10 * 3^4 * 5^6 * 7^2, so the common rates divide it exactly;
// 13 and 11 fps do not and show whether the result is rounded or cut.
INSTANTIATE_TEST_SUITE_P(
    FrameRate, FrameRateFromFramesPerSecond,
    testing::Values(RateCase{"OneTickPerFrame", 254016000000.0, 1}, RateCase{"Fps25", 25.0, 10160640000},
                    RateCase{"Fps24", 24.0, 10584000000}, RateCase{"Fps30", 30.0, 8467200000},
                    RateCase{"Fps50", 50.0, 5080320000}, RateCase{"Fps60", 60.0, 4233600000},
                    RateCase{"Ntsc2997", 30000.0 / 1001.0, 8475667200},
                    RateCase{"Ntsc2398", 24000.0 / 1001.0, 10594584000},
                    RateCase{"Ntsc5994", 60000.0 / 1001.0, 4237833600}, RateCase{"OnePerSecond", 1.0, kTicksPerSecond},
                    RateCase{"OnePerTwoSeconds", 0.5, 2 * kTicksPerSecond},
                    RateCase{"Fps13RoundsUp", 13.0, 19539692308},    // 19539692307.69...
                    RateCase{"Fps11RoundsDown", 11.0, 23092363636},  // 23092363636.36...
                    RateCase{"HalfTickRoundsToOne", 2.0 * 254016000000.0, 1},
                    RateCase{"FasterThanTicksClampsToOne", 1e15, 1}, RateCase{"MaxDouble", 1.7e308, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Reuses RateCase, but the expected ticks column is ignored because every row must give the
// default rate.
class FrameRateWithoutAUsableRate : public testing::TestWithParam<RateCase> {};

TEST_P(FrameRateWithoutAUsableRate, IsOneTickPerFrame) {
  EXPECT_EQ(FrameRate(GetParam().framesPerSecond).GetTicksPerFrame(), 1);
  // Comparing with FrameRate() checks the whole value, not just the tick count, against the
  // default.
  EXPECT_EQ(FrameRate(GetParam().framesPerSecond), FrameRate());
}

// 2.7e-8 fps would need more than 2^63 ticks per frame.
INSTANTIATE_TEST_SUITE_P(FrameRate, FrameRateWithoutAUsableRate,
                         testing::Values(RateCase{"Zero", 0.0, 1}, RateCase{"NegativeZero", -0.0, 1},
                                         RateCase{"Negative", -25.0, 1},
                                         RateCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 1},
                                         RateCase{"Infinity", std::numeric_limits<double>::infinity(), 1},
                                         RateCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), 1},
                                         RateCase{"ExtremelySlow", 1e-300, 1},
                                         RateCase{"Denormal", std::numeric_limits<double>::denorm_min(), 1},
                                         RateCase{"JustTooSlow", 2.7e-8, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The default rate is the same one-tick rate that unusable inputs fall back to.
TEST(FrameRate, DefaultIsOneTickPerFrame) { EXPECT_EQ(FrameRate().GetTicksPerFrame(), 1); }

// 254016000000 / 2.8e-8 is about 9.07e18, which is above 9e18 and below 2^63 - 1, so it must be
// kept rather than replaced by the default.
TEST(FrameRate, SlowestRepresentableRateKeepsItsTicks) {
  // Just above the limit the frame still fits in 63 bits of ticks.
  const std::int64_t ticks = FrameRate(2.8e-8).GetTicksPerFrame();
  EXPECT_GT(ticks, 9'000'000'000'000'000'000);
  EXPECT_LE(ticks, kMaxTicks);
}

TEST(FrameRate, CreateKeepsTheTicksPerFrame) {
  for (const std::int64_t ticks :
       {std::int64_t{1}, std::int64_t{2}, std::int64_t{10160640000}, std::int64_t{8475667200}, kMaxTicks}) {
    // Create takes the tick count directly, so even kMaxTicks, which no usable fps value reaches
    // exactly, must come back unchanged.
    EXPECT_EQ(FrameRate::Create(ticks).GetTicksPerFrame(), ticks);
  }
  // 254016000000 / 25 = 10160640000, so building the rate from ticks and from fps must compare
  // equal.
  EXPECT_EQ(FrameRate::Create(10160640000), FrameRate(25.0));
}

TEST(TickTime, TicksToTimeOfGetTicksIsTheSameTime) {
  for (const std::int64_t ticks : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, kTicksPerSecond, kMaxTicks,
                                   std::numeric_limits<std::int64_t>::min()}) {
    const TickTime time = TickTime::TicksToTime(ticks);
    EXPECT_EQ(time.GetTicks(), ticks);
    EXPECT_EQ(TickTime::TicksToTime(time.GetTicks()), time);
    // Checks operator!= separately, since it can disagree with operator== if each is written on
    // its own.
    EXPECT_FALSE(TickTime::TicksToTime(time.GetTicks()) != time);
  }
}

TEST(TickTime, InvalidTimeIsDistinctFromEveryOrdinaryTime) {
  // The invalid time carries the int64 minimum as its tick count.
  EXPECT_EQ(kilnmedia::kTime_Invalid.GetTicks(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TickTime().GetTicks(), 0);
  EXPECT_NE(TickTime(), kilnmedia::kTime_Invalid);
  // The largest ordinary time must still compare unequal to the invalid one.
  EXPECT_NE(TickTime::TicksToTime(kMaxTicks), kilnmedia::kTime_Invalid);
}

}  // namespace
