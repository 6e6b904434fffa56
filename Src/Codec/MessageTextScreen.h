// A look at request text before the XML parser sees it, for what the parser
// itself would pay for dearly or not see at all.
//
// Refused, with the limits of AC/ACMessageLimits.h:
// - text longer than kMaxMessageTextLength code units;
// - a NUL anywhere (the parser stops reading at one, and would take the text before
//   it for the whole document);
// - an element with more than kMaxAttributesPerElement attributes;
// - more than kMaxMessageNames distinct element and attribute names outside the
//   properties of namespaces, or more than kMaxNamespacePropertyNames distinct
//   property names;
// - names that crowd one chain of the parser's name tables (see the .cpp): Xerces
//   hashes names without a seed, so names can be chosen to collide, and each
//   look-up of such a name walks the whole chain; and names whose look-ups would
//   read, all together, more than a small multiple of the text's length (long
//   names alike but for their last characters, in one chain).
//
// Markup is only tokenised, not checked: text that is not well-formed may pass here
// and is then refused by the parser. Costs time linear in the length of the text,
// expected (its own tables are keyed at random once per process, so no choice of
// names crowds them); the memory it takes is bounded by the limits on names.
// Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace AC {

// Empty when the text may go to the parser; otherwise a one-line reason.
std::string ScreenMessageText(std::u16string_view text);

// What screening one text cost, for tests of the screen's own growth.
struct ScreenCost {
  // Probes of the screen's tables, chain entries it visited and characters of
  // names it hashed or compared: grows with the length of the text, no faster.
  std::size_t steps = 0;
  // Characters the parser's own name look-ups would read, as far as the screen
  // went: the figure it bounds.
  std::size_t work = 0;
};

// As above, adding to cost what the screen did.
std::string ScreenMessageText(std::u16string_view text, ScreenCost& cost);

}  // namespace AC
