// Host status codes and the texts the encoder writes for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "AC/ACMessage.h"
#include "Message/StatusCodes.h"

namespace {

struct CodeCase {
  const char* name;
  std::uint32_t code;  // as the host spells it
  const char16_t* text;
};

const CodeCase kCodeCases[] = {
    {"Success", 0x00000000u, u"OK"},
    {"Failure", 0x80000000u, u"ERROR"},
    {"Ignored", 0xA00F000Bu, u"Ignore"},
    {"UserCanceled", 0xA00F0007u, u"UserCanceled"},
    // Every other code has no text.
    {"MinusFive", static_cast<std::uint32_t>(-5), u""},
    {"One", 1u, u""},
    {"Five", 5u, u""},
    {"MinusOne", 0xFFFFFFFFu, u""},
    {"MaxPositive", 0x7FFFFFFFu, u""},
    {"FailurePlusOne", 0x80000001u, u""},
    {"NeighbourOfIgnored", 0xA00F000Au, u""},
    {"NeighbourOfUserCanceled", 0xA00F0008u, u""},
    {"InterfaceNotFound", 0xA00A0001u, u""},
    // The two codes differ only in their low bits from the named ones.
    {"IgnoredLowHalfOnly", 0x0000000Bu, u""},
    {"UserCanceledLowHalfOnly", 0x00000007u, u""},
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name << " 0x" << std::hex << c.code; }

class ResultCodeText : public testing::TestWithParam<CodeCase> {};

TEST_P(ResultCodeText, MapsTheCodeToItsText) {
  const std::int32_t code = static_cast<std::int32_t>(GetParam().code);
  EXPECT_EQ(AC::ResultCodeToText(code), std::u16string(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Codes, ResultCodeText, testing::ValuesIn(kCodeCases),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(StatusCodes, NamedCodesHaveTheHostBitPatterns) {
  EXPECT_EQ(static_cast<std::uint32_t>(AC::kStatus_Success), 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(AC::kStatus_Failure), 0x80000000u);
  EXPECT_EQ(static_cast<std::uint32_t>(AC::kStatus_Ignored), 0xA00F000Bu);
  EXPECT_EQ(static_cast<std::uint32_t>(AC::kStatus_UserCanceled), 0xA00F0007u);
  // Failure is the most negative 32-bit value, not a positive number that only
  // looks like it in hexadecimal.
  EXPECT_LT(AC::kStatus_Failure, 0);
}

TEST(StatusCodes, TextsAreTheExportedResultConstants) {
  EXPECT_EQ(AC::ResultCodeToText(AC::kStatus_Success), AC::kACMessage_ResultOK);
  EXPECT_EQ(AC::ResultCodeToText(AC::kStatus_Failure), AC::kACMessage_ResultFailure);
  EXPECT_EQ(AC::ResultCodeToText(AC::kStatus_Ignored), AC::kACMessage_ResultIgnore);
  EXPECT_EQ(AC::ResultCodeToText(AC::kStatus_UserCanceled), AC::kACMessage_ResultUserCanceled);
}

}  // namespace
