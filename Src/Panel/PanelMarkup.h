// Where a value may stand unescaped in a notification to the panel: the checks
// behind the unescaped form (see EncodeUnescapedForPanel in Panel/PanelText.h),
// judged as a parser with namespaces, every browser's, reads the text.
#pragma once

#include <string_view>

namespace AC {

// Whether text may stand as the content of an element, for a parser with
// namespaces: character data with well formed references, CDATA sections,
// comments, processing instructions, and balanced elements whose prefixes are
// declared in the text itself. A carriage return may stand in character data and
// attribute values, where the caller writes it as a reference; anywhere else it
// could not read back, and the text is refused.
bool IsWellFormedContent(std::u16string_view text);

// Whether text may stand as an attribute value between the given quotes: no "<",
// no such quote, and every "&" starting a reference a parser without a DTD takes.
bool IsAttributeValue(std::u16string_view text, char16_t quote);

}  // namespace AC
