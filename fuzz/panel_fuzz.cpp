// Arbitrary panel events through the browser-panel connector, as the extension
// manager delivers them: a ConduitEvent on its station, handled by the connector's
// HandleMessage, with the dispatcher parked on the idle one (which records and
// answers nothing). Each input gets a host of its own, built and dropped through
// the entry points, so that nothing an input leaves behind escapes the leak check
// and no plug-in object outlives the host's libraries at exit. Then the payload's
// text goes back to the panel as every field of the unescaped notifications
// (SaveAsset, CreateRoughCutStatus), through the project's notifier, and so do the
// media infos of the payload when it decodes as a request (SaveAsset again,
// UpdateXMPWithCustomDataStatus).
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
// that does not parse, the no-runtime warning shown twice, an unescaped
// notification of text XML can carry that is not sent, that a parser with
// namespaces (as in every browser) refuses, or whose packet or metadata does not
// read back exactly; and an unescaped form from the connector's one-pass writer
// that differs by a byte from the two-pass reference (tests/panel/UnescapeOracle),
// or that refuses a record otherwise, for the payload's text in every field of a
// record (characters XML refuses included) and for the payload read as a request.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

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

// Checks an unescaped notification: it parses with namespaces, and each media
// info's packet and custom metadata read back as the record's.
void CheckUnescaped(const Sent& sent, const DK::AssetMediaInfoList& infos) {
  NamespaceParse parsed(sent.payload);
  if (!parsed.root) Finding("unescaped notification refused by a parser with namespaces: " + parsed.why, sent.payload);
  const xercesc::DOMElement* info = ChildNamed(ChildNamed(parsed.root, u"assetMediaInfoList"), u"assetMediaInfo");
  for (const auto& record : infos) {
    if (!info) Finding("unescaped notification without its media info", sent.payload);
    const xercesc::DOMElement* metadata = ChildNamed(info, u"fileMetadata");
    const std::string xmp = record->GetXMPString() ? *record->GetXMPString() : std::string();
    if (kiln::utility::UTF16to8(Text(ChildNamed(metadata, u"xmp"))) !=
        kiln::utility::UTF16to8(kiln::utility::UTF8to16(xmp))) {
      Finding("packet does not read back", sent.payload);
    }
    if (Text(ChildNamed(metadata, u"customMetadata")) != record->GetCustomMetadata()) {
      Finding("custom metadata does not read back", sent.payload);
    }
    info = info->getNextElementSibling();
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
  std::vector<std::pair<std::string, DK::AssetMediaInfoList>> expected;
  sSent.clear();
  if (AllXMLChars(payload)) {
    const kiln::UTF16String& value = payload;
    const DK::AssetMediaInfoList infos = {DK::AssetMediaInfo::Create(
        DK::kAssetMediaType_RoughCut, task, value, DK::XMPPacket(new std::string(kiln::utility::UTF16to8(value))),
        value, value, value, value, value, value, value, false)};
    const boost::shared_ptr<DK::AssetItem> item(new DK::AssetItem(DK::kAssetMediaType_MasterClip, value, msg, {}, task,
                                                                  value, value, kilnmedia::TickTime::TicksToTime(0),
                                                                  kilnmedia::TickTime::TicksToTime(1), {}, {}, value));
    try {
      notifier->NotifySaveAsset(task, msg, item, infos.front());
      notifier->NotifyCreateRoughCutFinished(task, msg, -1, value, value, infos);
      notifier->NotifyCreateRoughCutFinished(task, msg, 0, value, value, infos);
    } catch (const std::exception& e) {
      Finding(std::string("exception out of an unescaped notification: ") + e.what(), name);
    }
    expected = {
        {kHost + "SaveAsset", infos}, {kHost + "CreateRoughCutStatus", {}}, {kHost + "CreateRoughCutStatus", infos}};
  }
  AC::ACMessage request;
  if (AC::ACMessageDecoder::DecodeXMLString(payload, request) && !request.assetMediaInfoList.empty()) {
    try {
      notifier->NotifySaveAssets(task, msg, request.assetMediaInfoList);
      notifier->NotifyUpdateXMPWithCustomDataFinished(task, msg, 0, request.assetMediaInfoList);
      expected.push_back({kHost + "SaveAsset", request.assetMediaInfoList});
      expected.push_back({kHost + "UpdateXMPWithCustomDataStatus", request.assetMediaInfoList});
    } catch (const std::invalid_argument&) {
      // A packet read from the request may hold bytes that are no text XML can
      // carry; the encoder refuses such a record and nothing is sent.
      if (sSent.size() != expected.size()) Finding("a refused record sent something", name);
    }
  }
  if (sSent.size() != expected.size()) Finding("unescaped notifications missing or extra", name);
  CheckOnePass(Everywhere(payload, task, false), name);
  CheckOnePass(Everywhere(payload, task, true), name);
  CheckOnePass(request, name);
  for (std::size_t i = 0; i < sSent.size(); ++i) {
    if (sSent[i].name != expected[i].first) Finding("unexpected event " + sSent[i].name, sSent[i].payload);
    if (kiln::utility::UTF16to8(kiln::utility::UTF8to16(sSent[i].payload)) != sSent[i].payload) {
      Finding("payload is not UTF-8", sSent[i].name);
    }
    CheckUnescaped(sSent[i], expected[i].second);
  }

  // What one input changed goes with it: the host, then every stand-in's state (the
  // listeners and identity left with the extension manager, the media infos it
  // registered, the stations) through the one reset the tests use.
  AC::Terminate();
  StandIns::ResetAllForTesting();
  return 0;
}
