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

// For the GUIDs that are also skipped when null, whatever their text.
void WriteNonNullIDElement(const Context& context, DOMElement* parent, const XMLCh* name,
                           const kiln::utility::Guid& id) {
  if (id != kiln::utility::Guid()) WriteIDElement(context, parent, name, id);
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

void WriteFileTimes(const Context& context, const UTF16String& createTime, const UTF16String& lastModifyTime,
                    DOMElement* parent) {
  if (createTime.empty() || lastModifyTime.empty()) return;
  DOMElement* times = AddChildElement(parent, u"libraryMetadata");
  AddChildElement(times, u"fileLastModificationTime", context.In(lastModifyTime));
  AddChildElement(times, u"fileCreationTime", context.In(createTime));
}

// The list element, then one entry per item through writeEntry; nothing at all for
// an empty list. The list element is written even when every entry is then skipped.
template <class List, class WriteEntry>
void WriteList(DOMElement* parent, const XMLCh* listName, const List& list, WriteEntry writeEntry) {
  if (list.empty()) return;
  DOMElement* listElement = AddChildElement(parent, listName);
  for (const auto& entry : list) writeEntry(listElement, entry);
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
  } else {
    static_assert(Row != Row, "a form that its row alone does not write: the row names code of its own");
  }
}

// A field of a record whose rows name no code of their own.
template <class Record, std::size_t Row>
void WriteField(const Context& context, const Record& record, DOMElement* parent) {
  constexpr const protocol::FieldInfo& kInfo = codec::kRowInfo<Record, Row>;
  static_assert(kInfo.codec.empty(), "a field with code of its own is written by that code");
  if constexpr (codec::IsWritten(kInfo)) {
    WriteAsRow<Record, Row>(context, parent, record.*std::get<Row>(protocol::Fields<Record>::kRows).member);
  }
}

// Every field of such a record, in the rows' order.
template <class Record, std::size_t... Row>
void WriteFields(const Context& context, const Record& record, DOMElement* parent, std::index_sequence<Row...>) {
  (WriteField<Record, Row>(context, record, parent), ...);
}
template <class Record>
void WriteFields(const Context& context, const Record& record, DOMElement* parent) {
  WriteFields(context, record, parent, std::make_index_sequence<protocol::kFieldCount<Record>>());
}

// --- Steps --------------------------------------------------------------------

void WriteAssetMediaInfo(const Context& context, DOMElement* list, boost::shared_ptr<DK::AssetMediaInfo> info) {
  if (!info) return;  // a null entry has nothing to write
  DOMElement* entry = AddChildElement(list, u"assetMediaInfo");
  WritePathElement(context, entry, u"filePath", info->GetMediaPath());
  WriteAttributeElement(context, entry, u"aliasName", u"name", info->GetAliasName());
  WriteFlagElement(context, entry, u"forceLoadFromLoalDisk", info->GetForceLoadFromLocalDisk());
  WriteIDElement(context, entry, u"assetID", info->GetAssetMediaInfoGUID());
  AddChildElement(entry, u"type", MediaTypeToText(info->GetAssetMediaType()));

  DOMElement* fileMetadata = AddChildElement(entry, u"fileMetadata");
  UTF16String packet = u"<![CDATA[";
  if (const DK::XMPPacket& xmp = info->GetXMPString()) packet += Relay::MakeString(*xmp);
  packet += u"]]>";
  AddChildElement(fileMetadata, u"xmp", context.In(packet));
  WriteEscapedTextElement(context, fileMetadata, u"customMetadata", info->GetCustomMetadata());

  WriteTextElement(context, entry, u"fileContent", info->GetFileContent());
  if (!info->GetRateTimeBase().empty() && !info->GetRateNtsc().empty()) {
    DOMElement* rate = AddChildElement(entry, u"rate");
    AddChildElement(rate, u"timebase", context.In(info->GetRateTimeBase()));
    AddChildElement(rate, u"ntsc", context.In(info->GetRateNtsc()));
  }
  WriteFileTimes(context, info->GetCreateTime(), info->GetLastModifyTime(), entry);
}

void WriteAssetMediaInfoList(const Context& context, const DK::AssetMediaInfoList& infos, DOMElement* parent) {
  WriteList(parent, u"assetMediaInfoList", infos,
            [&](DOMElement* list, const auto& info) { WriteAssetMediaInfo(context, list, info); });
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
    WritePathElement(context, entry, u"filePath", item->GetMediaPath());
    WriteIDElement(context, entry, u"mediaInfoID", item->GetAssetMediaInfoGUID());
    WriteIDElement(context, entry, u"parentAssetID", item->GetParentGUID());
    WriteIDElement(context, entry, u"assetID", item->GetAssetGUID());
    WriteNonNullIDElement(context, entry, u"clipItemID", item->GetAssetClipItemGuid());
    WriteNonNullIDElement(context, entry, u"markerID", item->GetAssetMarkerGuid());
    WriteTimeElement(entry, u"startTime", item->GetInPoint());
    WriteTimeElement(entry, u"duration", item->GetDuration());
    if (item->GetInPoint() != kilnmedia::kTime_Invalid || item->GetDuration() != kilnmedia::kTime_Invalid) {
      AddChildElement(entry, u"frameRate", context.rateText.c_str());
    }
    WriteTextElement(context, entry, u"name", item->GetAssetName());
    AddChildElement(entry, u"type", MediaTypeToText(item->GetAssetMediaType()));
    WritePathElement(context, entry, u"relativePath", item->GetRelativePath());
    WriteEscapedTextElement(context, entry, u"assetMetadata", item->GetAssetMetadata());
    WriteAssetItemList(context, item->GetSubAssetItemList(), entry, level + 1);
    ++position;
  }
}

void WriteIngestItemList(const Context& context, const DK::IngestItemList& items, DOMElement* parent) {
  WriteList(parent, u"ingestItemList", items, [&](DOMElement* list, boost::shared_ptr<DK::IngestItem> item) {
    if (!item) return;
    WriteFields(context, *item, AddChildElement(list, u"ingestItem"));
  });
}

void WriteFileList(const Context& context, const DK::StringList& files, DOMElement* parent) {
  WriteList(parent, u"fileList", files,
            [&](DOMElement* list, const UTF16String& path) { WritePathElement(context, list, u"filePath", path); });
}

void WriteThumbnailRequest(const Context& context, const ThumbnailRequest& request, DOMElement* parent) {
  if (request.clipPath.empty() && request.startTime == kilnmedia::kTime_Invalid) return;
  WriteFields(context, request, AddChildElement(parent, u"thumbnailRequest"));
}

void WriteTaskIDList(const Context& context, const DK::GuidList& ids, DOMElement* parent) {
  WriteList(parent, u"taskIDList", ids,
            [&](DOMElement* list, const kiln::utility::Guid& id) { WriteIDElement(context, list, u"taskID", id); });
}

void WriteActionResultList(const Context& context, const DK::ActionResultList& results, DOMElement* parent) {
  WriteList(parent, u"actionResultList", results, [&](DOMElement* list, boost::shared_ptr<DK::ActionResult> result) {
    if (!result) return;
    DOMElement* entry = AddChildElement(list, u"actionResult");
    WriteIDElement(context, entry, u"assetID", result->assetID);
    WritePathElement(context, entry, u"filePath", result->path);
    WriteTextElement(context, entry, u"result", ResultCodeToText(result->resultCode));
    WriteTextElement(context, entry, u"errorMessage", result->errorMessage);
    WriteFileTimes(context, result->createTime, result->lastModifyTime, entry);
  });
}

void WriteCommandList(const Context& context, const DK::StringList& commands, DOMElement* parent) {
  WriteList(parent, u"commandList", commands, [&](DOMElement* list, const UTF16String& command) {
    WriteAttributeElement(context, list, u"command", u"ID", command);
  });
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

void WriteCustomMetadata(const Context& context, const CustomMetadataInfo& metadata, DOMElement* parent) {
  if (metadata.IsEmpty()) return;
  DOMElement* element = AddChildElement(parent, u"customMetadata");
  const MinimumMetadataInfo& minimum = metadata.minimumMetadata;
  if (minimum.IsEmpty()) return;  // only the string set, which has no XML form
  DOMElement* minimumElement = AddChildElement(element, u"minimumMetadata");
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
  if (!minimum.keywords.empty()) {
    DOMElement* keywords = AddChildElement(minimumElement, u"keywords");
    for (const UTF16String& keyword : minimum.keywords) WriteTextElement(context, keywords, u"keyword", keyword);
  }
  AddChildElement(minimumElement, u"storeEmptyInfo",
                  (minimum.storeEmptyInfo ? context.trueText : context.falseText).c_str());
}

// --- The message, in its write order ----------------------------------------

constexpr std::size_t MessageRow(std::string_view member) { return codec::RowOf<ACMessage>(member); }
template <std::size_t Row>
using Own = codec::OwnCode<ACMessage, Row>;

template <std::size_t Row>
void WriteMessageAsRow(const Context& context, const ACMessage& message, DOMElement* root) {
  WriteAsRow<ACMessage, Row>(context, root, message.*std::get<Row>(protocol::Fields<ACMessage>::kRows).member);
}

// The code of the fields whose rows name code of their own.
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<MessageRow("assetMediaInfoList")>) {
  WriteAssetMediaInfoList(context, message.assetMediaInfoList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("assetItemList")>) {
  WriteAssetItemList(context, message.assetItemList, root, 1);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("ingestItemList")>) {
  WriteIngestItemList(context, message.ingestItemList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("fileList")>) {
  WriteFileList(context, message.fileList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("thumbnailRequest")>) {
  WriteThumbnailRequest(context, message.thumbnailRequest, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("taskIDList")>) {
  WriteTaskIDList(context, message.taskIDList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("actionResultList")>) {
  WriteActionResultList(context, message.actionResultList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("commandList")>) {
  WriteCommandList(context, message.commandList, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("customMetadata")>) {
  WriteCustomMetadata(context, message.customMetadata, root);
}
// Their code of their own is the decoder's: they are written as their rows say.
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root, Own<MessageRow("filePath")>) {
  WriteMessageAsRow<MessageRow("filePath")>(context, message, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<MessageRow("mediaUseLocalFile")>) {
  WriteMessageAsRow<MessageRow("mediaUseLocalFile")>(context, message, root);
}
void WriteOwn(const Context& context, const ACMessage& message, DOMElement* root,
              Own<MessageRow("roughCutUseLocalFile")>) {
  WriteMessageAsRow<MessageRow("roughCutUseLocalFile")>(context, message, root);
}

template <std::size_t Row>
void WriteMessageRow(const Context& context, const ACMessage& message, DOMElement* root) {
  if constexpr (codec::kRowInfo<ACMessage, Row>.codec.empty()) {
    WriteMessageAsRow<Row>(context, message, root);
  } else {
    WriteOwn(context, message, root, Own<Row>{});
  }
}

constexpr auto kMessageWriteOrder = codec::WriteOrderRows<ACMessage>();

template <std::size_t... Place>
void WriteMessage(const Context& context, const ACMessage& message, DOMElement* root, std::index_sequence<Place...>) {
  (WriteMessageRow<kMessageWriteOrder[Place]>(context, message, root), ...);
}

}  // namespace

DK::DOMDocumentPtr BuildDocument(const ACMessage& message, const kiln::UTF16String& rootName, Uncarriable uncarriable) {
  const Context context{
      u"f" + Int64ToText(kWriterFramesPerSecond), BoolToText(true), BoolToText(false), uncarriable, {}};
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  DOMElement* root = document->createElement(rootName.c_str());
  document->appendChild(root);

  WriteMessage(context, message, root, std::make_index_sequence<kMessageWriteOrder.size()>());
  return document;
}

kiln::UTF16String EncoderACMessage(const ACMessage& message, const kiln::UTF16String& rootName) {
  return DK::XMLUtilities::ConvertDomToXMLString(BuildDocument(message, rootName).get());
}

}  // namespace AC::ACMessageEncoder
