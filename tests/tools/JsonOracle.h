// The JSON library's own parser as the oracle of the tools' reader (ParseJson): the
// differential test and the frame fuzzer both hold the reader to it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace AC::tools::test {

// A value written with the type of every number (integer, unsigned or the double's
// bits) and the order of every object's members, so that two readings that print
// alike but differ in kind (5 as unsigned or as signed, -0.0 or 0.0) compare unequal.
std::string TypedForm(const nlohmann::ordered_json& value);

// How ParseJson(text, maxNesting) differs from the library's parser, or "" when they
// agree: both refuse the text as malformed; both find arrays and objects nested
// deeper than maxNesting before any fault (the library has no limit; its events are
// counted); or both accept it with the same typed form. One more difference is
// intended: the library stops at a NUL byte as at the end of the text, so that it
// takes a value followed by a NUL and anything; the reader refuses such text.
std::string DifferenceFromLibrary(std::string_view text, int maxNesting);

}  // namespace AC::tools::test
