// Comparing ACMessage records by value, through the host records they share, and
// the form a record takes after a trip through message XML. Used by the codec tests
// and the round-trip fuzzer.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "AC/ACMessage.h"
#include "kiln/UTFConversion.h"

namespace codec_test {

class Differences {
 public:
  // The first difference found, or the empty text when the records are equal.
  static std::string Between(const AC::ACMessage& a, const AC::ACMessage& b) {
    Differences d;
    d.Messages(a, b);
    return d.mFirst;
  }

 private:
  template <class T>
  void Same(const char* what, const T& a, const T& b) {
    if (mFirst.empty() && !(a == b)) mFirst = std::string(what) + ": " + Show(a) + " vs " + Show(b);
  }

  static std::string Show(const kiln::UTF16String& s) { return "\"" + kiln::utility::UTF16to8(s) + "\""; }
  static std::string Show(const std::string& s) { return "\"" + s + "\" (" + std::to_string(s.size()) + " bytes)"; }
  static std::string Show(const kiln::utility::Guid& g) { return g.IsNull() ? "null" : g.AsStdString(); }
  static std::string Show(kilnmedia::TickTime t) { return std::to_string(t.GetTicks()); }
  static std::string Show(bool v) { return v ? "true" : "false"; }
  template <class T>
  static std::string Show(const T& v) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      return std::to_string(static_cast<long long>(v));
    } else {
      return "(value)";
    }
  }

  template <class List, class Compare>
  void Lists(const char* what, const List& a, const List& b, Compare compare) {
    if (!mFirst.empty()) return;
    if (a.size() != b.size()) {
      mFirst = std::string(what) + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " entries";
      return;
    }
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && mFirst.empty(); ++i, ++j) compare(*i, *j);
  }

  // Null and the empty packet carry the same text.
  static std::string Packet(const DK::XMPPacket& packet) { return packet ? *packet : std::string(); }

  void MediaInfo(const DK::AssetMediaInfo& a, const DK::AssetMediaInfo& b) {
    Same("media info type", a.GetAssetMediaType(), b.GetAssetMediaType());
    Same("media info GUID", a.GetAssetMediaInfoGUID(), b.GetAssetMediaInfoGUID());
    Same("media path", a.GetMediaPath(), b.GetMediaPath());
    Same("alias name", a.GetAliasName(), b.GetAliasName());
    Same("XMP", Packet(a.GetXMPString()), Packet(b.GetXMPString()));
    Same("media file content", a.GetFileContent(), b.GetFileContent());
    Same("custom metadata", a.GetCustomMetadata(), b.GetCustomMetadata());
    Same("create time", a.GetCreateTime(), b.GetCreateTime());
    Same("last modify time", a.GetLastModifyTime(), b.GetLastModifyTime());
    Same("rate time base", a.GetRateTimeBase(), b.GetRateTimeBase());
    Same("rate NTSC", a.GetRateNtsc(), b.GetRateNtsc());
    Same("force load", a.GetForceLoadFromLocalDisk(), b.GetForceLoadFromLocalDisk());
    Same("need-save pre-check", a.GetNeedSavePreCheck(), b.GetNeedSavePreCheck());
  }

  // Iterative over the tree, so that deep trees compare without deep recursion.
  void Items(const DK::AssetItemList& a, const DK::AssetItemList& b) {
    std::vector<std::pair<const DK::AssetItemList*, const DK::AssetItemList*>> pending{{&a, &b}};
    while (!pending.empty() && mFirst.empty()) {
      const auto [left, right] = pending.back();
      pending.pop_back();
      Lists("asset items", *left, *right, [&](const auto& x, const auto& y) {
        if (!x || !y) {
          Same("asset item presence", static_cast<bool>(x), static_cast<bool>(y));
          return;
        }
        Same("item type", x->GetAssetMediaType(), y->GetAssetMediaType());
        Same("item path", x->GetMediaPath(), y->GetMediaPath());
        Same("item asset GUID", x->GetAssetGUID(), y->GetAssetGUID());
        Same("item parent GUID", x->GetParentGUID(), y->GetParentGUID());
        Same("item media info GUID", x->GetAssetMediaInfoGUID(), y->GetAssetMediaInfoGUID());
        Same("item name", x->GetAssetName(), y->GetAssetName());
        Same("item metadata", x->GetAssetMetadata(), y->GetAssetMetadata());
        Same("item in point", x->GetInPoint(), y->GetInPoint());
        Same("item duration", x->GetDuration(), y->GetDuration());
        Same("item clip item GUID", x->GetAssetClipItemGuid(), y->GetAssetClipItemGuid());
        Same("item marker GUID", x->GetAssetMarkerGuid(), y->GetAssetMarkerGuid());
        Same("item relative path", x->GetRelativePath(), y->GetRelativePath());
        pending.emplace_back(&x->GetSubAssetItemList(), &y->GetSubAssetItemList());
      });
    }
  }

  void Messages(const AC::ACMessage& a, const AC::ACMessage& b) {
    Same("browserID", a.browserID, b.browserID);
    Same("taskID", a.taskID, b.taskID);
    Same("msgID", a.msgID, b.msgID);
    Lists("media infos", a.assetMediaInfoList, b.assetMediaInfoList, [&](const auto& x, const auto& y) {
      if (x && y) {
        MediaInfo(*x, *y);
      } else {
        Same("media info presence", static_cast<bool>(x), static_cast<bool>(y));
      }
    });
    Items(a.assetItemList, b.assetItemList);
    Same("filePath", a.filePath, b.filePath);
    Same("taskItemID", a.taskItemID, b.taskItemID);
    Same("errorInfo", a.errorInfo, b.errorInfo);
    Same("fileContent", a.fileContent, b.fileContent);
    Same("mediaUseLocalFile", a.mediaUseLocalFile, b.mediaUseLocalFile);
    Same("roughCutUseLocalFile", a.roughCutUseLocalFile, b.roughCutUseLocalFile);
    Same("deleteOnDisk", a.deleteOnDisk, b.deleteOnDisk);
    Same("result", a.result, b.result);
    Lists("ingest items", a.ingestItemList, b.ingestItemList, [&](const auto& x, const auto& y) {
      Same("ingest path", x->path, y->path);
      Same("ingest alias", x->aliasName, y->aliasName);
    });
    Lists("file list", a.fileList, b.fileList, [&](const auto& x, const auto& y) { Same("file", x, y); });
    Same("percentage", a.percentage, b.percentage);
    Same("thumbnail asset", a.thumbnailRequest.assetID, b.thumbnailRequest.assetID);
    Same("thumbnail clip", a.thumbnailRequest.clipPath, b.thumbnailRequest.clipPath);
    Same("thumbnail path", a.thumbnailRequest.thumbPath, b.thumbnailRequest.thumbPath);
    Same("thumbnail start", a.thumbnailRequest.startTime, b.thumbnailRequest.startTime);
    Same("allowExit", a.allowExit, b.allowExit);
    Lists("task IDs", a.taskIDList, b.taskIDList, [&](const auto& x, const auto& y) { Same("task ID", x, y); });
    Lists("action results", a.actionResultList, b.actionResultList, [&](const auto& x, const auto& y) {
      Same("result asset", x->assetID, y->assetID);
      Same("result path", x->path, y->path);
      Same("result code", x->resultCode, y->resultCode);
      Same("result error", x->errorMessage, y->errorMessage);
      Same("result create time", x->createTime, y->createTime);
      Same("result modify time", x->lastModifyTime, y->lastModifyTime);
    });
    Lists("commands", a.commandList, b.commandList, [&](const auto& x, const auto& y) { Same("command", x, y); });
    Same("host", a.host, b.host);
    Lists("file infos", a.fileInfoList, b.fileInfoList, [&](const auto& x, const auto& y) {
      Same("file info asset", x->assetID, y->assetID);
      Same("file info path", x->path, y->path);
      Same("file info time", x->lastModifyTime, y->lastModifyTime);
    });
    Same("string set size", a.customMetadata.stringSet.size(), b.customMetadata.stringSet.size());
    Same("string set", a.customMetadata.stringSet == b.customMetadata.stringSet, true);
    const auto& ma = a.customMetadata.minimumMetadata;
    const auto& mb = b.customMetadata.minimumMetadata;
    Lists("namespaces", ma.namespaces, mb.namespaces, [&](const auto& x, const auto& y) {
      Same("namespace URI", x->uri, y->uri);
      Same("namespace prefix", x->prefix, y->prefix);
      Same("namespace property count", x->properties.size(), y->properties.size());
      Same("namespace properties", x->properties == y->properties, true);
    });
    Same("keyword count", ma.keywords.size(), mb.keywords.size());
    Same("keywords", ma.keywords == mb.keywords, true);
    Same("storeEmptyInfo", ma.storeEmptyInfo, mb.storeEmptyInfo);
    Same("event type", a.event.eventType, b.event.eventType);
    Same("event string", a.event.eventString, b.event.eventString);
    Same("event show", a.event.showMessage, b.event.showMessage);
    Same("unassociated count", a.unassociatedMetadataList.size(), b.unassociatedMetadataList.size());
    Same("unassociated value", a.unassociatedMetadataValue, b.unassociatedMetadataValue);
  }

  std::string mFirst;
};

// The record that decoding the encoder's document of message gives, into a fresh
// message: what the format carries, with the differences between writer and reader
// applied (tri-states, result codes, read-only and written-only fields, null and
// empty entries left out, the media info's force-load flag not kept). Builds new
// host records; message is not changed. No XMP sidecar is expected to exist.
inline AC::ACMessage AsCarriedByXML(const AC::ACMessage& message) {
  using kiln::UTF16String;
  AC::ACMessage out;
  out.browserID = message.browserID;
  out.taskID = message.taskID;
  out.msgID = message.msgID;
  auto tri = [](std::int32_t value) {
    return value == AC::kACMessage_True ? AC::kACMessage_True : AC::kACMessage_False;
  };
  auto type = [](DK::AssetMediaType t) { return t >= 1 && t <= 4 ? t : DK::kAssetMediaType_Unknown; };
  const bool mediaUseLocal = message.mediaUseLocalFile == AC::kACMessage_True;
  const bool roughCutUseLocal = message.roughCutUseLocalFile == AC::kACMessage_True;
  for (const auto& info : message.assetMediaInfoList) {
    if (!info) continue;
    const bool times = !info->GetCreateTime().empty() && !info->GetLastModifyTime().empty();
    const bool rate = !info->GetRateTimeBase().empty() && !info->GetRateNtsc().empty();
    const auto t = type(info->GetAssetMediaType());
    const bool preCheck = t == DK::kAssetMediaType_MasterClip ? mediaUseLocal
                          : t == DK::kAssetMediaType_RoughCut ? roughCutUseLocal
                                                              : false;
    out.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(
        t, info->GetAssetMediaInfoGUID(), info->GetMediaPath(),
        DK::XMPPacket(new std::string(info->GetXMPString() ? *info->GetXMPString() : std::string())),
        info->GetFileContent(), info->GetCustomMetadata(), times ? info->GetCreateTime() : UTF16String(),
        times ? info->GetLastModifyTime() : UTF16String(), rate ? info->GetRateTimeBase() : UTF16String(),
        rate ? info->GetRateNtsc() : UTF16String(), info->GetAliasName(), preCheck));
  }
  struct Copier {
    decltype(type)& typeOf;
    DK::AssetItemList Copy(const DK::AssetItemList& items, bool keepSubItems) {
      DK::AssetItemList copies;
      for (const auto& item : items) {
        if (!item) continue;
        boost::shared_ptr<DK::AssetItem> copy(new DK::AssetItem(
            typeOf(item->GetAssetMediaType()), item->GetMediaPath(), item->GetAssetGUID(), item->GetParentGUID(),
            item->GetAssetMediaInfoGUID(), item->GetAssetName(), item->GetAssetMetadata(), item->GetInPoint(),
            item->GetDuration(), item->GetAssetClipItemGuid(), item->GetAssetMarkerGuid(), item->GetRelativePath()));
        if (keepSubItems) copy->SetSubAssetItemList(Copy(item->GetSubAssetItemList(), true));
        copies.push_back(copy);
      }
      return copies;
    }
  } copier{type};
  out.assetItemList = copier.Copy(message.assetItemList, !roughCutUseLocal);
  out.filePath = message.filePath;
  out.taskItemID = message.taskItemID;
  out.errorInfo = message.errorInfo;
  out.fileContent = message.fileContent;
  out.mediaUseLocalFile = tri(message.mediaUseLocalFile);
  out.roughCutUseLocalFile = tri(message.roughCutUseLocalFile);
  out.deleteOnDisk = tri(message.deleteOnDisk);
  out.result = message.result;
  for (const auto& item : message.ingestItemList) {
    if (item) out.ingestItemList.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem(*item)));
  }
  for (const auto& file : message.fileList) {
    if (!file.empty()) out.fileList.push_back(file);
  }
  out.percentage = message.percentage;
  if (!message.thumbnailRequest.clipPath.empty() || message.thumbnailRequest.startTime != kilnmedia::kTime_Invalid) {
    out.thumbnailRequest = message.thumbnailRequest;
  }
  out.allowExit = tri(message.allowExit);
  for (const auto& id : message.taskIDList) {
    if (!id.IsNull()) out.taskIDList.push_back(id);
  }
  for (const auto& result : message.actionResultList) {
    if (!result) continue;
    boost::shared_ptr<DK::ActionResult> copy(new DK::ActionResult(*result));
    copy->resultCode = result->resultCode == 0 ? 0 : static_cast<std::int32_t>(0x80000000u);
    if (result->createTime.empty() || result->lastModifyTime.empty()) copy->createTime = copy->lastModifyTime = {};
    out.actionResultList.push_back(copy);
  }
  for (const auto& command : message.commandList) {
    if (!command.empty()) out.commandList.push_back(command);
  }
  const auto& minimum = message.customMetadata.minimumMetadata;
  for (const auto& space : minimum.namespaces) {
    if (space)
      out.customMetadata.minimumMetadata.namespaces.push_back(
          boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata(*space)));
  }
  for (const auto& keyword : minimum.keywords) {
    if (!keyword.empty()) out.customMetadata.minimumMetadata.keywords.insert(keyword);
  }
  out.customMetadata.minimumMetadata.storeEmptyInfo = !minimum.IsEmpty() && minimum.storeEmptyInfo;
  return out;
}

}  // namespace codec_test
