/*
 * Navigates and reads a Xerces DOM: helpers find element children by exact name, take the text of
 * an element's first child or an attribute's value, convert that text into numbers or flags
 * written through a reference, and append new child elements. ChildElements takes a snapshot of an
 * element's element children once, so each later Find compares names over that flat list and does
 * not walk the DOM again. The readers are layered: ChildText and ChildTextView call Find and then
 * ElementText or ElementTextView, and the typed readers build on ChildText or AttributeText.
 */
#include "Codec/XMLUtilities.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCharacterData.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include "Codec/FastConversions.h"
#include "Message/TextConversions.h"

namespace AC {
namespace {

using xercesc::DOMNode;

// True only for element nodes whose full node name, prefix included, equals name exactly; text,
// comment and other node kinds never match.
bool IsElementNamed(const DOMNode* node, const XMLCh* name) {
  return node->getNodeType() == DOMNode::ELEMENT_NODE && xercesc::XMLString::equals(node->getNodeName(), name);
}

}  // namespace

xercesc::DOMElement* FindChildElement(const DOMNode* node, const XMLCh* name) {
  if (!node) return nullptr;
  // Walks direct children only, not descendants; the first match in document order wins, so a
  // later duplicate is never returned.
  for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
    if (IsElementNamed(child, name)) return static_cast<xercesc::DOMElement*>(child);
  }
  return nullptr;
}

xercesc::DOMElement* FindNextSiblingElement(const DOMNode* node, const XMLCh* name) {
  if (!node) return nullptr;
  // Starts after node itself, so feeding each result back in steps through repeated siblings of
  // one name, giving null once the last is passed.
  for (DOMNode* sibling = node->getNextSibling(); sibling; sibling = sibling->getNextSibling()) {
    if (IsElementNamed(sibling, name)) return static_cast<xercesc::DOMElement*>(sibling);
  }
  return nullptr;
}

ChildElements::ChildElements(const DOMNode* parent) {
  if (!parent) return;
  for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
      // Keeps the DOM's own name pointer without copying it, so each entry is valid only while its
      // node lives.
      mEntries.push_back(Entry{child->getNodeName(), static_cast<xercesc::DOMElement*>(child)});
    }
  }
}

// Scans in document order and returns the first entry with that name, the same choice among
// duplicates as FindChildElement.
xercesc::DOMElement* ChildElements::Find(const XMLCh* name) const {
  for (const Entry& entry : mEntries) {
    if (xercesc::XMLString::equals(entry.name, name)) return entry.element;
  }
  return nullptr;
}

const XMLCh* AttributeText(const DOMNode* node, const XMLCh* name) {
  // Only element nodes carry attributes, so any other node kind gives null before the cast is
  // reached.
  if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  const xercesc::DOMAttr* attribute = static_cast<const xercesc::DOMElement*>(node)->getAttributeNode(name);
  return attribute ? attribute->getValue() : nullptr;
}

const XMLCh* ElementText(const DOMNode* element) {
  if (!element) return nullptr;
  const DOMNode* first = element->getFirstChild();
  // Only the first child counts: for <a>x<!--c-->y</a> the text is "x", and a first child that is
  // an element gives that element's node value, which the DOM leaves null.
  return first ? first->getNodeValue() : nullptr;
}

std::u16string_view ElementTextView(const DOMNode* element) {
  const DOMNode* first = element ? element->getFirstChild() : nullptr;
  if (!first) return {};
  // Character-data nodes report their length directly, so a long text is never scanned; any other
  // first child goes through ViewOf, which measures up to the terminator.
  switch (first->getNodeType()) {
    case DOMNode::TEXT_NODE:
    case DOMNode::CDATA_SECTION_NODE:
    case DOMNode::COMMENT_NODE: {
      // Character data knows its length; the text holds no NUL, which the parser
      // refuses, so the view ends where the value's terminator does.
      const auto* data = static_cast<const xercesc::DOMCharacterData*>(first);
      const XMLCh* value = data->getNodeValue();
      return value ? std::u16string_view(value, data->getLength()) : std::u16string_view();
    }
    default:
      return ViewOf(first->getNodeValue());
  }
}

const XMLCh* ChildText(const ChildElements& parent, const XMLCh* name) { return ElementText(parent.Find(name)); }

std::u16string_view ChildTextView(const ChildElements& parent, const XMLCh* name) {
  return ElementTextView(parent.Find(name));
}

void GetAttributeValue(const DOMNode* node, const XMLCh* name, kiln::UTF16String& target) {
  if (const XMLCh* value = AttributeText(node, name)) target = value;
}

void ReadChildText(const ChildElements& parent, const XMLCh* name, kiln::UTF16String& target) {
  // An absent child gives an empty view, so target is reset to empty instead of keeping its old
  // value.
  target = ChildTextView(parent, name);
}

void IsChildTextTrue(const ChildElements& parent, const XMLCh* name, bool& target) {
  // The comparison is exact: "True", " true" and "1" all give false, and an absent child also sets
  // false.
  target = ChildTextView(parent, name) == u"true";
}

void ReadChildBool(const ChildElements& parent, const XMLCh* name, bool& target) {
  // Unlike IsChildTextTrue, an absent child or a child with no text leaves target unchanged.
  if (const XMLCh* text = ChildText(parent, name)) target = FastParseBool(text);
}

void ReadChildInt(const ChildElements& parent, const XMLCh* name, int& target) {
  if (const XMLCh* text = ChildText(parent, name)) target = FastParseInt(text);
}

void ReadChildLong(const ChildElements& parent, const XMLCh* name, long& target) {
  if (const XMLCh* text = ChildText(parent, name)) target = ParseLong(text);
}

void ReadChildUnsigned(const ChildElements& parent, const XMLCh* name, unsigned int& target) {
  if (const XMLCh* text = ChildText(parent, name)) target = ParseUnsigned(text);
}

void ReadChildInt64(const ChildElements& parent, const XMLCh* name, std::int64_t& target) {
  if (const XMLCh* text = ChildText(parent, name)) target = FastParseInt64(text);
}

void ReadChildFloat(const ChildElements& parent, const XMLCh* name, float& target) {
  if (const XMLCh* text = ChildText(parent, name)) target = ParseFloat(text);
}

void ReadIntAttribute(const DOMNode* node, const XMLCh* name, int& target) {
  if (const XMLCh* value = AttributeText(node, name)) target = FastParseInt(value);
}

void ReadUnsignedAttribute(const DOMNode* node, const XMLCh* name, unsigned int& target) {
  if (const XMLCh* value = AttributeText(node, name)) target = ParseUnsigned(value);
}

xercesc::DOMElement* AddChildElement(DOMNode* parent, const XMLCh* name, const XMLCh* text) {
  if (!parent) return nullptr;
  // A document is its own owner; every other node names its document.
  xercesc::DOMDocument* document = parent->getNodeType() == DOMNode::DOCUMENT_NODE
                                       ? static_cast<xercesc::DOMDocument*>(parent)
                                       : parent->getOwnerDocument();
  // If createElement throws for a bad name, nothing has been appended yet, so the parent stays as
  // it was.
  xercesc::DOMElement* element = document->createElement(name);
  // A null text gives a childless element, while an empty text still gets a text node.
  if (text) element->appendChild(document->createTextNode(text));
  // The text goes in before the element is appended, so the parent gains one complete child.
  parent->appendChild(element);
  return element;
}

}  // namespace AC
