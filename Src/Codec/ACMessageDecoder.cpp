#include "AC/ACMessageDecoder.h"

#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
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
// An attribute read from its row keeps the field when it or its element is missing
// or empty. Flags: exact "true" for the root's two source flags and for force-load,
// the stream reader elsewhere.

using Children = ChildElements;

UTF16String Text(const Children& parent, const XMLCh* name) { return UTF16String(ChildTextView(parent, name)); }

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

// Every field of the record, in the rows' order, each from its row or by its code of
// its own (ReadOwn below, tagged with the row).
template <class Record>
void ReadRecord(const DOMElement* element, Record& record);
template <class Record>
struct Reading;
template <class Record>
void ReadRows(Reading<Record>& reading);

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
    if (const DOMElement* element = parent.Find(Names::kElement)) ReadRecord(element, value);
  } else if constexpr (kForm == protocol::XmlForm::kMediaType) {
    value = MediaTypeFromText(ChildTextView(parent, Names::kElement));
  } else if constexpr (kForm == protocol::XmlForm::kStatusCode) {
    // Success or failure: every text but the one of success reads as a failure.
    value = ChildTextView(parent, Names::kElement) == kACMessage_ResultOK ? kStatus_Success : kStatus_Failure;
  } else if constexpr (kForm == protocol::XmlForm::kEscapedText) {
    value = Unescaped(Text(parent, Names::kElement));
  } else {
    static_assert(Row != Row, "a form that its row alone does not read: the row names code of its own");
  }
}

// The message's two flags that steer how its lists of media read.
struct SourceFlags {
  bool mediaUseLocalFile = false;
  bool roughCutUseLocalFile = false;
};

// What a record's rows read from and into.
template <class Record>
struct Reading {
  const DOMElement* node;
  const Children& element;  // the node's children
  Record& record;
  SourceFlags flags = {};
};

using codec::Item;
using codec::ItemRow;
using codec::MediaInfo;
using codec::MediaInfoRow;
using codec::MessageRow;
using codec::MinimumRow;
using codec::Own;
using codec::ResultRow;

// The field of the row, read as its row says.
template <class Record, std::size_t Row>
void ReadRowAsRow(Reading<Record>& reading) {
  ReadAsRow<Record, Row>(reading.element, reading.record.*std::get<Row>(protocol::Fields<Record>::kRows).member);
}

// --- Code of a field's own ------------------------------------------------------

// Both file times, each when there.
void ReadFileTimes(const Children& parent, UTF16String& createTime, UTF16String& lastModifyTime) {
  if (const DOMElement* times = parent.Find(u"libraryMetadata")) {
    const Children timeChildren(times);
    createTime = Text(timeChildren, u"fileCreationTime");
    lastModifyTime = Text(timeChildren, u"fileLastModificationTime");
  }
}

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

// The media info. ReadFileMetadata: the packet (never null, empty without one) and the
// custom metadata; then the force-load flag, which decides whether a master clip's
// packet is replaced by the cache's and is not kept. It takes the type and the path,
// whose rows come before.
static_assert(MediaInfoRow("GetAssetMediaType") < MediaInfoRow("GetXMPString") &&
              MediaInfoRow("GetMediaPath") < MediaInfoRow("GetXMPString"));
void ReadOwn(Reading<MediaInfo>& reading, Own<MediaInfo, MediaInfoRow("GetXMPString")>) {
  MediaInfo& info = reading.record;
  info.xmp.reset(new std::string());
  if (const DOMElement* fileMetadata = reading.element.Find(u"fileMetadata")) {
    const Children metadata(fileMetadata);
    *info.xmp = Relay::MakeStdString(XMPText(ChildTextView(metadata, u"xmp")));
    info.customMetadata = Unescaped(Text(metadata, u"customMetadata"));
  }
  const bool forceLoad = reading.element.Find(u"forceLoadFromLoalDisk")
                             ? ExactTrue(reading.element, u"forceLoadFromLoalDisk")
                             : reading.flags.mediaUseLocalFile;
  if (info.type == DK::kAssetMediaType_MasterClip && forceLoad) {
    // The cache replaces the packet's text in place when the sidecar exists.
    std::string error;
    DK::QVLibrarySupport::ReadXMPFromCache(info.mediaPath, info.xmp, error);
  }
}
void ReadOwn(Reading<MediaInfo>&, Own<MediaInfo, MediaInfoRow("GetCustomMetadata")>) {
  // Read with the packet.
}
void ReadOwn(Reading<MediaInfo>&, Own<MediaInfo, MediaInfoRow("GetForceLoadFromLocalDisk")>) {
  // Read with the packet.
}
// ReadMediaRate: both parts when the rate is there.
void ReadOwn(Reading<MediaInfo>& reading, Own<MediaInfo, MediaInfoRow("GetRateNtsc")>) {
  if (const DOMElement* rate = reading.element.Find(u"rate")) {
    const Children rateChildren(rate);
    reading.record.rateTimeBase = Text(rateChildren, u"timebase");
    reading.record.rateNtsc = Text(rateChildren, u"ntsc");
  }
}
void ReadOwn(Reading<MediaInfo>&, Own<MediaInfo, MediaInfoRow("GetRateTimeBase")>) {
  // Read with the NTSC flag.
}
void ReadOwn(Reading<MediaInfo>& reading, Own<MediaInfo, MediaInfoRow("GetCreateTime")>) {
  ReadFileTimes(reading.element, reading.record.createTime, reading.record.lastModifyTime);
}
void ReadOwn(Reading<MediaInfo>&, Own<MediaInfo, MediaInfoRow("GetLastModifyTime")>) {
  // Read with the creation time.
}
// ReadNeedSavePreCheck: a master clip's is mediaUseLocalFile, a rough cut's
// roughCutUseLocalFile.
static_assert(MediaInfoRow("GetAssetMediaType") < MediaInfoRow("GetNeedSavePreCheck"));
void ReadOwn(Reading<MediaInfo>& reading, Own<MediaInfo, MediaInfoRow("GetNeedSavePreCheck")>) {
  if (reading.record.type == DK::kAssetMediaType_MasterClip) {
    reading.record.needSavePreCheck = reading.flags.mediaUseLocalFile;
  }
  if (reading.record.type == DK::kAssetMediaType_RoughCut) {
    reading.record.needSavePreCheck = reading.flags.roughCutUseLocalFile;
  }
}

// The asset item. ReadTimes: both times at the one rate of the item.
void ReadOwn(Reading<Item>& reading, Own<Item, ItemRow("GetInPoint")>) {
  const Children& item = reading.element;
  const kilnmedia::FrameRate rate = ReadRate(item);
  if (item.Find(u"startTime")) reading.record.inPoint = ReadTime(item, u"startTime", rate);
  if (item.Find(u"duration")) reading.record.duration = ReadTime(item, u"duration", rate);
}
void ReadOwn(Reading<Item>&, Own<Item, ItemRow("GetDuration")>) {
  // Read with the start time.
}
void DecodeAssetItemList(const DOMNode* list, DK::AssetItemList& target, bool roughCutUseLocalFile);
void ReadOwn(Reading<Item>& reading, Own<Item, ItemRow("GetSubAssetItemList")>) {
  if (const DOMElement* nested = reading.element.Find(u"assetItemList");
      nested && !reading.flags.roughCutUseLocalFile) {
    DecodeAssetItemList(nested, reading.record.subItems, false);
  }
}

// The action result.
void ReadOwn(Reading<DK::ActionResult>& reading, Own<DK::ActionResult, ResultRow("createTime")>) {
  ReadFileTimes(reading.element, reading.record.createTime, reading.record.lastModifyTime);
}
void ReadOwn(Reading<DK::ActionResult>&, Own<DK::ActionResult, ResultRow("lastModifyTime")>) {
  // Read with the creation time.
}

// The custom metadata: its code of its own is the encoder's.
void ReadOwn(Reading<CustomMetadataInfo>& reading,
             Own<CustomMetadataInfo, codec::RowOf<CustomMetadataInfo>("minimumMetadata")>) {
  ReadRowAsRow<CustomMetadataInfo, codec::RowOf<CustomMetadataInfo>("minimumMetadata")>(reading);
}
// ReadNamespaces.
void ReadOwn(Reading<MinimumMetadataInfo>& reading, Own<MinimumMetadataInfo, MinimumRow("namespaces")>) {
  ForEachItem(reading.node, u"namespace", [&](const DOMElement* space) {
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
    reading.record.namespaces.push_back(record);
  });
}
// ReadKeywords.
void ReadOwn(Reading<MinimumMetadataInfo>& reading, Own<MinimumMetadataInfo, MinimumRow("keywords")>) {
  const DOMElement* keywords = reading.element.Find(u"keywords");
  if (!keywords) return;
  std::set<UTF16String>& target = reading.record.keywords;
  for (const DOMNode* child = keywords->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() != DOMNode::ELEMENT_NODE || ViewOf(child->getNodeName()) != u"keyword") continue;
    if (const XMLCh* keyword = ElementText(child)) target.emplace_hint(target.end(), keyword);
  }
}

// --- Lists of records ---------------------------------------------------------------

void DecodeAssetMediaInfoList(const DOMNode* list, DK::AssetMediaInfoList& target, const SourceFlags& flags) {
  ForEachItem(list, u"assetMediaInfo", [&](const DOMElement* element) {
    const Children item(element);
    MediaInfo values;
    Reading<MediaInfo> reading{element, item, values, flags};
    ReadRows(reading);
    target.push_back(values.Make());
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
    Item values;
    Reading<Item> reading{element, item, values, {false, roughCutUseLocalFile}};
    ReadRows(reading);
    boost::shared_ptr<DK::AssetItem> assetItem = values.Make();
    if (roughCutUseLocalFile && values.type == DK::kAssetMediaType_RoughCut) {
      DK::QVLibrarySupport::SyncRoughCutFileContent(assetItem);
    }
    // Items usually come numbered in order, so an item's place is usually beside
    // the last one's.
    last = ordered.emplace_hint(last, order, std::move(assetItem));
  });
  for (auto& entry : ordered) target.push_back(std::move(entry.second));
}

// A list of records: one entry per element named entryName.
template <class Record>
void DecodeRecordList(const DOMNode* list, const XMLCh* entryName, std::list<boost::shared_ptr<Record>>& target) {
  ForEachItem(list, entryName, [&](const DOMElement* element) {
    boost::shared_ptr<Record> entry(new Record());
    ReadRecord(element, *entry);
    target.push_back(entry);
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

// --- The message's fields of their own ----------------------------------------------

// Exact "true", and read before every other field: how the two lists of media read
// depends on them.
void ReadSourceFlags(Reading<ACMessage>& reading) {
  reading.flags.mediaUseLocalFile = ExactTrue(reading.element, u"mediaUseLocalFile");
  reading.flags.roughCutUseLocalFile = ExactTrue(reading.element, u"roughCutUseLocalFile");
  reading.record.mediaUseLocalFile = TriState(reading.flags.mediaUseLocalFile);
  reading.record.roughCutUseLocalFile = TriState(reading.flags.roughCutUseLocalFile);
}
// Read already, by ReadSourceFlags.
void ReadOwn(Reading<ACMessage>&, Own<ACMessage, MessageRow("mediaUseLocalFile")>) {}
void ReadOwn(Reading<ACMessage>&, Own<ACMessage, MessageRow("roughCutUseLocalFile")>) {}

void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("assetMediaInfoList")>) {
  if (const DOMElement* list = reading.element.Find(u"assetMediaInfoList")) {
    DecodeAssetMediaInfoList(list, reading.record.assetMediaInfoList, reading.flags);
  }
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("assetItemList")>) {
  if (const DOMElement* list = reading.element.Find(u"assetItemList")) {
    DecodeAssetItemList(list, reading.record.assetItemList, reading.flags.roughCutUseLocalFile);
  }
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("filePath")>) {
  // Unlike the other attributes, an empty path is read as given.
  GetAttributeValue(reading.element.Find(u"filePath"), u"path", reading.record.filePath);
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("ingestItemList")>) {
  if (const DOMElement* list = reading.element.Find(u"ingestItemList")) {
    DecodeRecordList(list, u"ingestItem", reading.record.ingestItemList);
  }
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("fileList")>) {
  if (const DOMElement* list = reading.element.Find(u"fileList")) {
    DecodeAttributeList(list, u"filePath", u"path", reading.record.fileList);
  }
}
// Their code of their own is the encoder's: they are read as their rows say.
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("thumbnailRequest")>) {
  ReadRowAsRow<ACMessage, MessageRow("thumbnailRequest")>(reading);
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("customMetadata")>) {
  ReadRowAsRow<ACMessage, MessageRow("customMetadata")>(reading);
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("taskIDList")>) {
  if (const DOMElement* list = reading.element.Find(u"taskIDList")) DecodeTaskIDList(list, reading.record.taskIDList);
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("actionResultList")>) {
  if (const DOMElement* list = reading.element.Find(u"actionResultList")) {
    DecodeRecordList(list, u"actionResult", reading.record.actionResultList);
  }
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("commandList")>) {
  if (const DOMElement* list = reading.element.Find(u"commandList")) {
    DecodeAttributeList(list, u"command", u"ID", reading.record.commandList);
  }
}
void ReadOwn(Reading<ACMessage>& reading, Own<ACMessage, MessageRow("fileInfoList")>) {
  if (const DOMElement* list = reading.element.Find(u"fileInfoList")) {
    DecodeRecordList(list, u"fileInfo", reading.record.fileInfoList);
  }
}

// --- A record, row by row -------------------------------------------------------------

// A row with code of its own is read by that code whatever its direction: the code
// may set the field from elsewhere (the media info's pre-check).
template <class Record, std::size_t Row>
void ReadRow(Reading<Record>& reading) {
  constexpr const protocol::FieldInfo& kInfo = codec::kRowInfo<Record, Row>;
  if constexpr (!kInfo.codec.empty()) {
    ReadOwn(reading, Own<Record, Row>{});
  } else if constexpr (codec::IsRead(kInfo)) {
    ReadRowAsRow<Record, Row>(reading);
  }
}

template <class Record, std::size_t... Row>
void ReadRows(Reading<Record>& reading, std::index_sequence<Row...>) {
  (ReadRow<Record, Row>(reading), ...);
}
template <class Record>
void ReadRows(Reading<Record>& reading) {
  ReadRows(reading, std::make_index_sequence<protocol::kFieldCount<Record>>());
}

template <class Record>
void ReadRecord(const DOMElement* element, Record& record) {
  const Children children(element);
  Reading<Record> reading{element, children, record};
  ReadRows(reading);
}

// The flags first, then the rows in their order. The two lists that call the project
// model come right after the header, so a call of it that throws leaves the message
// with the header, the flags and the entries read so far, and nothing else.
void ReadMessage(Reading<ACMessage>& reading) {
  ReadSourceFlags(reading);
  ReadRows(reading);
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

  Reading<ACMessage> reading{rootElement, root, message};
  ReadMessage(reading);
  return true;
}

}  // namespace AC::ACMessageDecoder
