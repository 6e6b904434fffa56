// Arbitrary panel events through the browser-panel connector, as the extension
// manager delivers them: a ConduitEvent on its station, handled by the connector's
// HandleMessage, with the dispatcher parked on the idle one (which records and
// answers nothing). Each input gets a host of its own, built and dropped through
// the entry points, so that nothing an input leaves behind escapes the leak check
// and no plug-in object outlives the host's libraries at exit. Then the payload's
// text goes back to the panel as every field of notifications of both forms
// (SaveAsset, CreateRoughCutStatus, XMPChanged, CloseAsset, ReSyncAssetStatus),
// through the project's notifier, and so do the media infos of the payload when it
// decodes as a request (SaveAsset again, UpdateXMPWithCustomDataStatus); and the
// payload's text names a custom metadata property of IngestItemsReady: alone and
// after the namespace's prefix, and as that prefix itself.
//
// The seeds in fuzz/corpus/panel hold each kind of character XML cannot carry or
// that a writer must take care with (C0 controls, U+FFFE and U+FFFF, lone
// surrogates, U+2028, "]]>", CR LF, markup) and the property names a parser with
// namespaces refuses or reads only with a declaration ("name-*").
//
// Input: byte 0 picks the event name (one of the 25 the connector listens for, or
// a near miss: another letter case, a host notification name, a prefix, bytes of
// the input); byte 1 says how the payload is read (bit 0: UTF-16 code units instead
// of UTF-8) and what the extension manager does first (bit 1: post an
// AddConduitListenerEvent, bit 2: a RemoveConduitListenerEvent); the rest is the
// payload.
//
// Besides crashes, leaks and sanitizer reports, a finding is: an exception out of
// the delivery, a payload to the panel that is not UTF-8, an answer to
// requestInitInfo that does not parse, with namespaces, as the four-part start-up
// document or whose identifier does not read back (characters XML cannot carry
// as U+FFFD), an immediate answer (RegisterBrowserStatus, OpenIngestDialogStatus)
// that does not parse, the no-runtime warning shown twice; a notifier call that
// throws, or a notification that is not sent, that a parser with namespaces (as in
// every browser: Xerces, and expat as in Firefox) refuses, or where a value does not
// read back as the panel's documentation says: the packet exactly, or left out with
// result ERROR and a line of errorInfo naming the character and the path when it
// holds a character XML cannot carry; paths, metadata, error texts and action
// results with U+FFFD for each such code unit; a property under its name (and in
// its namespace when prefixed) exactly when both parsers' own name checks read it
// there, and otherwise left out and named in errorInfo, its neighbour kept; and an
// unescaped form from the connector's one-pass writer that differs by a byte from the two-pass reference
// (tests/panel/UnescapeOracle), or that refuses a record otherwise, for the
// payload's text in every field of a record (characters XML refuses included) and
// for the payload read as a request.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "AC/AssetConnector.h"
#include "Deck/AssetModel.h"
#include "Deck/Project.h"
#include "Deck/XMLUtilities.h"
#include "Panel/PanelText.h"
#include "PanelEventNames.h"
#include "PanexManager/PanexManager.h"
#include "Relay/Station.h"
#include "StandIns/StandIns.h"
#include "UnescapeOracle.h"
#include "ViewKit/MessageBox.h"
#include "kiln/UTFConversion.h"

namespace {

using namespace paneltest::names;

[[noreturn]] void Finding(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "panel finding: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// The event name for byte 0; near misses take bytes from the payload.
std::string EventName(std::uint8_t selector, std::string_view rest) {
  const std::vector<std::string>& names = ListenedNames();
  const std::size_t n = names.size();
  const std::string& listed = names[selector % n];
  switch (selector / n) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      return listed;
    case 5: {  // another letter case
      std::string flipped = listed;
      for (char& c : flipped) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return flipped;
    }
    case 6:  // the host's name of the same short name
      return kHost + listed.substr(listed.rfind('.') + 1);
    case 7:  // a prefix
      return listed.substr(0, rest.size() % (listed.size() + 1));
    case 8:  // a listed name with bytes appended
      return listed + std::string(rest.substr(0, 4));
    default:  // bytes of the input
      return std::string(rest.substr(0, 40));
  }
}

bool AllXMLChars(const kiln::UTF16String& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (!ok) return false;
  }
  return true;
}

struct Sent {
  std::string name;
  std::string payload;
};
std::vector<Sent> sSent;

// The text with every code unit that XML cannot carry (an unpaired surrogate, a
// control character other than tab, CR and LF, U+FFFE, U+FFFF) as U+FFFD.
kiln::UTF16String Carried(const kiln::UTF16String& text) {
  kiln::UTF16String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const kiln::UTF16String one = text.substr(i, 1);
    const kiln::UTF16String two = text.substr(i, 2);
    if (two.size() == 2 && AllXMLChars(two) && two[0] >= 0xD800) {
      out += two;
      ++i;
    } else {
      out += AllXMLChars(one) ? one : kiln::UTF16String(1, u'\uFFFD');
    }
  }
  return out;
}

// Any message of the parser counts: a browser shows no document once its parser
// has complained.
class Complaints : public xercesc::HandlerBase {
 public:
  void warning(const xercesc::SAXParseException& e) override { Note(e); }
  void error(const xercesc::SAXParseException& e) override { Note(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Note(e); }
  std::string first;

 private:
  void Note(const xercesc::SAXParseException& e) {
    if (first.empty())
      first = kiln::utility::UTF16to8(e.getMessage()) + " (column " + std::to_string(e.getColumnNumber()) + ")";
  }
};

// A payload parsed as a browser parses it: its UTF-8 bytes, with namespaces, no
// DTD. The document, or null with the reason.
struct NamespaceParse {
  explicit NamespaceParse(const std::string& payload) {
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    Complaints complaints;
    parser.setErrorHandler(&complaints);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(payload.data()), payload.size(), "payload");
    try {
      parser.parse(source);
    } catch (...) {
      if (complaints.first.empty()) complaints.first = "the parser threw";
    }
    parser.setErrorHandler(nullptr);
    why = complaints.first;
    xercesc::DOMDocument* document = parser.getDocument();
    if (why.empty() && document && document->getDoctype()) why = "a DOCTYPE";
    if (why.empty() && document) root = document->getDocumentElement();
    if (why.empty() && !root) why = "no root";
    if (!why.empty()) root = nullptr;
  }
  xercesc::XercesDOMParser parser;
  xercesc::DOMElement* root = nullptr;
  std::string why;
};

// Why expat, the parser Firefox reads XML with, refuses a payload with namespaces,
// or empty when it reads it. It takes fewer characters in names than Xerces: those
// of XML 1.0 before its fifth edition, none beyond the basic plane.
std::string ExpatRefuses(const std::string& payload) {
  const XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  std::string why;
  if (XML_Parse(parser, payload.data(), static_cast<int>(payload.size()), 1) == XML_STATUS_ERROR) {
    why = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " (column " +
          std::to_string(XML_GetCurrentColumnNumber(parser)) + ")";
  }
  XML_ParserFree(parser);
  return why;
}

// A payload parsed as both kinds of browser parse it; anything else is a finding.
void BrowsersParse(const NamespaceParse& parsed, const std::string& payload, const std::string& what) {
  if (!parsed.root) Finding(what + " refused by a parser with namespaces: " + parsed.why, payload);
  if (const std::string why = ExpatRefuses(payload); !why.empty()) Finding(what + " refused by expat: " + why, payload);
}

const xercesc::DOMElement* ChildNamed(const xercesc::DOMElement* element, std::u16string_view name) {
  for (auto* child = element ? element->getFirstElementChild() : nullptr; child;
       child = child->getNextElementSibling()) {
    if (std::u16string_view(child->getNodeName()) == name) return child;
  }
  return nullptr;
}
kiln::UTF16String Text(const xercesc::DOMElement* element) {
  return element && element->getTextContent() ? kiln::UTF16String(element->getTextContent()) : kiln::UTF16String();
}
kiln::UTF16String AttributeOf(const xercesc::DOMElement* element, const char16_t* name) {
  return element ? kiln::UTF16String(element->getAttribute(name)) : kiln::UTF16String();
}

// Where the first code unit of the text that XML cannot carry stands, or npos.
std::size_t FirstUncarried(const kiln::UTF16String& text) {
  const kiln::UTF16String carried = Carried(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (carried[i] != text[i]) return i;
  }
  return kiln::UTF16String::npos;
}

kiln::UTF16String CodePoint(char16_t c) {
  char text[8];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return kiln::utility::UTF8to16(text);
}

bool Contains(const kiln::UTF16String& text, const kiln::UTF16String& part) {
  return text.find(part) != kiln::UTF16String::npos;
}

// Whether an element text reads back exactly: always in the plain form; in the
// unescaped form only without "&" and "<", since otherwise it may arrive as markup.
bool ReadsExactly(const kiln::UTF16String& text, bool unescaped) {
  return !unescaped || text.find_first_of(u"&<") == kiln::UTF16String::npos;
}

// The plain form's metadata, escaped once more than its element: the text with
// its five references replaced once.
kiln::UTF16String UnescapedOnce(const kiln::UTF16String& text) {
  static const std::pair<std::u16string_view, char16_t> kReferences[] = {
      {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
  kiln::UTF16String out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [reference, c] : kReferences) {
      if (std::u16string_view(text).substr(i, reference.size()) == reference) {
        out += c;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// What a notification should hold besides its media infos: the record's own error
// text, and whether it is written in the unescaped form.
struct Expected {
  std::string name;
  DK::AssetMediaInfoList infos;
  bool unescaped = false;
  kiln::UTF16String errorText;
};

// Checks a notification: it parses with namespaces; each media info's path, packet
// and custom metadata read back as the record's, with what XML cannot carry marked:
// U+FFFD in texts, and a packet that holds such a character left out, the result
// ERROR and a line of errorInfo naming the character and the path after the
// record's own error text.
void CheckNotification(const Sent& sent, const Expected& expected) {
  NamespaceParse parsed(sent.payload);
  BrowsersParse(parsed, sent.payload, "notification");
  kiln::UTF16String errorInfo = Carried(expected.errorText);
  std::vector<kiln::UTF16String> notes;
  const xercesc::DOMElement* info = ChildNamed(ChildNamed(parsed.root, u"assetMediaInfoList"), u"assetMediaInfo");
  for (const auto& record : expected.infos) {
    if (!info) Finding("notification without its media info", sent.payload);
    const kiln::UTF16String path = Carried(record->GetMediaPath());
    const kiln::UTF16String readPath = AttributeOf(ChildNamed(info, u"filePath"), u"path");
    if ((!expected.unescaped || path.find(u'&') == kiln::UTF16String::npos) && readPath != path) {
      Finding("media path does not read back", sent.payload);
    }
    const xercesc::DOMElement* metadata = ChildNamed(info, u"fileMetadata");
    const kiln::UTF16String packet =
        kiln::utility::UTF8to16(record->GetXMPString() ? *record->GetXMPString() : std::string());
    kiln::UTF16String read = Text(ChildNamed(metadata, u"xmp"));
    if (!expected.unescaped) {
      if (read.size() < 12 || read.compare(0, 9, u"<![CDATA[") != 0 || read.compare(read.size() - 3, 3, u"]]>") != 0) {
        Finding("plain packet without its markers", sent.payload);
      }
      read = read.substr(9, read.size() - 12);
    }
    if (const std::size_t lost = FirstUncarried(packet); lost != kiln::UTF16String::npos) {
      if (!read.empty()) Finding("a packet XML cannot carry was sent", sent.payload);
      notes.push_back(u" left out: it holds " + CodePoint(packet[lost]) + u", which XML 1.0 cannot carry");
      errorInfo += (errorInfo.empty() ? u"" : u"\n") + (u"XMP packet of \"" + path + u"\"") + notes.back();
    } else if (read != packet) {
      Finding("packet does not read back", sent.payload);
    }
    const kiln::UTF16String custom = Text(ChildNamed(metadata, u"customMetadata"));
    if ((expected.unescaped ? custom : UnescapedOnce(custom)) != Carried(record->GetCustomMetadata())) {
      Finding("custom metadata does not read back", sent.payload);
    }
    info = info->getNextElementSibling();
  }
  if (!notes.empty() && Text(ChildNamed(parsed.root, u"result")) != u"ERROR") {
    Finding("a packet left out without ERROR", sent.payload);
  }
  const kiln::UTF16String readErrorInfo = Text(ChildNamed(parsed.root, u"errorInfo"));
  if (ReadsExactly(errorInfo, expected.unescaped)) {
    if (readErrorInfo != errorInfo) {
      Finding("errorInfo does not read back marked and noted",
              sent.payload + "\nexpected: " + kiln::utility::UTF16to8(errorInfo));
    }
  } else {
    for (const auto& note : notes) {
      if (!Contains(readErrorInfo, note)) Finding("a packet left out without naming the character", sent.payload);
    }
  }
}

// A property named after the input in a namespace of the given prefix: it arrives
// under its name, in the namespace's URI when prefixed, exactly when a parser with
// namespaces reads that name there (Xerces's own name checks, not the plug-in's:
// a qualified name whose prefix is the namespace's, which may be declared), and is
// otherwise left out and named in errorInfo. Its neighbour arrives either way.
void CheckPropertyName(DK::IAssetLibraryNotifier& notifier, const kiln::UTF16String& prefix,
                       const kiln::UTF16String& name) {
  const kiln::UTF16String kUri = u"urn:a";
  const kiln::UTF16String kNeighbour = u"neighbour";
  if (name == kNeighbour) return;
  AC::CustomMetadataInfo metadata;
  metadata.minimumMetadata.namespaces = {boost::shared_ptr<DK::NamespaceMetadata>(
      new DK::NamespaceMetadata{kUri, prefix, {{name, u"v"}, {kNeighbour, u"w"}}})};
  const DK::IngestItemList items = {boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"p", u"q"})};
  sSent.clear();
  try {
    notifier.NotifyImportItemsReady(kiln::utility::Guid("6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F"), {}, items, metadata);
  } catch (...) {
    Finding("exception out of a notifier call for a property name", kiln::utility::UTF16to8(name));
  }
  if (sSent.size() != 1) Finding("IngestItemsReady not sent for a property name", kiln::utility::UTF16to8(name));
  NamespaceParse parsed(sSent[0].payload);
  BrowsersParse(parsed, sSent[0].payload, "property name");
  const std::size_t colon = name.find(u':');
  const bool prefixed = colon != kiln::UTF16String::npos;
  const std::string element = kiln::utility::UTF16to8(name);
  const bool readable =
      prefixed ? xercesc::XMLChar1_0::isValidQName(name.c_str(), name.size()) && name.substr(0, colon) == prefix &&
                     prefix != u"xml" && prefix != u"xmlns" &&
                     ExpatRefuses("<" + element + " xmlns:" + kiln::utility::UTF16to8(prefix) + "=\"urn:a\"/>").empty()
               // A standard DOM refuses an element named "xmlns", outside the namespace of declarations.
               : xercesc::XMLChar1_0::isValidNCName(name.c_str(), name.size()) && name != u"xmlns" &&
                     ExpatRefuses("<" + element + "/>").empty();
  const xercesc::DOMElement* space =
      ChildNamed(ChildNamed(ChildNamed(parsed.root, u"customMetadata"), u"minimumMetadata"), u"namespace");
  const xercesc::DOMElement* property = ChildNamed(space, name);
  if (Text(ChildNamed(space, kNeighbour)) != u"w") Finding("a readable property went with another", sSent[0].payload);
  const kiln::UTF16String errorInfo = Text(ChildNamed(parsed.root, u"errorInfo"));
  if (readable) {
    if (!property || Text(property) != u"v") Finding("a readable property name was not carried", sSent[0].payload);
    const XMLCh* uri = property->getNamespaceURI();
    if (prefixed ? !uri || kiln::UTF16String(uri) != kUri : uri != nullptr) {
      Finding("a property read in the wrong namespace", sSent[0].payload);
    }
    if (!errorInfo.empty()) Finding("a carried property name noted as left out", sSent[0].payload);
  } else if (property || errorInfo != u"custom metadata property \"" + Carried(name) + u"\" of namespace \"" + kUri +
                                          u"\" left out: a parser with namespaces cannot read that name") {
    Finding("an unreadable property name was not left out and named", sSent[0].payload);
  }
}

// What one writer of the unescaped form made of a record: the payload, or why it
// refused the record.
struct Written {
  std::string payload;
  std::string refused;
  bool operator==(const Written&) const = default;
};

template <class Write>
Written WriteUnescaped(Write write) {
  try {
    return {write(), {}};
  } catch (const std::exception& e) {
    return {{}, std::string("refused: ") + e.what()};
  } catch (const xercesc::DOMException&) {
    return {{}, "refused by the DOM"};
  }
}

// The connector's one-pass unescaped form against the two-pass reference on the
// same record: the same bytes, or the same refusal.
void CheckOnePass(const AC::ACMessage& record, const std::string& name) {
  const Written one = WriteUnescaped([&] { return AC::EncodeUnescapedForPanel(record, AC::kNotificationRoot); });
  const Written two = WriteUnescaped([&] {
    return paneltest::UnescapeForPanelAsUTF8(AC::ACMessageEncoder::EncoderACMessage(record, AC::kNotificationRoot));
  });
  if (!(one == two)) {
    Finding(
        "one-pass unescaped form differs from the two-pass form",
        name + "\none-pass: " + one.refused + "\n" + one.payload + "\ntwo-pass: " + two.refused + "\n" + two.payload);
  }
}

// A record with the text in every field the encoder writes. A text that is no XML
// name fails the whole record as a property's name, so it names one only in a
// record of its own (named true).
AC::ACMessage Everywhere(const kiln::UTF16String& value, const kiln::utility::Guid& id, bool named) {
  AC::ACMessage m;
  if (named) {
    m.customMetadata.minimumMetadata.namespaces = {boost::shared_ptr<DK::NamespaceMetadata>(
        new DK::NamespaceMetadata{u"urn:a", u"a", {{value, value}, {u"xmp", value}, {u"fileMetadata", value}}})};
    return m;
  }
  m.Set(id, id, value);
  m.assetMediaInfoList = {DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, id, value,
                                                     DK::XMPPacket(new std::string(kiln::utility::UTF16to8(value))),
                                                     value, value, value, value, value, value, value, false)};
  m.assetItemList = {boost::shared_ptr<DK::AssetItem>(
      new DK::AssetItem(DK::kAssetMediaType_MasterClip, value, id, {}, id, value, value,
                        kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(1), {}, {}, value))};
  m.filePath = m.errorInfo = m.fileContent = m.result = m.host = value;
  m.ingestItemList = {boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{value, value})};
  m.fileList = m.commandList = {value};
  m.thumbnailRequest = {id, value, value, kilnmedia::TickTime::TicksToTime(2)};
  m.actionResultList = {boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{id, value, 0, value, value, value})};
  m.customMetadata.minimumMetadata.namespaces = {
      boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata{value, value, {{u"title", value}}})};
  m.customMetadata.minimumMetadata.keywords = {value};
  return m;
}

// Element children of the parsed document's root, or -1 when it does not parse.
int RootChildren(const std::string& payload) {
  DK::HardenedDOMParser parser;
  xercesc::DOMDocument* document = nullptr;
  if (!DK::XMLUtilities::GetDOMDocument(parser, kiln::utility::UTF8to16(payload), &document)) return -1;
  return static_cast<int>(document->getDocumentElement()->getChildElementCount());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string name = EventName(data[0], rest);
  kiln::UTF16String payload;
  if (data[1] & 1) {
    payload.resize(rest.size() / 2);
    if (!payload.empty()) std::memcpy(payload.data(), rest.data(), payload.size() * sizeof(char16_t));
  } else {
    payload = kiln::utility::UTF8to16(rest);
  }

  // The panel's connector; the stand-ins start each input as the reset left them.
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  AC::Initialize();
  AC::Disable();  // the idle dispatcher: requests are recorded, never answered
  sSent.clear();
  PanexManager::SetEventSink([](const std::string& event, const std::string& text) { sSent.push_back({event, text}); });

  const Relay::ImmutableString station = PanexManager::GetPanexStationID();
  if (data[1] & 2) PanexManager::PostAddConduitListenerEvent();
  if (data[1] & 4) PanexManager::PostRemoveConduitListenerEvent();
  Relay::StationUtils::PostMessageToUIThread(station,
                                             PanexManager::ConduitEvent(kiln::utility::UTF8to16(name), payload), true);
  try {
    Relay::StationUtils::DeliverPostedMessages();
  } catch (const std::exception& e) {
    Finding(std::string("exception out of the delivery: ") + e.what(), name);
  }

  for (const Sent& sent : sSent) {
    if (kiln::utility::UTF16to8(kiln::utility::UTF8to16(sent.payload)) != sent.payload) {
      Finding("payload is not UTF-8", sent.name);
    }
    if (sent.name == "com.norvik.eabrowser.event.requestInitInfoStatus") {
      NamespaceParse parsed(sent.payload);
      if (!parsed.root || parsed.root->getChildElementCount() != 4) {
        Finding("start-up document does not parse as four parts: " + parsed.why, sent.payload);
      }
      if (const std::string why = ExpatRefuses(sent.payload); !why.empty()) {
        Finding("start-up document refused by expat: " + why, sent.payload);
      }
      if (Text(ChildNamed(parsed.root, u"Id")) != Carried(AC::FindExtensionID(payload))) {
        Finding("extension identifier does not read back", sent.payload);
      }
      if (AttributeOf(ChildNamed(parsed.root, u"preferences"), u"directory").empty()) {
        Finding("preferences directory missing", sent.payload);
      }
    } else if (sent.name == kHost + "RegisterBrowserStatus" || sent.name == kHost + "OpenIngestDialogStatus") {
      if (RootChildren(sent.payload) < 0) Finding("answer does not parse", sent.payload);
    } else {
      Finding("unexpected event " + sent.name, sent.payload);
    }
  }
  if (VK::ShownMessageBoxes().size() > 1) Finding("the no-runtime warning came twice", name);

  // The payload's text, and the media infos of the payload read as a request, back
  // to the panel in the unescaped notifications.
  DK::IAssetLibraryNotifier* notifier = DK::QVProject::GetInstance()->GetAssetLibraryNotifier();
  if (!notifier) Finding("no notifier installed", name);
  const kiln::utility::Guid task("6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F");
  const kiln::utility::Guid msg("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
  // The payload's text in every field of notifications of both forms, and the media
  // infos of the payload read as a request: every one is sent, whatever it holds.
  sSent.clear();
  const kiln::UTF16String& value = payload;
  const DK::AssetMediaInfoList infos = {DK::AssetMediaInfo::Create(
      DK::kAssetMediaType_RoughCut, task, value, DK::XMPPacket(new std::string(kiln::utility::UTF16to8(value))), value,
      value, value, value, value, value, value, false)};
  const boost::shared_ptr<DK::AssetItem> item(new DK::AssetItem(DK::kAssetMediaType_MasterClip, value, msg, {}, task,
                                                                value, value, kilnmedia::TickTime::TicksToTime(0),
                                                                kilnmedia::TickTime::TicksToTime(1), {}, {}, value));
  const DK::ActionResultList results = {
      boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{task, value, 1, value, value, value})};
  try {
    notifier->NotifySaveAsset(task, msg, item, infos.front());
    notifier->NotifyCreateRoughCutFinished(task, msg, -1, value, value, infos);
    notifier->NotifyCreateRoughCutFinished(task, msg, 0, value, value, infos);
    notifier->NotifyXMPChanged(task, msg, infos);
    notifier->NotifyCloseAssetsFinished(task, msg, -1, value);
    notifier->NotifyReSyncAssetFinished(task, msg, -1, results);
  } catch (...) {
    Finding("exception out of a notifier call", name);
  }
  std::vector<Expected> expected = {{kHost + "SaveAsset", infos, true, {}},
                                    {kHost + "CreateRoughCutStatus", {}, true, value},
                                    {kHost + "CreateRoughCutStatus", infos, true, {}},
                                    {kHost + "XMPChanged", infos, false, {}},
                                    {kHost + "CloseAsset", {}, false, value},
                                    {kHost + "ReSyncAssetStatus", {}, false, {}}};
  AC::ACMessage request;
  if (AC::ACMessageDecoder::DecodeXMLString(payload, request) && !request.assetMediaInfoList.empty()) {
    try {
      notifier->NotifySaveAssets(task, msg, request.assetMediaInfoList);
      notifier->NotifyUpdateXMPWithCustomDataFinished(task, msg, 0, request.assetMediaInfoList);
    } catch (...) {
      Finding("exception out of a notifier call", name);
    }
    expected.push_back({kHost + "SaveAsset", request.assetMediaInfoList, true, {}});
    expected.push_back({kHost + "UpdateXMPWithCustomDataStatus", request.assetMediaInfoList, true, {}});
  }
  if (sSent.size() != expected.size()) Finding("notifications missing or extra", name);
  const std::vector<Sent> notifications = sSent;
  CheckOnePass(Everywhere(payload, task, false), name);
  CheckOnePass(Everywhere(payload, task, true), name);
  CheckOnePass(request, name);
  for (std::size_t i = 0; i < notifications.size(); ++i) {
    if (notifications[i].name != expected[i].name) {
      Finding("unexpected event " + notifications[i].name, notifications[i].payload);
    }
    if (kiln::utility::UTF16to8(kiln::utility::UTF8to16(notifications[i].payload)) != notifications[i].payload) {
      Finding("payload is not UTF-8", notifications[i].name);
    }
    CheckNotification(notifications[i], expected[i]);
  }
  {
    // An action result's texts, in the plain form: every one exactly, marked.
    const NamespaceParse resync(notifications[5].payload);
    const xercesc::DOMElement* result = ChildNamed(ChildNamed(resync.root, u"actionResultList"), u"actionResult");
    if (Text(ChildNamed(result, u"errorMessage")) != Carried(value) ||
        AttributeOf(ChildNamed(result, u"filePath"), u"path") != Carried(value)) {
      Finding("an action result's texts do not read back marked", notifications[5].payload);
    }
  }

  // Property names: the input itself and after the namespace's prefix, and the
  // input as the namespace's prefix and the name's.
  const kiln::UTF16String part = payload.substr(0, 64);
  CheckPropertyName(*notifier, u"a", part);
  CheckPropertyName(*notifier, u"a", u"a:" + part);
  CheckPropertyName(*notifier, part, part + u":x");

  // What one input changed goes with it: the host, then every stand-in's state (the
  // listeners and identity left with the extension manager, the media infos it
  // registered, the stations) through the one reset the tests use.
  AC::Terminate();
  StandIns::ResetAllForTesting();
  return 0;
}
