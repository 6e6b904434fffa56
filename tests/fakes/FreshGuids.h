// GUIDs a test can know before the code under test draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kiln/Guid.h"

namespace fakes {

inline constexpr std::uint64_t kFreshGuidSeed = 20240611;

// The first n GUIDs that CreateUnique gives after seeding; the sequence is seeded
// again so that the code under test draws the same ones. The fixture's
// PlatformScope returns the sequence to random when the test ends.
inline std::vector<kiln::utility::Guid> FreshGuids(std::size_t n) {
  kiln::utility::Guid::SeedUniqueSequence(kFreshGuidSeed);
  std::vector<kiln::utility::Guid> guids;
  for (std::size_t i = 0; i < n; ++i) guids.push_back(kiln::utility::Guid::CreateUnique());
  kiln::utility::Guid::SeedUniqueSequence(kFreshGuidSeed);
  return guids;
}

}  // namespace fakes
