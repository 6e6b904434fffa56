/*
 * Shared helpers for the panel connector tests. They render Xerces DOM trees and dispatcher
 * arguments as stable text, parse a notification with namespaces and no DTD, run xmllint over
 * documents, and keep a mutex-guarded set of the request texts that Request built. The PanelTest
 * fixture installs observers in SetUp that append to mEvents, mCalls and mRegistered, then builds
 * the connector against the idle dispatcher. Send snapshots the sizes of those vectors, posts and
 * delivers the event, and compares the sizes to decide whether the connector acted. TearDown dumps
 * the sent events, then releases the connector before the dispatcher and calls AC::Terminate.
 */
#include "PanelTestSupport.h"

#include "AC/AssetConnector.h"
#include "fakes/PayloadDump.h"

#include <stdio.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>
#include <variant>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace paneltest {
namespace {

// A null pointer gives an empty string, so an element with no namespace prints as "{}name".
std::string FromXerces(const XMLCh* text) { return text ? U8(String(text)) : std::string(); }

std::string Ticks(const kilnmedia::TickTime& time) {
  // An invalid time prints as "-", so an unset time cannot be mistaken for a tick count.
  return time == kilnmedia::kTime_Invalid ? std::string("-") : std::to_string(time.GetTicks());
}

// The separator goes in once the text has grown past the lone "[". Entries "a" and "b" give "[a,
// b]", and an empty list gives "[]".
template <class List, class Each>
std::string Bracketed(const List& list, Each each) {
  std::string text = "[";
  for (const auto& entry : list) {
    if (text.size() > 1) text += ", ";
    text += each(entry);
  }
  return text + "]";
}

// Keeps the first message of any kind: a browser shows no document once its parser
// has complained.
class FirstComplaint : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException& e) override { Note("warning", e); }
  void error(const xercesc::SAXParseException& e) override { Note("error", e); }
  void fatalError(const xercesc::SAXParseException& e) override { Note("fatal error", e); }
  void resetErrors() override {}
  const std::string& Message() const { return mMessage; }

 private:
  void Note(const char* kind, const xercesc::SAXParseException& e) {
    if (!mMessage.empty()) return;
    mMessage = std::string(kind) + " at line " + std::to_string(e.getLineNumber()) + ", column " +
               std::to_string(e.getColumnNumber()) + ": " + FromXerces(e.getMessage());
  }
  std::string mMessage;
};

// Elements recurse with depth + 1, so each level adds two spaces. For example, <a x="1">t</a> at
// depth 0 gives "element {}a {}x=[1]" and then "  text [t]". Node kinds not listed print their
// numeric type.
void Describe(const xercesc::DOMNode* node, int depth, std::string& out) {
  const std::string indent(2 * depth, ' ');
  switch (node->getNodeType()) {
    case xercesc::DOMNode::ELEMENT_NODE: {
      out += indent + "element {" + FromXerces(node->getNamespaceURI()) + "}" + FromXerces(node->getLocalName());
      std::vector<std::string> attributes;
      const xercesc::DOMNamedNodeMap* map = node->getAttributes();
      for (XMLSize_t i = 0; map && i < map->getLength(); ++i) {
        const xercesc::DOMNode* a = map->item(i);
        attributes.push_back(" {" + FromXerces(a->getNamespaceURI()) + "}" + FromXerces(a->getLocalName()) + "=[" +
                             FromXerces(a->getNodeValue()) + "]");
      }
      // Sorting makes the line independent of the order in which the attribute map returns its
      // items.
      std::sort(attributes.begin(), attributes.end());
      for (const std::string& a : attributes) out += a;
      out += "\n";
      for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        Describe(child, depth + 1, out);
      }
      break;
    }
    case xercesc::DOMNode::TEXT_NODE:
      out += indent + "text [" + FromXerces(node->getNodeValue()) + "]\n";
      break;
    case xercesc::DOMNode::CDATA_SECTION_NODE:
      out += indent + "cdata [" + FromXerces(node->getNodeValue()) + "]\n";
      break;
    case xercesc::DOMNode::COMMENT_NODE:
      out += indent + "comment [" + FromXerces(node->getNodeValue()) + "]\n";
      break;
    case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
      out += indent + "pi " + FromXerces(node->getNodeName()) + " [" + FromXerces(node->getNodeValue()) + "]\n";
      break;
    default:
      out += indent + "node of type " + std::to_string(node->getNodeType()) + "\n";
      break;
  }
}

// The set collapses duplicate documents; the mutex guards every insert and lookup.
struct BuiltRequests {
  std::mutex mutex;
  std::set<String> documents;
};

// Built at first use: Request runs while test parameters are made, before main.
BuiltRequests& TheBuiltRequests() {
  // A function-local static is built on its first call, so it exists even when Request runs before
  // main.
  static BuiltRequests sBuilt;
  return sBuilt;
}

}  // namespace

// The parser validates nothing, works with namespaces, and neither loads an external DTD nor
// resolves default entities. Failure reasons are ranked in this order: the handler's first
// complaint, a thrown exception, a DOCTYPE, a missing root element.
NamespaceParsed::NamespaceParsed(const std::string& utf8) : mParser(new xercesc::XercesDOMParser) {
  mParser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
  mParser->setDoNamespaces(true);
  mParser->setDoSchema(false);
  mParser->setLoadExternalDTD(false);
  mParser->setDisableDefaultEntityResolution(true);
  mParser->setCreateEntityReferenceNodes(false);
  // The handler lives on this stack frame, which is why it is detached from the parser before the
  // constructor returns.
  FirstComplaint complaints;
  mParser->setErrorHandler(&complaints);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "notification");
  try {
    mParser->parse(source);
  } catch (...) {
    // When the handler has already recorded a message, that message is used below instead.
    if (complaints.Message().empty()) mWhy = "the parser threw";
  }
  mParser->setErrorHandler(nullptr);
  if (mWhy.empty()) mWhy = complaints.Message();
  xercesc::DOMDocument* document = mParser->getDocument();
  // A DOCTYPE fails the check even when parsing succeeded without complaint.
  if (mWhy.empty() && document && document->getDoctype()) mWhy = "a DOCTYPE";
  if (mWhy.empty() && !(document && document->getDocumentElement())) mWhy = "no document element";
  mOk = mWhy.empty();
  // mDocument is set only on success, so Root() returns null after any failure. The document stays
  // owned by mParser.
  if (mOk) mDocument = document;
}

NamespaceParsed::~NamespaceParsed() = default;

// A null node gives an empty string; its children start at depth 0.
std::string DescribeChildren(const xercesc::DOMNode* node) {
  std::string out;
  for (const xercesc::DOMNode* child = node ? node->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
    Describe(child, 0, out);
  }
  return out;
}

// A null element, or one with no children, counts as holding only text.
bool HoldsOnlyText(const xercesc::DOMElement* element) {
  for (const xercesc::DOMNode* child = element ? element->getFirstChild() : nullptr; child;
       child = child->getNextSibling()) {
    const auto type = child->getNodeType();
    if (type != xercesc::DOMNode::TEXT_NODE && type != xercesc::DOMNode::CDATA_SECTION_NODE) return false;
  }
  return true;
}

// Availability is judged by the exit status of "xmllint --version". The documents are written as
// n0.xml, n1.xml and so on into a fresh directory. The command changes into that directory, so it
// names each file by its short relative name.
std::optional<std::string> XmllintReport(const std::vector<std::string>& documents) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path directory = MakeTempDirectory("xmllint");
  std::string command = "cd '" + directory.string() + "' && xmllint --noout";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string name = "n" + std::to_string(i) + ".xml";
    std::ofstream(directory / name, std::ios::binary) << documents[i];
    command += " " + name;
  }
  // Standard error is merged into the pipe so that xmllint's diagnostics become the report.
  command += " 2>&1";
  std::string report;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    // The output is read in 4096-byte chunks until fread returns 0.
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) report.append(buffer.data(), n);
    // A failing exit with output keeps that output. A failing exit with none gets a placeholder,
    // because an empty report means no complaints.
    if (pclose(pipe) != 0 && report.empty()) report = "xmllint failed";
  } else {
    report = "cannot run xmllint";
  }
  // The temporary files are removed whatever xmllint reported.
  std::filesystem::remove_all(directory);
  return report;
}

void NoteBuiltRequest(const String& document) {
  BuiltRequests& built = TheBuiltRequests();
  std::lock_guard<std::mutex> lock(built.mutex);
  built.documents.insert(document);
}

bool IsBuiltRequest(const String& document) {
  BuiltRequests& built = TheBuiltRequests();
  std::lock_guard<std::mutex> lock(built.mutex);
  // The match is on the whole document text, so a hand-written text identical to a built one also
  // counts as built.
  return built.documents.count(document) != 0;
}

// getNodeName gives the qualified name, prefix included. A null element gives an empty list.
std::vector<std::string> ChildNames(const xercesc::DOMElement* element) {
  std::vector<std::string> names;
  for (auto* child = element ? element->getFirstElementChild() : nullptr; child;
       child = child->getNextElementSibling()) {
    names.push_back(FromXerces(child->getNodeName()));
  }
  return names;
}

// A null input gives null, so calls can be chained, as in Child(Child(root, "a"), "b"), without
// checks in between.
const xercesc::DOMElement* Child(const xercesc::DOMElement* element, const std::string& name) {
  for (auto* child = element ? element->getFirstElementChild() : nullptr; child;
       child = child->getNextElementSibling()) {
    if (FromXerces(child->getNodeName()) == name) return child;
  }
  return nullptr;
}

std::string TextContent(const xercesc::DOMElement* element) {
  return element ? FromXerces(element->getTextContent()) : std::string();
}

std::string Attribute(const xercesc::DOMElement* element, const std::string& name) {
  // Under the DOM rules, a missing attribute and an empty one both read as an empty string.
  return element ? FromXerces(element->getAttribute(U16(name).c_str())) : std::string();
}

// Sub-items are rendered by recursing through Bracketed with this same function.
std::string DescribeItem(const boost::shared_ptr<DK::AssetItem>& item) {
  if (!item) return "null";
  return "item(" + std::to_string(item->GetAssetMediaType()) + "," + U8(item->GetMediaPath()) + "," +
         U8(item->GetAssetGUID().AsString()) + "," + U8(item->GetParentGUID().AsString()) + "," +
         U8(item->GetAssetMediaInfoGUID().AsString()) + "," + U8(item->GetAssetName()) + "," +
         Ticks(item->GetInPoint()) + "," + Ticks(item->GetDuration()) + "," +
         Bracketed(item->GetSubAssetItemList(), DescribeItem) + ")";
}

std::string DescribeInfo(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  if (!info) return "null";
  // A packet that tests false prints "-"; otherwise it is dereferenced to its text.
  const DK::XMPPacket& xmp = info->GetXMPString();
  return "info(" + std::to_string(info->GetAssetMediaType()) + "," + U8(info->GetAssetMediaInfoGUID().AsString()) +
         "," + U8(info->GetMediaPath()) + "," + (xmp ? *xmp : std::string("-")) + ")";
}

// std::visit picks a branch at compile time per alternative type. Any alternative not listed
// renders as "?".
std::string Describe(const SHD::ArgumentValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Guid>) {
          return U8(v.AsString());
        } else if constexpr (std::is_same_v<T, String>) {
          return U8(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
          return Ticks(v);
        } else if constexpr (std::is_same_v<T, SHD::IShelfDispatcher::ItemPtr>) {
          return DescribeItem(v);
        } else if constexpr (std::is_same_v<T, SHD::IShelfDispatcher::MediaInfoPtr>) {
          return DescribeInfo(v);
        } else if constexpr (std::is_same_v<T, DK::AssetItemList>) {
          return Bracketed(v, DescribeItem);
        } else if constexpr (std::is_same_v<T, DK::AssetMediaInfoList>) {
          return Bracketed(v, DescribeInfo);
        } else if constexpr (std::is_same_v<T, DK::ActionResultList>) {
          return Bracketed(v, [](const boost::shared_ptr<DK::ActionResult>& r) {
            return "result(" + U8(r->assetID.AsString()) + "," + U8(r->path) + "," + std::to_string(r->resultCode) +
                   "," + U8(r->errorMessage) + ")";
          });
        } else if constexpr (std::is_same_v<T, DK::FileInfoList>) {
          return Bracketed(v, [](const boost::shared_ptr<DK::FileInfo>& f) {
            return "file(" + U8(f->assetID.AsString()) + "," + U8(f->path) + "," + U8(f->lastModifyTime) + ")";
          });
        } else if constexpr (std::is_same_v<T, DK::StringList>) {
          return Bracketed(v, [](const String& s) { return U8(s); });
        } else if constexpr (std::is_same_v<T, AC::CustomMetadataInfo>) {
          // Each namespace prints as an optional "prefix:", then the URI, then its properties in
          // brackets, then a comma. For example, prefix "p", URI "u", property a=b, keyword k and
          // storeEmptyInfo true give "custom(p:u[a=b],[k],store)".
          std::string text = "custom(";
          for (const auto& space : v.minimumMetadata.namespaces) {
            text += space->prefix.empty() ? "" : U8(space->prefix) + ":";
            text += U8(space->uri) +
                    Bracketed(space->properties, [](const auto& p) { return U8(p.first) + "=" + U8(p.second); });
            text += ",";
          }
          text += Bracketed(v.minimumMetadata.keywords, [](const String& s) { return U8(s); });
          return text + "," + (v.minimumMetadata.storeEmptyInfo ? "store" : "nostore") + ")";
        } else {
          return "?";
        }
      },
      value);
}

// An operation "Move" with arguments id=1 and ok=true gives "Move(id=1, ok=true)".
std::string Describe(const SHD::DispatcherCall& call) {
  std::string text = call.operation + "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i) text += ", ";
    text += std::string(call.arguments[i].name) + "=" + Describe(call.arguments[i].value);
  }
  return text + ")";
}

void PanelTest::SetUp() {
  // The observers are installed before the connector is built, so anything it does while being
  // built is recorded too.
  PanexManager::SetEventSink([this](const std::string& name, const std::string& payload) {
    mEvents.push_back({name, payload});
  });
  SHD::SetDispatcherCallObserver([this](const SHD::DispatcherCall& call) { mCalls.push_back(call); });
  DK::QVProject::GetInstance()->SetRegistrationObserver(
      [this](const boost::shared_ptr<DK::AssetMediaInfo>& info) { mRegistered.push_back(info); });
  mIdle = SHD::CreateIdleShelfDispatcher();
  mConnector = Relay::CreateComponent<AC::GlintLibraryConnector>();
  // A null connector is a fatal failure here, which stops SetUp before SetDispatcher is called and
  // skips the test body.
  ASSERT_TRUE(mConnector);
  mConnector->SetDispatcher(mIdle.get());
}

void PanelTest::TearDown() {
  // Everything the connector sent to the panel, for the schema check.
  for (const SentEvent& event : mEvents) fakes::DumpPayload(event.name, event.payload);
  // The connector leaves the extension manager's station as it goes, so it goes
  // before the stations are dropped.
  mConnector = {};
  // The connector was given mIdle.get(), so the dispatcher is released only after the connector is
  // gone.
  mIdle = {};
  AC::Terminate();
  // mPlatform resets the stand-ins when the fixture goes.
}

void PanelTest::Send(const std::string& name, const String& data) {
  // These sizes are taken before posting, so the check after delivery counts only what this event
  // caused.
  const std::size_t calls = mCalls.size();
  const std::size_t events = mEvents.size();
  Relay::StationUtils::PostMessageToUIThread(PanexManager::GetPanexStationID(),
                                             PanexManager::ConduitEvent(U16(name), data), true);
  Deliver();
  // The event counts as acted on when delivery added at least one dispatcher call or one sent
  // event.
  const bool actedOn = mCalls.size() != calls || mEvents.size() != events;
  // The payload is dumped only when dumping is enabled and the text is one that Request built.
  if (actedOn && fakes::PayloadDumpEnabled() && IsBuiltRequest(data)) fakes::DumpPayload(name, U8(data));
}

// The matching calls are copied out in the order they were recorded.
std::vector<SHD::DispatcherCall> PanelTest::CallsOf(const std::string& operation) const {
  std::vector<SHD::DispatcherCall> calls;
  for (const SHD::DispatcherCall& call : mCalls) {
    if (call.operation == operation) calls.push_back(call);
  }
  return calls;
}

// The matching events are copied out in the order they were sent.
std::vector<SentEvent> PanelTest::EventsNamed(const std::string& name) const {
  std::vector<SentEvent> events;
  for (const SentEvent& event : mEvents) {
    if (event.name == name) events.push_back(event);
  }
  return events;
}

}  // namespace paneltest
