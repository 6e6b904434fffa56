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
//   costs time linear in the number of children. The readers of children take a
//   ChildElements, which reads an element's children from the DOM once: build one
//   for an element whose children are read several times, and each read then
//   compares names in a flat list; a node given in its place builds one for that
//   read alone.
//
// Names and values are XMLCh (char16_t) strings; values handed back are copies that
// outlive the document. No function keeps state; use a document on one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include <boost/container/small_vector.hpp>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "kiln/KilnString.h"

namespace AC {

// The first direct child element named name, or null.
xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, const XMLCh* name);
// The next following sibling element named name, or null.
xercesc::DOMElement* FindNextSiblingElement(const xercesc::DOMNode* node, const XMLCh* name);

// The element children of one element (none for null), with their names, in
// document order as they were when it was built. Holds pointers into the document:
// use it while the document lives and the element's children stay as they are.
class ChildElements {
 public:
  ChildElements(const xercesc::DOMNode* parent);  // implicit: any reader of children takes a node

  // What FindChildElement(parent, name) gives.
  xercesc::DOMElement* Find(const XMLCh* name) const;

 private:
  struct Entry {
    const XMLCh* name;
    xercesc::DOMElement* element;
  };
  // The elements of the format have up to a dozen children: those fit in place.
  boost::container::small_vector<Entry, 16> mEntries;
};

// target = the attribute's value; unchanged when the node (an element) or the
// attribute is missing.
void GetAttributeValue(const xercesc::DOMNode* node, const XMLCh* name, kiln::UTF16String& target);

// target = the child's text; the empty string when there is none.
void ReadChildText(const ChildElements& parent, const XMLCh* name, kiln::UTF16String& target);
// target = whether the child's text is exactly "true".
void IsChildTextTrue(const ChildElements& parent, const XMLCh* name, bool& target);
// target = the conversion of the child's text (ParseBool, ParseInt, ...); unchanged
// when there is no text.
void ReadChildBool(const ChildElements& parent, const XMLCh* name, bool& target);
void ReadChildInt(const ChildElements& parent, const XMLCh* name, int& target);
void ReadChildLong(const ChildElements& parent, const XMLCh* name, long& target);
void ReadChildUnsigned(const ChildElements& parent, const XMLCh* name, unsigned int& target);
void ReadChildInt64(const ChildElements& parent, const XMLCh* name, std::int64_t& target);
void ReadChildFloat(const ChildElements& parent, const XMLCh* name, float& target);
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
// The same as a view, empty when there is none; its length comes without reading
// the text, which is what a packet of kilobytes wants.
std::u16string_view ElementTextView(const xercesc::DOMNode* element);
// Without copying: the text of the child named name, or null; and as a view.
const XMLCh* ChildText(const ChildElements& parent, const XMLCh* name);
std::u16string_view ChildTextView(const ChildElements& parent, const XMLCh* name);
// Without copying: the value of the attribute, or null when it or the node is missing.
const XMLCh* AttributeText(const xercesc::DOMNode* node, const XMLCh* name);

inline std::u16string_view ViewOf(const XMLCh* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace AC
