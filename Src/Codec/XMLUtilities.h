// Finding, reading and adding elements of a Xerces DOM: the reading conventions of
// message XML.
//
// - An element is found among the direct children of its parent, element nodes
//   only, by its exact node name (case-sensitive, a prefix counts as part of the
//   name); the first match counts.
// - The text of an element is the node value of its first child alone (a text or
//   CDATA node, or a comment's content when a comment comes first); there is no text
//   when the element is absent or its first child is missing or has no value.
// - Every node argument may be null. Readers write through the target reference;
//   whether an absent source changes the target is stated per reader. No reader
//   throws on bad text: a number that does not read gives 0, a flag false.
// - Look-ups walk first child and next sibling, so reading every item of a list
//   costs time linear in the number of children.
//
// Names and values are XMLCh (char16_t) strings; values handed back are copies that
// outlive the document. No function keeps state; use a document on one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "kiln/KilnString.h"

namespace AC {

// The first direct child element named name, or null.
xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, const XMLCh* name);
// The next following sibling element named name, or null.
xercesc::DOMElement* FindNextSiblingElement(const xercesc::DOMNode* node, const XMLCh* name);

// target = the attribute's value; unchanged when the node (an element) or the
// attribute is missing.
void GetAttributeValue(const xercesc::DOMNode* node, const XMLCh* name, kiln::UTF16String& target);

// target = the child's text; the empty string when there is none.
void ReadChildText(const xercesc::DOMNode* parent, const XMLCh* name, kiln::UTF16String& target);
// target = whether the child's text is exactly "true".
void IsChildTextTrue(const xercesc::DOMNode* parent, const XMLCh* name, bool& target);
// target = the conversion of the child's text (ParseBool, ParseInt, ...); unchanged
// when there is no text.
void ReadChildBool(const xercesc::DOMNode* parent, const XMLCh* name, bool& target);
void ReadChildInt(const xercesc::DOMNode* parent, const XMLCh* name, int& target);
void ReadChildLong(const xercesc::DOMNode* parent, const XMLCh* name, long& target);
void ReadChildUnsigned(const xercesc::DOMNode* parent, const XMLCh* name, unsigned int& target);
void ReadChildInt64(const xercesc::DOMNode* parent, const XMLCh* name, std::int64_t& target);
void ReadChildFloat(const xercesc::DOMNode* parent, const XMLCh* name, float& target);
// target = ParseInt / ParseUnsigned of the attribute's value; unchanged when missing.
void ReadIntAttribute(const xercesc::DOMNode* node, const XMLCh* name, int& target);
void ReadUnsignedAttribute(const xercesc::DOMNode* node, const XMLCh* name, unsigned int& target);

// A new element named name, appended as the parent's last child, with one text node
// holding text when text is not null (an empty text gives an empty text node).
// Null, and nothing created, when the parent is null. DOM errors (a name that is
// not an XML name) pass to the caller as xercesc::DOMException.
xercesc::DOMElement* AddChildElement(xercesc::DOMNode* parent, const XMLCh* name, const XMLCh* text = nullptr);

// Without copying: the text of the element itself (the value of its first child),
// or null when it has none. Valid while the document lives.
const XMLCh* ElementText(const xercesc::DOMNode* element);
// Without copying: the text of the child named name, or null.
const XMLCh* ChildText(const xercesc::DOMNode* parent, const XMLCh* name);
// Without copying: the value of the attribute, or null when it or the node is missing.
const XMLCh* AttributeText(const xercesc::DOMNode* node, const XMLCh* name);

inline std::u16string_view ViewOf(const XMLCh* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace AC
