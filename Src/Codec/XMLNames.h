// What XML 1.0 and its namespaces accept of characters and names, as every
// browser's parser reads a notification: the checks that the encoder and the
// panel's writers share. Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kiln/KilnString.h"

namespace AC {

// --- Characters ----------------------------------------------------------------

// The characters an XML 1.0 document may hold, also by reference.
bool IsXMLChar(char32_t c);

// Whether the four code units at text are all ASCII from space up: what nearly all
// of a notification holds, and nothing XML refuses. For loops that pass plain text
// four units at a time.
inline bool FourPrintableASCII(const char16_t* text) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kBit7 = kOnes * 0x80;
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if (word & (kOnes * 0xFF80)) return false;        // one at 0x80 or above
  return ((word + kOnes * 0x60) & kBit7) == kBit7;  // none below 0x20
}

// The position of the first code unit at or after from that XML 1.0 cannot carry:
// a control character other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, or half of a surrogate pair without its other half. npos when there is
// none. Runs of plain ASCII are passed four code units at a time.
std::size_t FindUncarriable(std::u16string_view text, std::size_t from = 0);

// The text with each code unit that FindUncarriable finds replaced by U+FFFD: the
// same length, the loss visible where it happened.
kiln::UTF16String ReplaceUncarriable(std::u16string_view text);

// "U+000C": a code unit as a person reads it in a message.
std::string CodeUnitText(char16_t c);

// --- Names ---------------------------------------------------------------------

// The name characters that every reader of a notification takes: those of XML 1.0
// before its fifth edition (Firefox's parser), which the fifth edition's readers
// (the host's, Chromium's) take too. None beyond the basic plane.
bool IsNameStartChar(char32_t c);
bool IsNameChar(char32_t c);

// Length of the XML name that starts at text[at] (0 when none does). A surrogate
// pair, or half of one, ends the name.
std::size_t NameLength(std::u16string_view text, std::size_t at);

// Whether the whole text is one XML name.
bool IsXMLName(std::u16string_view text);

// Splits an XML name into prefix (empty when there is none) and local part; false
// when it is no qualified name: more than one colon, or a colon that does not stand
// between a prefix and a local part that could start a name.
bool SplitQualifiedName(std::u16string_view name, std::u16string_view& prefix, std::u16string_view& local);

// --- Namespaces ----------------------------------------------------------------

// Whether an element may have this qualified name (split by SplitQualifiedName) for
// every reader: not the bare name "xmlns", which a parser that builds a standard
// DOM refuses outside the namespace of declarations, and with it the document.
// Whether its prefix is bound is the caller's to check.
inline bool IsElementName(std::u16string_view prefix, std::u16string_view local) {
  return !(prefix.empty() && local == u"xmlns");
}

// The namespaces that a parser with namespaces knows without a declaration.
inline constexpr std::u16string_view kXMLNamespace = u"http://www.w3.org/XML/1998/namespace";
inline constexpr std::u16string_view kXMLNSNamespace = u"http://www.w3.org/2000/xmlns/";

// Whether a namespace name is a URI reference that every browser's parser takes in
// a declaration: a safe part of that syntax (no IP literals, no characters outside
// it), not all of it.
bool IsNamespaceName(std::u16string_view name);

// Whether xmlns:prefix="uri", the URI as the parser reads it, is a declaration that
// every parser with namespaces takes: the prefix a name without a colon, not
// "xmlns"; "xml" only to its own namespace, and no other prefix to that one or to
// the namespace of declarations; the URI not empty and a namespace name.
bool IsPrefixDeclaration(std::u16string_view prefix, std::u16string_view uri);

// How a parser with namespaces reads a property of a custom metadata namespace
// (uri, prefix) written as an element named name inside the namespace's element:
enum class PropertyNameReading {
  kUnprefixed,  // as it stands, in no namespace
  kOwnPrefix,   // under its qualified name once the namespace's element declares the prefix
  kUnreadable,  // not at all: no XML name, no qualified name, or a prefix no declaration binds here
};
// A prefix is bound only by its namespace's own declaration, and that is written
// only where the parser reads the URI exactly as the record holds it: a URI with
// "&" in it is not declared, since the panel's unescaped form replaces the
// references in attribute values. An element named with the prefix "xml" is
// unreadable even in its own namespace: Chromium's parser refuses it ("'xml'
// cannot be an element name prefix") and the whole document with it.
PropertyNameReading ReadPropertyName(std::u16string_view name, std::u16string_view prefix, std::u16string_view uri);

}  // namespace AC
