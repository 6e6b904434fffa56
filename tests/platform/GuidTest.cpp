#include <gtest/gtest.h>

#include "kiln/Guid.h"

TEST(Guid, Smoke) { EXPECT_TRUE(kiln::utility::Guid().IsNull()); }
