#include <gtest/gtest.h>

#include "AC/ACMessage.h"

TEST(ACMessage, Smoke) { EXPECT_EQ(AC::ACMessage().percentage, -1); }
