#include "AC/ACMessageDecoder.h"

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "Codec/DescribedRows.h"
#include "Codec/FastConversions.h"
#include "Codec/FrameRateText.h"
#include "Codec/MediaTypeText.h"
#include "Codec/MessageTextScreen.h"
#include "Codec/XMLUtilities.h"
#include "Deck/Project.h"
#include "Deck/XMLUtilities.h"
#include "Message/StatusCodes.h"
#include "Relay/StringUtils.h"
#include "kiln/XMLEscaping.h"

namespace AC::ACMessageDecoder {
namespace {

using kiln::UTF16String;
using kiln::utility::Guid;
using xercesc::DOMElement;
using xercesc::DOMNode;

// --- Readers ------------------------------------------------------------------
// Each element whose children are read is indexed once (ChildElements), and every
// reader looks its child up there. Text: the child's text, empty when it has none.
// Attribute: the attribute of the named child, empty when either is missing
// (callers that must leave a field unchanged test for empty). Flags: exact "true"
// for the root's two source flags and for force-load, the stream reader elsewhere.

using Children = ChildElements;

UTF16String Text(const Children& parent, const XMLCh* name) { return UTF16String(ChildTextView(parent, name)); }

UTF16String Attribute(const Children& parent, const XMLCh* child, const XMLCh* attribute) {
  UTF16String value;
  GetAttributeValue(parent.Find(child), attribute, value);
  return value;
}

// The null GUID for empty text.
Guid GuidOf(std::u16string_view text) { return text.empty() ? Guid() : Guid(text); }

// The attribute "ID" of the child, empty when either is missing.
std::u16string_view IDOf(const Children& parent, const XMLCh* child) {
  return ViewOf(AttributeText(parent.Find(child), u"ID"));
}

bool ExactTrue(const Children& parent, const XMLCh* name) {
  bool value = false;
  IsChildTextTrue(parent, name, value);
  return value;
}

bool StreamFlag(const Children& parent, const XMLCh* name) {
  bool value = false;
  ReadChildBool(parent, name, value);
  return value;
}

std::int32_t TriState(bool value) { return value ? kACMessage_True : kACMessage_False; }

UTF16String Unescaped(UTF16String text) {
  if (text.empty()) return text;
  UTF16String plain;
  kiln::xml::utils::DecodeReservedCharacters(text, plain);
  return plain;
}

// Calls read(item) for the first child of list named itemName and each following
// sibling of that name; other children are skipped.
template <class Read>
void ForEachItem(const DOMNode* list, const XMLCh* itemName, Read read) {
  for (DOMElement* item = FindChildElement(list, itemName); item; item = FindNextSiblingElement(item, itemName)) {
    read(item);
  }
}

// A time child read as a frame count of rate; the caller has checked that the child
// exists. An element without text counts 0 frames.
kilnmedia::TickTime ReadTime(const Children& parent, const XMLCh* name, const kilnmedia::FrameRate& rate) {
  std::int64_t frames = 0;
  ReadChildInt64(parent, name, frames);
  return kilnmedia::TickTime::TicksToTime(FramesToTicks(frames, rate));
}

// The rate of an element's times: one tick per frame unless it has a "frameRate".
kilnmedia::FrameRate ReadRate(const Children& element) {
  const DOMElement* frameRate = element.Find(u"frameRate");
  if (!frameRate) return kilnmedia::FrameRate::Create(1);
  return ParseFrameRateText(ElementTextView(frameRate));
}

// --- A field from its row ----------------------------------------------------

template <class Record>
void ReadFields(const Children& element, Record& record);

// The field of the row, read as its form says.
template <class Record, std::size_t Row, class T>
void ReadAsRow(const Children& parent, T& value) {
  using Names = codec::RowNames<Record, Row>;
  constexpr protocol::XmlForm kForm = Names::kInfo.form;
  if constexpr (kForm == protocol::XmlForm::kAttribute) {
    // An empty attribute keeps the field, as an absent one does.
    const XMLCh* text = AttributeText(parent.Find(Names::kElement), Names::kAttribute);
    if (text != nullptr && *text != 0) value = text;
  } else if constexpr (kForm == protocol::XmlForm::kGuidAttribute) {
    const std::u16string_view text = ViewOf(AttributeText(parent.Find(Names::kElement), Names::kAttribute));
    if (!text.empty()) value = Guid(text);
  } else if constexpr (kForm == protocol::XmlForm::kGuidText) {
    const std::u16string_view text = ChildTextView(parent, Names::kElement);
    if (!text.empty()) value = Guid(text);
  } else if constexpr (kForm == protocol::XmlForm::kText) {
    value = Text(parent, Names::kElement);
  } else if constexpr (kForm == protocol::XmlForm::kTicks) {
    // An absent time keeps the field.
    if (parent.Find(Names::kElement)) value = ReadTime(parent, Names::kElement, ReadRate(parent));
  } else if constexpr (kForm == protocol::XmlForm::kTriState) {
    value = TriState(StreamFlag(parent, Names::kElement));
  } else if constexpr (kForm == protocol::XmlForm::kFlag) {
    ReadChildBool(parent, Names::kElement, value);
  } else if constexpr (kForm == protocol::XmlForm::kDecimal) {
    ReadChildInt(parent, Names::kElement, value);
  } else if constexpr (kForm == protocol::XmlForm::kRecord) {
    if (const DOMElement* element = parent.Find(Names::kElement)) ReadFields(element, value);
  } else {
    static_assert(Row != Row, "a form that its row alone does not read: the row names code of its own");
  }
}

// A field of a record whose rows name no code of their own.
template <class Record, std::size_t Row>
void ReadField(const Children& element, Record& record) {
  constexpr const protocol::FieldInfo& kInfo = codec::kRowInfo<Record, Row>;
  static_assert(kInfo.codec.empty(), "a field with code of its own is read by that code");
  if constexpr (codec::IsRead(kInfo)) {
    ReadAsRow<Record, Row>(element, record.*std::get<Row>(protocol::Fields<Record>::kRows).member);
  }
}

// Every field of such a record, in the rows' order.
template <class Record, std::size_t... Row>
void ReadFields(const Children& element, Record& record, std::index_sequence<Row...>) {
  (ReadField<Record, Row>(element, record), ...);
}
template <class Record>
void ReadFields(const Children& element, Record& record) {
  ReadFields(element, record, std::make_index_sequence<protocol::kFieldCount<Record>>());
}

// --- Steps --------------------------------------------------------------------

// The packet between the first "<![CDATA[" and the last "]]>" when both are there;
// a sender that used a real CDATA section gives text without markers, taken whole.
std::u16string_view XMPText(std::u16string_view text) {
  static constexpr std::u16string_view kOpen = u"<![CDATA[";
  static constexpr std::u16string_view kClose = u"]]>";
  const std::size_t open = text.find(kOpen);
  const std::size_t close = text.rfind(kClose);
  if (open == std::u16string_view::npos || close == std::u16string_view::npos) return text;
  const std::size_t start = open + kOpen.size();
  if (close < start) return text.substr(start);
  return text.substr(start, close - start);
}

void DecodeAssetMediaInfoList(const DOMNode* list, DK::AssetMediaInfoList& target, bool mediaUseLocalFile,
                              bool roughCutUseLocalFile) {
  ForEachItem(list, u"assetMediaInfo", [&](const DOMElement* element) {
    const Children item(element);
    const UTF16String path = Attribute(item, u"filePath", u"path");
    const UTF16String aliasName = Attribute(item, u"aliasName", u"name");
    const Guid guid = GuidOf(IDOf(item, u"assetID"));
    const auto type = MediaTypeFromText(ChildTextView(item, u"type"));

    DK::XMPPacket xmp(new std::string());
    UTF16String customMetadata;
    if (const DOMElement* fileMetadata = item.Find(u"fileMetadata")) {
      const Children metadata(fileMetadata);
      *xmp = Relay::MakeStdString(XMPText(ChildTextView(metadata, u"xmp")));
      customMetadata = Unescaped(Text(metadata, u"customMetadata"));
    }
    const UTF16String fileContent = Text(item, u"fileContent");
    UTF16String timeBase, ntsc;
    if (const DOMElement* rate = item.Find(u"rate")) {
      const Children rateChildren(rate);
      timeBase = Text(rateChildren, u"timebase");
      ntsc = Text(rateChildren, u"ntsc");
    }
    UTF16String createTime, lastModifyTime;
    if (const DOMElement* times = item.Find(u"libraryMetadata")) {
      const Children timeChildren(times);
      createTime = Text(timeChildren, u"fileCreationTime");
      lastModifyTime = Text(timeChildren, u"fileLastModificationTime");
    }
    const bool forceLoad =
        item.Find(u"forceLoadFromLoalDisk") ? ExactTrue(item, u"forceLoadFromLoalDisk") : mediaUseLocalFile;

    if (type == DK::kAssetMediaType_MasterClip && forceLoad) {
      // The cache replaces the packet's text in place when the sidecar exists.
      std::string error;
      DK::QVLibrarySupport::ReadXMPFromCache(path, xmp, error);
    }
    boost::shared_ptr<DK::AssetMediaInfo> info =
        DK::AssetMediaInfo::Create(type, guid, path, xmp, fileContent, customMetadata, createTime, lastModifyTime,
                                   timeBase, ntsc, aliasName, false);
    if (!info) return;
    if (type == DK::kAssetMediaType_MasterClip) info->SetNeedSavePreCheck(mediaUseLocalFile);
    if (type == DK::kAssetMediaType_RoughCut) info->SetNeedSavePreCheck(roughCutUseLocalFile);
    target.push_back(info);
  });
}

// Recursion is bounded: the parser refused any document nested deeper than
// kMaxMessageElementDepth, so there are at most kMaxAssetItemNesting levels.
void DecodeAssetItemList(const DOMNode* list, DK::AssetItemList& target, bool roughCutUseLocalFile) {
  // Sorted by the "order" numbers; the first item with a number keeps it.
  std::map<std::int32_t, boost::shared_ptr<DK::AssetItem>> ordered;
  auto last = ordered.end();
  ForEachItem(list, u"assetItem", [&](const DOMElement* element) {
    const Children item(element);
    int order = -1;
    ReadIntAttribute(element, u"order", order);
    const UTF16String path = Attribute(item, u"filePath", u"path");
    const std::u16string_view mediaInfoID = IDOf(item, u"mediaInfoID");
    const std::u16string_view parentID = IDOf(item, u"parentAssetID");
    const std::u16string_view assetID = IDOf(item, u"assetID");
    const auto type = MediaTypeFromText(ChildTextView(item, u"type"));
    const kilnmedia::FrameRate rate = ReadRate(item);
    kilnmedia::TickTime startTime = kilnmedia::kTime_Invalid;
    if (item.Find(u"startTime")) startTime = ReadTime(item, u"startTime", rate);
    kilnmedia::TickTime duration = kilnmedia::kTime_Invalid;
    if (item.Find(u"duration")) duration = ReadTime(item, u"duration", rate);
    const UTF16String name = Text(item, u"name");
    const UTF16String metadata = Unescaped(Text(item, u"assetMetadata"));

    DK::AssetItemList subItems;
    if (const DOMElement* nested = item.Find(u"assetItemList"); nested && !roughCutUseLocalFile) {
      DecodeAssetItemList(nested, subItems, false);
    }
    const std::u16string_view clipItemID = IDOf(item, u"clipItemID");
    const std::u16string_view markerID = IDOf(item, u"markerID");
    const UTF16String relativePath = Attribute(item, u"relativePath", u"path");

    boost::shared_ptr<DK::AssetItem> assetItem(
        new DK::AssetItem(type, path, GuidOf(assetID), GuidOf(parentID), GuidOf(mediaInfoID), name, metadata, startTime,
                          duration, GuidOf(clipItemID), GuidOf(markerID), relativePath));
    assetItem->SetSubAssetItemList(subItems);
    if (roughCutUseLocalFile && type == DK::kAssetMediaType_RoughCut) {
      DK::QVLibrarySupport::SyncRoughCutFileContent(assetItem);
    }
    // Items usually come numbered in order, so an item's place is usually beside
    // the last one's.
    last = ordered.emplace_hint(last, order, std::move(assetItem));
  });
  for (auto& entry : ordered) target.push_back(std::move(entry.second));
}

void DecodeIngestItemList(const DOMNode* list, DK::IngestItemList& target) {
  ForEachItem(list, u"ingestItem", [&](const DOMElement* element) {
    const Children item(element);
    boost::shared_ptr<DK::IngestItem> ingest(new DK::IngestItem());
    ReadFields(item, *ingest);
    target.push_back(ingest);
  });
}

// Lists of single attributes ("filePath" path, "command" ID): non-empty values.
void DecodeAttributeList(const DOMNode* list, const XMLCh* itemName, const XMLCh* attribute, DK::StringList& target) {
  ForEachItem(list, itemName, [&](const DOMElement* item) {
    const XMLCh* value = AttributeText(item, attribute);
    if (value && *value) target.emplace_back(value);
  });
}

void DecodeTaskIDList(const DOMNode* list, DK::GuidList& target) {
  ForEachItem(list, u"taskID", [&](const DOMElement* item) {
    const std::u16string_view text = ViewOf(AttributeText(item, u"ID"));
    if (!text.empty()) target.emplace_back(text);
  });
}

void DecodeActionResultList(const DOMNode* list, DK::ActionResultList& target) {
  ForEachItem(list, u"actionResult", [&](const DOMElement* element) {
    const Children item(element);
    boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult());
    result->path = Attribute(item, u"filePath", u"path");
    result->assetID = GuidOf(IDOf(item, u"assetID"));
    result->resultCode = ChildTextView(item, u"result") == kACMessage_ResultOK ? kStatus_Success : kStatus_Failure;
    result->errorMessage = Text(item, u"errorMessage");
    if (const DOMElement* times = item.Find(u"libraryMetadata")) {
      const Children timeChildren(times);
      result->createTime = Text(timeChildren, u"fileCreationTime");
      result->lastModifyTime = Text(timeChildren, u"fileLastModificationTime");
    }
    target.push_back(result);
  });
}

void DecodeFileInfoList(const DOMNode* list, DK::FileInfoList& target) {
  ForEachItem(list, u"fileInfo", [&](const DOMElement* element) {
    const Children item(element);
    boost::shared_ptr<DK::FileInfo> info(new DK::FileInfo());
    ReadFields(item, *info);
    target.push_back(info);
  });
}

void DecodeCustomMetadata(const DOMNode* element, MinimumMetadataInfo& metadata) {
  const DOMElement* minimumElement = FindChildElement(element, u"minimumMetadata");
  if (!minimumElement) return;
  const Children minimum(minimumElement);
  ForEachItem(minimumElement, u"namespace", [&](const DOMElement* space) {
    boost::shared_ptr<DK::NamespaceMetadata> record(new DK::NamespaceMetadata());
    GetAttributeValue(space, u"URI", record->uri);
    GetAttributeValue(space, u"prefix", record->prefix);
    // One pass: a name already present was set by its first element, whose text
    // wins, so later ones are not inserted. Names come in runs of ascending (or
    // descending) order, the encoder's all in one, so a name's place is usually
    // beside the last one's: hinted there, it costs no search.
    auto& properties = record->properties;
    auto last = properties.end();
    for (const DOMNode* child = space->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
      last = properties.emplace_hint(last, child->getNodeName(), ElementTextView(child));
    }
    metadata.namespaces.push_back(record);
  });
  if (const DOMElement* keywords = minimum.Find(u"keywords")) {
    for (const DOMNode* child = keywords->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() != DOMNode::ELEMENT_NODE || ViewOf(child->getNodeName()) != u"keyword") continue;
      if (const XMLCh* keyword = ElementText(child)) metadata.keywords.emplace_hint(metadata.keywords.end(), keyword);
    }
  }
  ReadChildBool(minimum, u"storeEmptyInfo", metadata.storeEmptyInfo);
}

// --- The message, row by row ---------------------------------------------------

// What the message's rows read from, and the two flags that steer how its lists read.
struct MessageReading {
  const Children& root;
  ACMessage& message;
  bool mediaUseLocalFile = false;
  bool roughCutUseLocalFile = false;
};

constexpr std::size_t MessageRow(std::string_view member) { return codec::RowOf<ACMessage>(member); }
template <std::size_t Row>
using Own = codec::OwnCode<ACMessage, Row>;

// Exact "true", and read before every other field: how the two lists of media read
// depends on them.
void ReadSourceFlags(MessageReading& reading) {
  reading.mediaUseLocalFile = ExactTrue(reading.root, u"mediaUseLocalFile");
  reading.roughCutUseLocalFile = ExactTrue(reading.root, u"roughCutUseLocalFile");
  reading.message.mediaUseLocalFile = TriState(reading.mediaUseLocalFile);
  reading.message.roughCutUseLocalFile = TriState(reading.roughCutUseLocalFile);
}
// Read already, by ReadSourceFlags.
void ReadOwn(MessageReading&, Own<MessageRow("mediaUseLocalFile")>) {}
void ReadOwn(MessageReading&, Own<MessageRow("roughCutUseLocalFile")>) {}

void ReadOwn(MessageReading& reading, Own<MessageRow("assetMediaInfoList")>) {
  if (const DOMElement* list = reading.root.Find(u"assetMediaInfoList")) {
    DecodeAssetMediaInfoList(list, reading.message.assetMediaInfoList, reading.mediaUseLocalFile,
                             reading.roughCutUseLocalFile);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("assetItemList")>) {
  if (const DOMElement* list = reading.root.Find(u"assetItemList")) {
    DecodeAssetItemList(list, reading.message.assetItemList, reading.roughCutUseLocalFile);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("filePath")>) {
  // Unlike the other attributes, an empty path is read as given.
  GetAttributeValue(reading.root.Find(u"filePath"), u"path", reading.message.filePath);
}
void ReadOwn(MessageReading& reading, Own<MessageRow("ingestItemList")>) {
  if (const DOMElement* list = reading.root.Find(u"ingestItemList")) {
    DecodeIngestItemList(list, reading.message.ingestItemList);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("fileList")>) {
  if (const DOMElement* list = reading.root.Find(u"fileList")) {
    DecodeAttributeList(list, u"filePath", u"path", reading.message.fileList);
  }
}
// Its code of its own is the encoder's: it is read as its row says.
void ReadOwn(MessageReading& reading, Own<MessageRow("thumbnailRequest")>) {
  ReadAsRow<ACMessage, MessageRow("thumbnailRequest")>(reading.root, reading.message.thumbnailRequest);
}
void ReadOwn(MessageReading& reading, Own<MessageRow("taskIDList")>) {
  if (const DOMElement* list = reading.root.Find(u"taskIDList")) DecodeTaskIDList(list, reading.message.taskIDList);
}
void ReadOwn(MessageReading& reading, Own<MessageRow("actionResultList")>) {
  if (const DOMElement* list = reading.root.Find(u"actionResultList")) {
    DecodeActionResultList(list, reading.message.actionResultList);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("commandList")>) {
  if (const DOMElement* list = reading.root.Find(u"commandList")) {
    DecodeAttributeList(list, u"command", u"ID", reading.message.commandList);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("fileInfoList")>) {
  if (const DOMElement* list = reading.root.Find(u"fileInfoList")) {
    DecodeFileInfoList(list, reading.message.fileInfoList);
  }
}
void ReadOwn(MessageReading& reading, Own<MessageRow("customMetadata")>) {
  if (const DOMElement* element = reading.root.Find(u"customMetadata")) {
    DecodeCustomMetadata(element, reading.message.customMetadata.minimumMetadata);
  }
}

template <std::size_t Row>
void ReadMessageRow(MessageReading& reading) {
  constexpr const protocol::FieldInfo& kInfo = codec::kRowInfo<ACMessage, Row>;
  if constexpr (!codec::IsRead(kInfo)) {
    return;
  } else if constexpr (kInfo.codec.empty()) {
    ReadAsRow<ACMessage, Row>(reading.root, reading.message.*std::get<Row>(protocol::Fields<ACMessage>::kRows).member);
  } else {
    ReadOwn(reading, Own<Row>{});
  }
}

// The flags first, then the rows in their order. The two lists that call the project
// model come right after the header, so a call of it that throws leaves the message
// with the header, the flags and the entries read so far, and nothing else.
template <std::size_t... Row>
void ReadMessage(MessageReading& reading, std::index_sequence<Row...>) {
  ReadSourceFlags(reading);
  (ReadMessageRow<Row>(reading), ...);
}

// --- The parser ------------------------------------------------------------------
// Building a hardened parser costs as much as parsing a small request, so each
// thread keeps one. It holds a reference to the Xerces library (the library counts
// its initialisations) and gives it back only after the parser is gone, so that a
// host terminating Xerces before this thread ends cannot leave the parser behind
// the library it was built on.
struct ThreadParser {
  std::unique_ptr<DK::HardenedDOMParser> parser;
  bool holdsLibrary = false;

  ~ThreadParser() {
    parser.reset();
    if (holdsLibrary) xercesc::XMLPlatformUtils::Terminate();
  }
};

// Lends the thread's parser to one decode. When the loan ends the document goes;
// after a parse that was stopped or failed, or a decode left by an exception, the
// parser goes too, so that nothing of a broken-off scan reaches the next text.
class ParserLoan {
 public:
  ParserLoan() : mThread(Current()) {
    if (!mThread.parser) {
      if (!mThread.holdsLibrary) {
        xercesc::XMLPlatformUtils::Initialize();
        mThread.holdsLibrary = true;
      }
      mThread.parser = std::make_unique<DK::HardenedDOMParser>(static_cast<std::size_t>(kMaxMessageElementDepth));
    }
  }
  ~ParserLoan() {
    if (mFailed || std::uncaught_exceptions() > mExceptions) {
      mThread.parser.reset();
      return;
    }
    try {
      mThread.parser->resetDocumentPool();
    } catch (...) {
      mThread.parser.reset();
    }
  }
  ParserLoan(const ParserLoan&) = delete;
  ParserLoan& operator=(const ParserLoan&) = delete;

  DK::HardenedDOMParser& Parser() { return *mThread.parser; }
  void Failed() { mFailed = true; }

 private:
  static ThreadParser& Current() {
    thread_local ThreadParser sParser;
    return sParser;
  }

  ThreadParser& mThread;
  const int mExceptions = std::uncaught_exceptions();
  bool mFailed = false;
};

}  // namespace

bool DecodeXMLString(const kiln::UTF16String& xml, ACMessage& message) {
  return DecodeXMLString(xml, message, nullptr);
}

bool DecodeXMLString(const kiln::UTF16String& xml, ACMessage& message, std::string* whyOut) {
  // What the parser would pay for dearly, or not see, is refused before it starts.
  if (std::string why = ScreenMessageText(xml); !why.empty()) {
    if (whyOut) *whyOut = std::move(why);
    return false;
  }
  // The parser owns the document; the loan releases it on every way out.
  ParserLoan loan;
  xercesc::DOMDocument* document = nullptr;
  if (!DK::XMLUtilities::GetDOMDocument(loan.Parser(), xml, &document, whyOut)) {
    loan.Failed();
    return false;
  }
  const DOMElement* rootElement = document->getDocumentElement();
  if (!rootElement) return false;
  const Children root(rootElement);

  MessageReading reading{root, message};
  ReadMessage(reading, std::make_index_sequence<protocol::kFieldCount<ACMessage>>());
  return true;
}

}  // namespace AC::ACMessageDecoder
