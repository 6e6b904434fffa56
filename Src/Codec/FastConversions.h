// Quick readers for the numbers and flags of message XML.
//
// Each gives exactly what its stream reader in Message/TextConversions.h gives for
// the same text: plain decimal text (an optional "-" and digits, for doubles an
// optional fraction, short enough that nothing overflows or rounds differently) and
// the exact words "true" and "false" are read here; every other text goes to the
// stream reader. fuzz/conversions_fuzzer.cpp and tests/codec hold the two side by
// side.
#pragma once

#include <cstdint>
#include <string_view>

namespace AC {

bool FastParseBool(std::u16string_view text);
int FastParseInt(std::u16string_view text);
std::int64_t FastParseInt64(std::u16string_view text);
double FastParseDouble(std::u16string_view text);

}  // namespace AC
