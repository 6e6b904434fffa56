// What the panel connector tests share: the event names transcribed from the
// protocol, a connector built as the factory builds it with a recording of every
// event sent to the panel, every dispatcher call and every media-info
// registration, request documents as a panel writes them, and readings of the
// payloads that come back.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "AC/ACMessage.h"
#include "AC/ACMessageDecoder.h"
#include "Deck/Project.h"
#include "Deck/XMLUtilities.h"
#include "Panel/GlintLibraryConnector.h"
#include "PanelEventNames.h"
#include "PanexManager/PanexManager.h"
#include "Relay/Component.h"
#include "Relay/RegistryKey.h"
#include "Relay/Station.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "ViewKit/MessageBox.h"
#include "fakes/ParsedDocument.h"
#include "fakes/PlatformScope.h"
#include "kiln/Directories.h"
#include "kiln/Guid.h"
#include "kiln/UTFConversion.h"

namespace paneltest {

using namespace paneltest::names;

using fakes::ParsedDocument;
using kiln::utility::Guid;
using String = kiln::UTF16String;

inline String U16(const std::string& utf8) { return kiln::utility::UTF8to16(utf8); }
inline std::string U8(const String& text) { return kiln::utility::UTF16to8(text); }

// Identities used in requests and notifications.
inline const Guid kTask{"6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F"};
inline const Guid kMsg{"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"};
inline const Guid kTaskItem{"7E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2D"};
inline const Guid kAsset{"C0FFEE00-1234-4567-89AB-CDEF01234567"};
inline const Guid kInfo{"11111111-2222-4333-8444-555555555555"};
inline const Guid kInfo2{"22222222-3333-4444-8555-666666666666"};
inline const Guid kItem{"33333333-4444-4555-8666-777777777777"};
inline const Guid kItem2{"44444444-5555-4666-8777-888888888888"};
inline const std::string kBrowser = "panel-1";

// Notes a document built by Request, so that Send can tell the requests written as a
// panel writes them from text a test wrote by hand.
void NoteBuiltRequest(const String& document);
bool IsBuiltRequest(const String& document);

// A request document as a panel writes it: the header (browser "panel-1", kMsg,
// kTask) and then the given elements.
inline String Request(const std::string& body) {
  String document = U16("<browserMessage><browserID ID=\"" + kBrowser + "\"/><msgID ID=\"" + U8(kMsg.AsString()) +
                        "\"/><taskID ID=\"" + U8(kTask.AsString()) + "\"/>" + body + "</browserMessage>");
  NoteBuiltRequest(document);
  return document;
}

inline std::string MediaInfoXml(const Guid& guid, const std::string& path, const std::string& type = "masterClip") {
  return "<assetMediaInfo><filePath path=\"" + path + "\"/><assetID ID=\"" + U8(guid.AsString()) + "\"/><type>" + type +
         "</type><fileMetadata><xmp>&lt;![CDATA[&lt;x:xmpmeta/&gt;]]&gt;</xmp></fileMetadata></assetMediaInfo>";
}
inline std::string ItemXml(int order, const Guid& asset, const std::string& path, const std::string& name,
                           const std::string& type = "masterClip", const Guid& mediaInfo = Guid()) {
  std::string xml = "<assetItem order=\"" + std::to_string(order) + "\"><filePath path=\"" + path + "\"/>";
  if (!mediaInfo.IsNull()) xml += "<mediaInfoID ID=\"" + U8(mediaInfo.AsString()) + "\"/>";
  return xml + "<assetID ID=\"" + U8(asset.AsString()) + "\"/><name>" + name + "</name><type>" + type +
         "</type></assetItem>";
}

// A request document decoded, or nothing when the text does not decode.
inline std::optional<AC::ACMessage> Decode(const String& text) {
  AC::ACMessage message;
  if (!AC::ACMessageDecoder::DecodeXMLString(text, message)) return std::nullopt;
  return message;
}

// A document parsed as a browser's parser reads a notification: from its UTF-8
// bytes, with namespaces, without a DTD; any error, namespace errors included,
// fails the parse. The object owns the parser and so the document.
class NamespaceParsed {
 public:
  explicit NamespaceParsed(const std::string& utf8);
  ~NamespaceParsed();
  bool Ok() const { return mOk; }
  const std::string& Why() const { return mWhy; }
  xercesc::DOMElement* Root() const { return mDocument ? mDocument->getDocumentElement() : nullptr; }

 private:
  std::unique_ptr<xercesc::XercesDOMParser> mParser;
  xercesc::DOMDocument* mDocument = nullptr;
  std::string mWhy;
  bool mOk = false;
};

// The child nodes of a node as a namespace-aware reader sees them, one line each,
// indented by depth: elements by namespace and local name with their attributes
// (namespace, local name, value) in name order, texts, CDATA sections, comments and
// processing instructions with their data.
std::string DescribeChildren(const xercesc::DOMNode* node);

// Whether an element holds only text (texts and CDATA sections, no markup).
bool HoldsOnlyText(const xercesc::DOMElement* element);

// What xmllint (libxml2, the parser of a browser) says of the documents, each
// parsed on its own: empty when none gives an error or a warning, the messages
// otherwise; nothing when xmllint is not installed.
std::optional<std::string> XmllintReport(const std::vector<std::string>& documents);

// The names of an element's element children, in order.
std::vector<std::string> ChildNames(const xercesc::DOMElement* element);
// The first element child of that name, or null.
const xercesc::DOMElement* Child(const xercesc::DOMElement* element, const std::string& name);
std::string TextContent(const xercesc::DOMElement* element);
std::string Attribute(const xercesc::DOMElement* element, const std::string& name);

// A text rendering of one dispatcher argument: GUIDs as text, times as ticks,
// records by the fields a request can carry, lists in brackets.
std::string Describe(const SHD::ArgumentValue& value);
std::string DescribeItem(const boost::shared_ptr<DK::AssetItem>& item);
std::string DescribeInfo(const boost::shared_ptr<DK::AssetMediaInfo>& info);
// The call as "Operation(name=value, ...)".
std::string Describe(const SHD::DispatcherCall& call);

// The no-runtime warning is shown once per process. Every test that lets the
// runtime search fail goes through this record, so that it knows whether the box
// is still to come, whatever ran before it in this process.
class RuntimeWarning {
 public:
  // Whether an earlier failed search in this process has shown the box already.
  static bool AlreadyShown() { return sShown; }
  static void NoteFailedSearch() { sShown = true; }

 private:
  static inline bool sShown = false;
};

// A fresh directory of its own under the test's temporary directory.
inline std::filesystem::path MakeTempDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::path(testing::TempDir()) / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create " << pattern;
  return pattern;
}

struct SentEvent {
  std::string name;
  std::string payload;
};

// Resets every process-wide stand-in (fakes/PlatformScope.h), builds the connector
// through the component model against the idle dispatcher, and records what it does.
class PanelTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A panel event as the extension manager delivers it: a ConduitEvent posted to its
  // station, then the queue delivered. With AC_PAYLOAD_DUMP_DIR set, the requests built
  // by Request that the connector acted on (a dispatcher call or an answer) are
  // written there (fakes/PayloadDump.h), and on TearDown every event sent to the
  // panel. Text written by hand, and requests the connector drops, are what tests
  // send on purpose malformed, hostile or odd; they are not written.
  void Send(const std::string& name, const String& data);
  void Deliver() { Relay::StationUtils::DeliverPostedMessages(); }

  // The calls of one operation.
  std::vector<SHD::DispatcherCall> CallsOf(const std::string& operation) const;
  // The events of one name.
  std::vector<SentEvent> EventsNamed(const std::string& name) const;

  AC::GlintLibraryConnector& Connector() { return *mConnector; }
  DK::IAssetLibraryNotifier& Notifier() { return *mConnector; }

  // First, so that the stand-ins are reset before the rest is built and after it is gone.
  fakes::PlatformScope mPlatform;
  Relay::InterfaceRef<SHD::IShelfDispatcher> mIdle;
  Relay::InterfaceRef<AC::GlintLibraryConnector> mConnector;
  std::vector<SentEvent> mEvents;
  std::vector<SHD::DispatcherCall> mCalls;
  std::vector<boost::shared_ptr<DK::AssetMediaInfo>> mRegistered;
};

}  // namespace paneltest
