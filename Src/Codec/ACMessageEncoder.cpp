#include "AC/ACMessageEncoder.h"

#include "Codec/ACMessageDocument.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "Codec/DescribedRows.h"
#include "Codec/MediaTypeText.h"
#include "Codec/XMLNames.h"
#include "Codec/XMLUtilities.h"
#include "Deck/XMLUtilities.h"
#include "Message/StatusCodes.h"
#include "Message/TextConversions.h"
#include "Relay/StringUtils.h"
#include "kiln/XMLEscaping.h"

namespace AC::ACMessageEncoder {
namespace {

using kiln::UTF16String;
using xercesc::DOMElement;

// One frame per tick: the counts written beside it are tick counts.
constexpr std::int64_t kWriterFramesPerSecond = 254016000000LL;

// What every step needs besides its part of the message.
struct Context {
  UTF16String rateText;
  UTF16String trueText;
  UTF16String falseText;
  Uncarriable uncarriable = Uncarriable::kRefuse;
  mutable UTF16String replaced;

  // A value of the record as it enters the DOM, which ends every text at its first
  // NUL: refused, as the writer refuses every character XML cannot carry, or with
  // each such code unit replaced by U+FFFD. Valid until the next call.
  const XMLCh* In(const UTF16String& value) const {
    if (uncarriable == Uncarriable::kReplace) {
      if (FindUncarriable(value) == UTF16String::npos) return value.c_str();
      replaced = ReplaceUncarriable(value);
      return replaced.c_str();
    }
    if (value.find(u'\0') != UTF16String::npos) {
      throw std::invalid_argument("XML serialisation: character U+0000 cannot be carried");
    }
    return value.c_str();
  }
};

// --- Element patterns ---------------------------------------------------------

// An empty element carrying value in one attribute; nothing for an empty value.
void WriteAttributeElement(const Context& context, DOMElement* parent, const XMLCh* name, const XMLCh* attribute,
                           const UTF16String& value) {
  if (value.empty()) return;
  AddChildElement(parent, name)->setAttribute(attribute, context.In(value));
}

void WritePathElement(const Context& context, DOMElement* parent, const XMLCh* name, const UTF16String& path) {
  WriteAttributeElement(context, parent, name, u"path", path);
}

// Left out when the GUID's text is empty (the null GUID's is).
void WriteIDElement(const Context& context, DOMElement* parent, const XMLCh* name, const kiln::utility::Guid& id) {
  WriteAttributeElement(context, parent, name, u"ID", id.AsString());
}

void WriteTextElement(const Context& context, DOMElement* parent, const XMLCh* name, const UTF16String& text) {
  if (!text.empty()) AddChildElement(parent, name, context.In(text));
}

// Metadata texts travel escaped once more than the document escapes them.
void WriteEscapedTextElement(const Context& context, DOMElement* parent, const XMLCh* name, const UTF16String& text) {
  if (text.empty()) return;
  UTF16String escaped;
  kiln::xml::utils::EncodeReservedCharacters(text, escaped);
  AddChildElement(parent, name, context.In(escaped));
}

void WriteFlagElement(const Context& context, DOMElement* parent, const XMLCh* name, std::int32_t value) {
  if (value == kACMessage_Undefine) return;
  AddChildElement(parent, name, (value == kACMessage_True ? context.trueText : context.falseText).c_str());
}

void WriteIntElement(DOMElement* parent, const XMLCh* name, std::int32_t value) {
  if (value == kACMessage_Undefine) return;
  AddChildElement(parent, name, IntToText(value).c_str());
}

void WriteTimeElement(DOMElement* parent, const XMLCh* name, kilnmedia::TickTime time) {
  if (time == kilnmedia::kTime_Invalid) return;
  AddChildElement(parent, name, Int64ToText(time.GetTicks()).c_str());
}

// --- A field from its row ----------------------------------------------------

// The field of the row, written as its form says.
template <class Record, std::size_t Row, class T>
void WriteAsRow(const Context& context, DOMElement* parent, const T& value) {
  using Names = codec::RowNames<Record, Row>;
  constexpr protocol::XmlForm kForm = Names::kInfo.form;
  if constexpr (kForm == protocol::XmlForm::kAttribute) {
    WriteAttributeElement(context, parent, Names::kElement, Names::kAttribute, value);
  } else if constexpr (kForm == protocol::XmlForm::kGuidAttribute) {
    // The null GUID's text is empty, so a null GUID is left out.
    WriteAttributeElement(context, parent, Names::kElement, Names::kAttribute, value.AsString());
  } else if constexpr (kForm == protocol::XmlForm::kGuidText) {
    WriteTextElement(context, parent, Names::kElement, value.AsString());
  } else if constexpr (kForm == protocol::XmlForm::kText) {
    WriteTextElement(context, parent, Names::kElement, value);
  } else if constexpr (kForm == protocol::XmlForm::kTicks) {
    WriteTimeElement(parent, Names::kElement, value);
    if (value != kilnmedia::kTime_Invalid) AddChildElement(parent, u"frameRate", context.rateText.c_str());
  } else if constexpr (kForm == protocol::XmlForm::kTriState) {
    WriteFlagElement(context, parent, Names::kElement, value);
  } else if constexpr (kForm == protocol::XmlForm::kDecimal) {
    WriteIntElement(parent, Names::kElement, value);
  } else if constexpr (kForm == protocol::XmlForm::kFlag) {
    AddChildElement(parent, Names::kElement, (value ? context.trueText : context.falseText).c_str());
  } else if constexpr (kForm == protocol::XmlForm::kMediaType) {
    // Always written: an unknown type has its text too.
    AddChildElement(parent, Names::kElement, MediaTypeToText(static_cast<DK::AssetMediaType>(value)));
  } else if constexpr (kForm == protocol::XmlForm::kStatusCode) {
    WriteTextElement(context, parent, Names::kElement, ResultCodeToText(value));
  } else if constexpr (kForm == protocol::XmlForm::kEscapedText) {
    WriteEscapedTextElement(context, parent, Names::kElement, value);
  } else {
    static_assert(Row != Row, "a form that its row alone does not write: the row names code of its own");
  }
}

// The field of the row as its row says, for a row whose code of its own is the decoder's.
template <class Record, std::size_t Row>
void WriteRowAsRow(const Context& context, const Record& record, DOMElement* element) {
  WriteAsRow<Record, Row>(context, element, record.*std::get<Row>(protocol::Fields<Record>::kRows).member);
}

// Every field of the record that is written, in its write order, each from its row or
// by its code of its own (WriteOwn below, tagged with the row).
template <class Record>
void WriteRecord(const Context& context, const Record& record, DOMElement* element);

using codec::Item;
using codec::ItemRow;
using codec::MediaInfo;
using codec::MediaInfoRow;
using codec::MessageRow;
using codec::MinimumRow;
using codec::Own;
using codec::ResultRow;

// --- Code of a field's own ------------------------------------------------------

// Both file times or neither, in one element, the later one first.
void WriteFileTimes(const Context& context, const UTF16String& createTime, const UTF16String& lastModifyTime,
                    DOMElement* parent) {
  if (createTime.empty() || lastModifyTime.empty()) return;
  DOMElement* times = AddChildElement(parent, u"libraryMetadata");
  AddChildElement(times, u"fileLastModificationTime", context.In(lastModifyTime));
  AddChildElement(times, u"fileCreationTime", context.In(createTime));
}

// The media info.
void WriteOwn(const Context& context, const MediaInfo& info, DOMElement* entry,
              Own<MediaInfo, MediaInfoRow("GetForceLoadFromLocalDisk")>) {
  // Its code of its own is the decoder's.
  WriteRowAsRow<MediaInfo, MediaInfoRow("GetForceLoadFromLocalDisk")>(context, info, entry);
}
// WriteFileMetadata: the packet and the custom metadata. The packet's element is
// written even for no packet.
void WriteOwn(const Context& context, const MediaInfo& info, DOMElement* entry,
              Own<MediaInfo, MediaInfoRow("GetXMPString")>) {
  DOMElement* fileMetadata = AddChildElement(entry, u"fileMetadata");
  UTF16String packet = u"<![CDATA[";
  if (info.xmp) packet += Relay::MakeString(*info.xmp);
  packet += u"]]>";
  AddChildElement(fileMetadata, u"xmp", context.In(packet));
  WriteEscapedTextElement(context, fileMetadata, u"customMetadata", info.customMetadata);
}
void WriteOwn(const Context&, const MediaInfo&, DOMElement*, Own<MediaInfo, MediaInfoRow("GetCustomMetadata")>) {
  // Written with the packet.
}
// WriteMediaRate: both parts of the rate or neither.
void WriteOwn(const Context& context, const MediaInfo& info, DOMElement* entry,
              Own<MediaInfo, MediaInfoRow("GetRateTimeBase")>) {
  if (info.rateTimeBase.empty() || info.rateNtsc.empty()) return;
  DOMElement* rate = AddChildElement(entry, u"rate");
  AddChildElement(rate, u"timebase", context.In(info.rateTimeBase));
  AddChildElement(rate, u"ntsc", context.In(info.rateNtsc));
}
void WriteOwn(const Context&, const MediaInfo&, DOMElement*, Own<MediaInfo, MediaInfoRow("GetRateNtsc")>) {
  // Written with the time base.
}
void WriteOwn(const Context& context, const MediaInfo& info, DOMElement* entry,
              Own<MediaInfo, MediaInfoRow("GetCreateTime")>) {
  WriteFileTimes(context, info.createTime, info.lastModifyTime, entry);
}
void WriteOwn(const Context&, const MediaInfo&, DOMElement*, Own<MediaInfo, MediaInfoRow("GetLastModifyTime")>) {
  // Written with the creation time.
}

// The asset item. WriteTimes: each time that is set, then one frame rate for both.
void WriteOwn(const Context& context, const Item& item, DOMElement* entry, Own<Item, ItemRow("GetInPoint")>) {
  WriteTimeElement(entry, u"startTime", item.inPoint);
  WriteTimeElement(entry, u"duration", item.duration);
  if (item.inPoint != kilnmedia::kTime_Invalid || item.duration != kilnmedia::kTime_Invalid) {
    AddChildElement(entry, u"frameRate", context.rateText.c_str());
  }
}
void WriteOwn(const Context&, const Item&, DOMElement*, Own<Item, ItemRow("GetDuration")>) {
  // Written with the start time.
}
void WriteOwn(const Context&, const Item&, DOMElement*, Own<Item, ItemRow("GetSubAssetItemList")>) {
  // Written last, a level deeper, by WriteAssetItemList, which counts the levels.
}

// The action result.
void WriteOwn(const Context& context, const DK::ActionResult& result, DOMElement* entry,
              Own<DK::ActionResult, ResultRow("createTime")>) {
  WriteFileTimes(context, result.createTime, result.lastModifyTime, entry);
}
void WriteOwn(const Context&, const DK::ActionResult&, DOMElement*,
              Own<DK::ActionResult, ResultRow("lastModifyTime")>) {
  // Written with the creation time.
}

// The custom metadata: only the minimum metadata has an XML form.
void WriteOwn(const Context& context, const CustomMetadataInfo& metadata, DOMElement* element,
              Own<CustomMetadataInfo, codec::RowOf<CustomMetadataInfo>("minimumMetadata")>) {
  // Left out when empty: the string set alone leaves the custom metadata's element empty.
  if (!metadata.minimumMetadata.IsEmpty()) {
    WriteRecord(context, metadata.minimumMetadata, AddChildElement(element, u"minimumMetadata"));
  }
}

// A property named with its namespace's prefix ("dc:title" under prefix "dc") reads
// under that name in a parser with namespaces only where the prefix is declared:
// the namespace's element declares it, once one of its properties uses it. A
// parser without namespaces, the host's, takes the declaration for an attribute
// it does not read, so the record reads back as it did without one.
void WritePrefixDeclaration(const DK::NamespaceMetadata& space, DOMElement* spaceElement) {
  for (const auto& property : space.properties) {
    if (ReadPropertyName(property.first, space.prefix, space.uri) == PropertyNameReading::kOwnPrefix) {
      // Both are names and a URI without a character to refuse or replace.
      spaceElement->setAttribute((u"xmlns:" + space.prefix).c_str(), space.uri.c_str());
      return;
    }
  }
}

// WriteNamespaces.
void WriteOwn(const Context& context, const MinimumMetadataInfo& minimum, DOMElement* minimumElement,
              Own<MinimumMetadataInfo, MinimumRow("namespaces")>) {
  for (const boost::shared_ptr<DK::NamespaceMetadata>& listed : minimum.namespaces) {
    const boost::shared_ptr<DK::NamespaceMetadata> space = listed;
    if (!space) continue;
    DOMElement* spaceElement = AddChildElement(minimumElement, u"namespace");
    spaceElement->setAttribute(u"URI", context.In(space->uri));
    spaceElement->setAttribute(u"prefix", context.In(space->prefix));
    WritePrefixDeclaration(*space, spaceElement);
    for (const auto& [name, value] : space->properties) {
      // A name is no value to mark: one the DOM would cut short is refused.
      if (name.find(u'\0') != UTF16String::npos) {
        throw std::invalid_argument("XML serialisation: character U+0000 cannot be carried");
      }
      AddChildElement(spaceElement, name.c_str(), context.In(value));
    }
  }
}
// WriteKeywords.
void WriteOwn(const Context& context, const MinimumMetadataInfo& minimum, DOMElement* minimumElement,
              Own<MinimumMetadataInfo, MinimumRow("keywords")>) {
  if (minimum.keywords.empty()) return;
  DOMElement* keywords = AddChildElement(minimumElement, u"keywords");
  for (const UTF16String& keyword : minimum.keywords) WriteTextElement(context, keywords, u"keyword", keyword);
}

// The list element, then one entry per item through writeEntry; nothing at all for
// an empty list. The list element is written even when every entry is then skipped.
template <class List, class WriteEntry>
void WriteList(DOMElement* parent, const XMLCh* listName, const List& list, WriteEntry writeEntry) {
  if (list.empty()) return;
  DOMElement* listElement = AddChildElement(parent, listName);
  for (const auto& entry : list) writeEntry(listElement, entry);
}

// An entry of a list of records: nothing for a null entry.
template <class Record>
void WriteRecordEntry(const Context& context, DOMElement* list, const XMLCh* name,
                      const boost::shared_ptr<Record>& entry) {
  if (entry) WriteRecord(context, *entry, AddChildElement(list, name));
}

// level: 1 for the message's own list, one more for each list of sub-items.
void WriteAssetItemList(const Context& context, const DK::AssetItemList& items, DOMElement* parent, int level) {
  if (items.empty()) return;
  if (level > kMaxAssetItemNesting) {
    throw std::length_error("ACMessageEncoder: asset items nested deeper than " + std::to_string(kMaxAssetItemNesting) +
                            " levels");
  }
  DOMElement* list = AddChildElement(parent, u"assetItemList");
  int position = 1;
  for (const boost::shared_ptr<DK::AssetItem>& listed : items) {
    const boost::shared_ptr<DK::AssetItem> item = listed;
    if (!item) continue;  // a null entry has nothing to write and takes no position
    DOMElement* entry = AddChildElement(list, u"assetItem");
    entry->setAttribute(u"order", IntToText(position).c_str());
    const Item values = Item::Of(*item);
    WriteRecord(context, values, entry);
    WriteAssetItemList(context, values.subItems, entry, level + 1);
    ++position;
  }
}

// --- The message's fields of their own ------------------------------------------

void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("assetMediaInfoList")>) {
  WriteList(root, u"assetMediaInfoList", message.assetMediaInfoList,
            [&](DOMElement* list, const boost::shared_ptr<DK::AssetMediaInfo>& info) {
              if (info) WriteRecord(context, MediaInfo::Of(*info), AddChildElement(list, u"assetMediaInfo"));
            });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("assetItemList")>) {
  WriteAssetItemList(context, message.assetItemList, root, 1);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("ingestItemList")>) {
  WriteList(root, u"ingestItemList", message.ingestItemList,
            [&](DOMElement* list, const auto& item) { WriteRecordEntry(context, list, u"ingestItem", item); });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("fileList")>) {
  WriteList(root, u"fileList", message.fileList,
            [&](DOMElement* list, const UTF16String& path) { WritePathElement(context, list, u"filePath", path); });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("thumbnailRequest")>) {
  const ThumbnailRequest& request = message.thumbnailRequest;
  if (request.clipPath.empty() && request.startTime == kilnmedia::kTime_Invalid) return;
  WriteRecord(context, request, AddChildElement(root, u"thumbnailRequest"));
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("taskIDList")>) {
  WriteList(root, u"taskIDList", message.taskIDList,
            [&](DOMElement* list, const kiln::utility::Guid& id) { WriteIDElement(context, list, u"taskID", id); });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("actionResultList")>) {
  WriteList(root, u"actionResultList", message.actionResultList,
            [&](DOMElement* list, const auto& result) { WriteRecordEntry(context, list, u"actionResult", result); });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("commandList")>) {
  WriteList(root, u"commandList", message.commandList, [&](DOMElement* list, const UTF16String& command) {
    WriteAttributeElement(context, list, u"command", u"ID", command);
  });
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("customMetadata")>) {
  if (message.customMetadata.IsEmpty()) return;
  WriteRecord(context, message.customMetadata, AddChildElement(root, u"customMetadata"));
}
// Their code of their own is the decoder's: they are written as their rows say.
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("filePath")>) {
  WriteRowAsRow<ACMessage, MessageRow("filePath")>(context, message, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("mediaUseLocalFile")>) {
  WriteRowAsRow<ACMessage, MessageRow("mediaUseLocalFile")>(context, message, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<ACMessage, MessageRow("roughCutUseLocalFile")>) {
  WriteRowAsRow<ACMessage, MessageRow("roughCutUseLocalFile")>(context, message, root);
}

// --- A record, in its write order ------------------------------------------------

template <class Record, std::size_t Row>
void WriteRow(const Context& context, const Record& record, DOMElement* element) {
  if constexpr (codec::kRowInfo<Record, Row>.codec.empty()) {
    WriteRowAsRow<Record, Row>(context, record, element);
  } else {
    WriteOwn(context, record, element, Own<Record, Row>{});
  }
}

template <class Record, std::size_t... Place>
void WriteRows(const Context& context, const Record& record, DOMElement* element, std::index_sequence<Place...>) {
  (WriteRow<Record, codec::kWriteOrder<Record>[Place]>(context, record, element), ...);
}

template <class Record>
void WriteRecord(const Context& context, const Record& record, DOMElement* element) {
  WriteRows(context, record, element, std::make_index_sequence<codec::kWriteOrder<Record>.size()>());
}

}  // namespace

DK::DOMDocumentPtr BuildDocument(const ACMessage& message, const kiln::UTF16String& rootName, Uncarriable uncarriable) {
  const Context context{
      u"f" + Int64ToText(kWriterFramesPerSecond), BoolToText(true), BoolToText(false), uncarriable, {}};
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  DOMElement* root = document->createElement(rootName.c_str());
  document->appendChild(root);

  WriteRecord(context, message, root);
  return document;
}

kiln::UTF16String EncoderACMessage(const ACMessage& message, const kiln::UTF16String& rootName) {
  return DK::XMLUtilities::ConvertDomToXMLString(BuildDocument(message, rootName).get());
}

}  // namespace AC::ACMessageEncoder
