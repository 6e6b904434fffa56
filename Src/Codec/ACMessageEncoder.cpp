#include "AC/ACMessageEncoder.h"

#include "Codec/ACMessageDocument.h"

#include <stdexcept>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "Codec/MediaTypeText.h"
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
};

// --- Element patterns ---------------------------------------------------------

// An empty element carrying value in one attribute; nothing for an empty value.
void WriteAttributeElement(DOMElement* parent, const XMLCh* name, const XMLCh* attribute, const UTF16String& value) {
  if (value.empty()) return;
  AddChildElement(parent, name)->setAttribute(attribute, value.c_str());
}

void WritePathElement(DOMElement* parent, const XMLCh* name, const UTF16String& path) {
  WriteAttributeElement(parent, name, u"path", path);
}

// Left out when the GUID's text is empty (the null GUID's is).
void WriteIDElement(DOMElement* parent, const XMLCh* name, const kiln::utility::Guid& id) {
  WriteAttributeElement(parent, name, u"ID", id.AsString());
}

// For the GUIDs that are also skipped when null, whatever their text.
void WriteNonNullIDElement(DOMElement* parent, const XMLCh* name, const kiln::utility::Guid& id) {
  if (id != kiln::utility::Guid()) WriteIDElement(parent, name, id);
}

void WriteTextElement(DOMElement* parent, const XMLCh* name, const UTF16String& text) {
  if (!text.empty()) AddChildElement(parent, name, text.c_str());
}

// Metadata texts travel escaped once more than the document escapes them.
void WriteEscapedTextElement(DOMElement* parent, const XMLCh* name, const UTF16String& text) {
  if (text.empty()) return;
  UTF16String escaped;
  kiln::xml::utils::EncodeReservedCharacters(text, escaped);
  AddChildElement(parent, name, escaped.c_str());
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

void WriteFileTimes(const UTF16String& createTime, const UTF16String& lastModifyTime, DOMElement* parent) {
  if (createTime.empty() || lastModifyTime.empty()) return;
  DOMElement* times = AddChildElement(parent, u"libraryMetadata");
  AddChildElement(times, u"fileLastModificationTime", lastModifyTime.c_str());
  AddChildElement(times, u"fileCreationTime", createTime.c_str());
}

// The list element, then one entry per item through writeEntry; nothing at all for
// an empty list. The list element is written even when every entry is then skipped.
template <class List, class WriteEntry>
void WriteList(DOMElement* parent, const XMLCh* listName, const List& list, WriteEntry writeEntry) {
  if (list.empty()) return;
  DOMElement* listElement = AddChildElement(parent, listName);
  for (const auto& entry : list) writeEntry(listElement, entry);
}

// --- Steps --------------------------------------------------------------------

void WriteHeader(const ACMessageHeader& header, DOMElement* parent) {
  WriteAttributeElement(parent, u"browserID", u"ID", header.browserID);
  WriteIDElement(parent, u"msgID", header.msgID);
  WriteIDElement(parent, u"taskID", header.taskID);
}

void WriteAssetMediaInfo(const Context& context, DOMElement* list, boost::shared_ptr<DK::AssetMediaInfo> info) {
  if (!info) return;  // a null entry has nothing to write
  DOMElement* entry = AddChildElement(list, u"assetMediaInfo");
  WritePathElement(entry, u"filePath", info->GetMediaPath());
  WriteAttributeElement(entry, u"aliasName", u"name", info->GetAliasName());
  WriteFlagElement(context, entry, u"forceLoadFromLoalDisk", info->GetForceLoadFromLocalDisk());
  WriteIDElement(entry, u"assetID", info->GetAssetMediaInfoGUID());
  AddChildElement(entry, u"type", MediaTypeToText(info->GetAssetMediaType()));

  DOMElement* fileMetadata = AddChildElement(entry, u"fileMetadata");
  UTF16String packet = u"<![CDATA[";
  if (const DK::XMPPacket& xmp = info->GetXMPString()) packet += Relay::MakeString(*xmp);
  packet += u"]]>";
  AddChildElement(fileMetadata, u"xmp", packet.c_str());
  WriteEscapedTextElement(fileMetadata, u"customMetadata", info->GetCustomMetadata());

  WriteTextElement(entry, u"fileContent", info->GetFileContent());
  if (!info->GetRateTimeBase().empty() && !info->GetRateNtsc().empty()) {
    DOMElement* rate = AddChildElement(entry, u"rate");
    AddChildElement(rate, u"timebase", info->GetRateTimeBase().c_str());
    AddChildElement(rate, u"ntsc", info->GetRateNtsc().c_str());
  }
  WriteFileTimes(info->GetCreateTime(), info->GetLastModifyTime(), entry);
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
    WritePathElement(entry, u"filePath", item->GetMediaPath());
    WriteIDElement(entry, u"mediaInfoID", item->GetAssetMediaInfoGUID());
    WriteIDElement(entry, u"parentAssetID", item->GetParentGUID());
    WriteIDElement(entry, u"assetID", item->GetAssetGUID());
    WriteNonNullIDElement(entry, u"clipItemID", item->GetAssetClipItemGuid());
    WriteNonNullIDElement(entry, u"markerID", item->GetAssetMarkerGuid());
    WriteTimeElement(entry, u"startTime", item->GetInPoint());
    WriteTimeElement(entry, u"duration", item->GetDuration());
    if (item->GetInPoint() != kilnmedia::kTime_Invalid || item->GetDuration() != kilnmedia::kTime_Invalid) {
      AddChildElement(entry, u"frameRate", context.rateText.c_str());
    }
    WriteTextElement(entry, u"name", item->GetAssetName());
    AddChildElement(entry, u"type", MediaTypeToText(item->GetAssetMediaType()));
    WritePathElement(entry, u"relativePath", item->GetRelativePath());
    WriteEscapedTextElement(entry, u"assetMetadata", item->GetAssetMetadata());
    WriteAssetItemList(context, item->GetSubAssetItemList(), entry, level + 1);
    ++position;
  }
}

void WriteIngestItemList(const DK::IngestItemList& items, DOMElement* parent) {
  WriteList(parent, u"ingestItemList", items, [](DOMElement* list, boost::shared_ptr<DK::IngestItem> item) {
    if (!item) return;
    DOMElement* entry = AddChildElement(list, u"ingestItem");
    WritePathElement(entry, u"filePath", item->path);
    WriteTextElement(entry, u"aliasName", item->aliasName);
  });
}

void WriteFileList(const DK::StringList& files, DOMElement* parent) {
  WriteList(parent, u"fileList", files,
            [](DOMElement* list, const UTF16String& path) { WritePathElement(list, u"filePath", path); });
}

void WriteThumbnailRequest(const Context& context, const ThumbnailRequest& request, DOMElement* parent) {
  if (request.clipPath.empty() && request.startTime == kilnmedia::kTime_Invalid) return;
  DOMElement* element = AddChildElement(parent, u"thumbnailRequest");
  WriteTextElement(element, u"assetID", request.assetID.AsString());
  WriteTextElement(element, u"clipPath", request.clipPath);
  WriteTextElement(element, u"thumbPath", request.thumbPath);
  WriteTimeElement(element, u"startTime", request.startTime);
  if (request.startTime != kilnmedia::kTime_Invalid) AddChildElement(element, u"frameRate", context.rateText.c_str());
}

void WriteTaskIDList(const DK::GuidList& ids, DOMElement* parent) {
  WriteList(parent, u"taskIDList", ids,
            [](DOMElement* list, const kiln::utility::Guid& id) { WriteIDElement(list, u"taskID", id); });
}

void WriteActionResultList(const DK::ActionResultList& results, DOMElement* parent) {
  WriteList(parent, u"actionResultList", results, [](DOMElement* list, boost::shared_ptr<DK::ActionResult> result) {
    if (!result) return;
    DOMElement* entry = AddChildElement(list, u"actionResult");
    WriteIDElement(entry, u"assetID", result->assetID);
    WritePathElement(entry, u"filePath", result->path);
    WriteTextElement(entry, u"result", ResultCodeToText(result->resultCode));
    WriteTextElement(entry, u"errorMessage", result->errorMessage);
    WriteFileTimes(result->createTime, result->lastModifyTime, entry);
  });
}

void WriteCommandList(const DK::StringList& commands, DOMElement* parent) {
  WriteList(parent, u"commandList", commands, [](DOMElement* list, const UTF16String& command) {
    WriteAttributeElement(list, u"command", u"ID", command);
  });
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
    spaceElement->setAttribute(u"URI", space->uri.c_str());
    spaceElement->setAttribute(u"prefix", space->prefix.c_str());
    for (const auto& [name, value] : space->properties) AddChildElement(spaceElement, name.c_str(), value.c_str());
  }
  if (!minimum.keywords.empty()) {
    DOMElement* keywords = AddChildElement(minimumElement, u"keywords");
    for (const UTF16String& keyword : minimum.keywords) WriteTextElement(keywords, u"keyword", keyword);
  }
  AddChildElement(minimumElement, u"storeEmptyInfo",
                  (minimum.storeEmptyInfo ? context.trueText : context.falseText).c_str());
}

void WriteMessageScalars(const Context& context, const ACMessage& message, DOMElement* parent) {
  WritePathElement(parent, u"filePath", message.filePath);
  WriteNonNullIDElement(parent, u"taskItemID", message.taskItemID);
  WriteTextElement(parent, u"errorInfo", message.errorInfo);
  WriteTextElement(parent, u"fileContent", message.fileContent);
  // The three flags in the order the format fixes.
  static constexpr struct {
    const char16_t* name;
    std::int32_t ACMessage::*field;
  } kFlags[] = {
      {u"deleteOnDisk", &ACMessage::deleteOnDisk},
      {u"mediaUseLocalFile", &ACMessage::mediaUseLocalFile},
      {u"roughCutUseLocalFile", &ACMessage::roughCutUseLocalFile},
  };
  for (const auto& flag : kFlags) WriteFlagElement(context, parent, flag.name, message.*flag.field);
  WriteTextElement(parent, u"result", message.result);
  WriteIntElement(parent, u"percentage", message.percentage);
  WriteFlagElement(context, parent, u"allowExit", message.allowExit);
  WriteAttributeElement(parent, u"host", u"ID", message.host);
}

}  // namespace

DK::DOMDocumentPtr BuildDocument(const ACMessage& message, const kiln::UTF16String& rootName) {
  const Context context{u"f" + Int64ToText(kWriterFramesPerSecond), BoolToText(true), BoolToText(false)};
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  DOMElement* root = document->createElement(rootName.c_str());
  document->appendChild(root);

  WriteHeader(message, root);
  WriteAssetMediaInfoList(context, message.assetMediaInfoList, root);
  WriteAssetItemList(context, message.assetItemList, root, 1);
  WriteIngestItemList(message.ingestItemList, root);
  WriteFileList(message.fileList, root);
  WriteThumbnailRequest(context, message.thumbnailRequest, root);
  WriteTaskIDList(message.taskIDList, root);
  WriteActionResultList(message.actionResultList, root);
  WriteCommandList(message.commandList, root);
  WriteCustomMetadata(context, message.customMetadata, root);
  WriteMessageScalars(context, message, root);
  return document;
}

kiln::UTF16String EncoderACMessage(const ACMessage& message, const kiln::UTF16String& rootName) {
  return DK::XMLUtilities::ConvertDomToXMLString(BuildDocument(message, rootName).get());
}

}  // namespace AC::ACMessageEncoder
