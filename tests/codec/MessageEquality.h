// Comparing ACMessage records by value, through the host records they share, and
// the form a record takes after a trip through message XML. Used by the codec tests
// and the round-trip fuzzer.
#pragma once

#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "AC/ACMessage.h"
#include "Protocol/Records.h"
#include "kiln/UTFConversion.h"

namespace codec_test {

// Compares field by field as the protocol's description lists them (Protocol/Records.h),
// so that a field added there is compared here too.
class Differences {
 public:
  // The first difference found, named by its path in the JSON form, or the empty
  // text when the records are equal.
  static std::string Between(const AC::ACMessage& a, const AC::ACMessage& b) {
    // A fresh Differences per call means mFirst starts empty. Fields starts from the empty path,
    // so top-level fields are reported by their bare JSON names and nested ones as "outer.inner".
    Differences d;
    d.Fields("", a, b);
    return d.mFirst;
  }

 private:
  // Same keeps only the first mismatch. Once mFirst is set, every later comparison is skipped, so
  // the report names the earliest differing field in the description's order. It uses !(a == b),
  // so T needs only operator==.
  template <class T>
  void Same(const std::string& what, const T& a, const T& b) {
    if (mFirst.empty() && !(a == b)) mFirst = what + ": " + Show(a) + " vs " + Show(b);
  }

  static std::string Show(const kiln::UTF16String& s) { return "\"" + kiln::utility::UTF16to8(s) + "\""; }
  // The byte count lets two strings that print alike, such as ones differing in trailing or
  // invisible bytes, still be told apart in the report.
  static std::string Show(const std::string& s) { return "\"" + s + "\" (" + std::to_string(s.size()) + " bytes)"; }
  static std::string Show(const kiln::utility::Guid& g) { return g.IsNull() ? "null" : g.AsStdString(); }
  static std::string Show(kilnmedia::TickTime t) { return std::to_string(t.GetTicks()); }
  static std::string Show(bool v) { return v ? "true" : "false"; }
  template <class T>
  static std::string Show(const T& v) {
    // Arithmetic and enum values are widened to long long for printing. Any other type without its
    // own overload prints "(value)", and then only the path identifies the field.
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      return std::to_string(static_cast<long long>(v));
    } else {
      return "(value)";
    }
  }

  template <class Record>
  void Fields(const std::string& path, const Record& a, const Record& b) {
    // ForEachField passes each field's description and a pointer to member. The mFirst check stops
    // the walk from descending further once a difference is known. For example, path
    // "thumbnailRequest." plus json "clipPath" gives "thumbnailRequest.clipPath".
    AC::protocol::ForEachField<Record>([&](const AC::protocol::FieldInfo& info, auto member) {
      if (mFirst.empty()) Value(path + std::string(info.json), a.*member, b.*member);
    });
  }

  template <class T>
  void Value(const std::string& what, const T& a, const T& b) {
    // Described records are walked field by field with the path extended by a dot. Everything else
    // is compared as a whole value.
    if constexpr (AC::protocol::kIsDescribed<T>) {
      Fields(what + ".", a, b);
    } else {
      Same(what, a, b);
    }
  }
  // Null and the empty packet carry the same text.
  void Value(const std::string& what, const DK::XMPPacket& a, const DK::XMPPacket& b) {
    // Only non-null packets are dereferenced, so a null packet and a packet holding "" compare
    // equal. AsCarriedByXML always builds a packet, so this matters.
    Same(what, a ? *a : std::string(), b ? *b : std::string());
  }
  template <class T>
  void Value(const std::string& what, const std::list<T>& a, const std::list<T>& b) {
    // Lists of different lengths are reported by their counts and their elements are not compared.
    // For example, 3 against 2 gives "fileList entries: 3 vs 2".
    if (a.size() != b.size()) {
      Same(what + " entries", a.size(), b.size());
      return;
    }
    std::size_t i = 0;
    // Both iterators advance in lockstep; the sizes are already known to be equal. The loop ends
    // at the first recorded difference, and each element's path gets its index, as in
    // "assetItemList[1].".
    for (auto x = a.begin(), y = b.begin(); x != a.end() && mFirst.empty(); ++x, ++y, ++i) {
      Value(what + "[" + std::to_string(i) + "]", *x, *y);
    }
  }
  template <class T>
  void Value(const std::string& what, const boost::shared_ptr<T>& a, const boost::shared_ptr<T>& b) {
    // If either pointer is null, only presence is compared, so two nulls are equal. Null against
    // non-null reports "presence: false vs true".
    if (!a || !b) {
      Same(what + " presence", static_cast<bool>(a), static_cast<bool>(b));
    } else if constexpr (std::is_same_v<T, DK::AssetMediaInfo>) {
      // Media infos and asset items are compared through the described records that
      // AssetMediaInfoValues::Of and AssetItemValues::Of give, not through the host types
      // themselves.
      Fields(what + ".", AC::protocol::AssetMediaInfoValues::Of(*a), AC::protocol::AssetMediaInfoValues::Of(*b));
    } else if constexpr (std::is_same_v<T, DK::AssetItem>) {
      Fields(what + ".", AC::protocol::AssetItemValues::Of(*a), AC::protocol::AssetItemValues::Of(*b));
    } else {
      // Other pointees are compared by content, so two distinct objects with equal values match.
      Value(what, *a, *b);
    }
  }

  // Empty while no difference has been found. Every comparison reads and writes it.
  std::string mFirst;
};

// The record that decoding the encoder's document of message gives, into a fresh
// message: what the format carries, with the differences between writer and reader
// applied (tri-states, result codes, read-only and written-only fields, null and
// empty entries left out, the media info's force-load flag not kept). Builds new
// host records; message is not changed. No XMP sidecar is expected to exist.
inline AC::ACMessage AsCarriedByXML(const AC::ACMessage& message) {
  using kiln::UTF16String;
  // Fields never assigned below keep out's defaults. The round-trip test expects host to come back
  // empty, for example.
  AC::ACMessage out;
  out.browserID = message.browserID;
  out.taskID = message.taskID;
  out.msgID = message.msgID;
  // Only exactly kACMessage_True stays true. Every other value, such as -1 or 2, becomes
  // kACMessage_False.
  auto tri = [](std::int32_t value) {
    return value == AC::kACMessage_True ? AC::kACMessage_True : AC::kACMessage_False;
  };
  // Types 1 through 4 are kept and any other becomes Unknown. For example, the item of type 9 in
  // the tests comes back Unknown.
  auto type = [](DK::AssetMediaType t) { return t >= 1 && t <= 4 ? t : DK::kAssetMediaType_Unknown; };
  // Both flags are read from the original values. Comparing them with kACMessage_True gives the
  // same answer that tri would.
  const bool mediaUseLocal = message.mediaUseLocalFile == AC::kACMessage_True;
  const bool roughCutUseLocal = message.roughCutUseLocalFile == AC::kACMessage_True;
  for (const auto& info : message.assetMediaInfoList) {
    if (!info) continue;
    // The two times are kept only as a pair. If either is empty, both become empty.
    const bool times = !info->GetCreateTime().empty() && !info->GetLastModifyTime().empty();
    const bool rate = !info->GetRateTimeBase().empty() && !info->GetRateNtsc().empty();
    const auto t = type(info->GetAssetMediaType());
    // The final Create argument is derived here, not copied. Master clips take the media flag,
    // rough cuts the rough-cut flag, and every other type gets false.
    const bool preCheck = t == DK::kAssetMediaType_MasterClip ? mediaUseLocal
                          : t == DK::kAssetMediaType_RoughCut ? roughCutUseLocal
                                                              : false;
    // The expected packet is never null. A null original becomes a packet holding the empty text,
    // which Differences treats as equal to null.
    out.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(
        t, info->GetAssetMediaInfoGUID(), info->GetMediaPath(),
        DK::XMPPacket(new std::string(info->GetXMPString() ? *info->GetXMPString() : std::string())),
        info->GetFileContent(), info->GetCustomMetadata(), times ? info->GetCreateTime() : UTF16String(),
        times ? info->GetLastModifyTime() : UTF16String(), rate ? info->GetRateTimeBase() : UTF16String(),
        rate ? info->GetRateNtsc() : UTF16String(), info->GetAliasName(), preCheck));
  }
  // A local struct is used so that Copy can call itself for sub-item lists. It holds a reference
  // to the type lambda, which lives in this same scope.
  struct Copier {
    decltype(type)& typeOf;
    DK::AssetItemList Copy(const DK::AssetItemList& items, bool keepSubItems) {
      DK::AssetItemList copies;
      for (const auto& item : items) {
        if (!item) continue;
        // Each copy is a new AssetItem with its type mapped, so the message's items are neither
        // shared nor changed.
        boost::shared_ptr<DK::AssetItem> copy(new DK::AssetItem(
            typeOf(item->GetAssetMediaType()), item->GetMediaPath(), item->GetAssetGUID(), item->GetParentGUID(),
            item->GetAssetMediaInfoGUID(), item->GetAssetName(), item->GetAssetMetadata(), item->GetInPoint(),
            item->GetDuration(), item->GetAssetClipItemGuid(), item->GetAssetMarkerGuid(), item->GetRelativePath()));
        // Recursive calls always pass true, so the flag decides only for top-level items. When it
        // is false, their whole subtree is dropped. The rough-cut flag being true gives exactly
        // that.
        if (keepSubItems) copy->SetSubAssetItemList(Copy(item->GetSubAssetItemList(), true));
        copies.push_back(copy);
      }
      return copies;
    }
  } copier{type};
  // Sub-items are kept unless the rough-cut flag is exactly true.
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
    // Only null entries are dropped. An ingest item with empty fields is still copied.
    if (item) out.ingestItemList.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem(*item)));
  }
  for (const auto& file : message.fileList) {
    // Empty paths are dropped. For example, {"/a", "", "/ß"} becomes {"/a", "/ß"}.
    if (!file.empty()) out.fileList.push_back(file);
  }
  out.percentage = message.percentage;
  // The request is kept whole only when it has a clip path or a valid start time. A request with
  // just a thumbnail path stays at its default.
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
    // Code 0 stays 0 and any other code becomes 0x80000000. For example, 5 and 0xA00F000B both
    // come out as 0x80000000.
    copy->resultCode = result->resultCode == 0 ? 0 : static_cast<std::int32_t>(0x80000000u);
    // The two times go together. A result with an empty lastModifyTime also loses its createTime.
    if (result->createTime.empty() || result->lastModifyTime.empty()) copy->createTime = copy->lastModifyTime = {};
    out.actionResultList.push_back(copy);
  }
  for (const auto& command : message.commandList) {
    if (!command.empty()) out.commandList.push_back(command);
  }
  const auto& minimum = message.customMetadata.minimumMetadata;
  for (const auto& space : minimum.namespaces) {
    // Null namespaces are dropped. A non-null one is copied whole, even when it has no URI, prefix
    // or properties.
    if (space)
      out.customMetadata.minimumMetadata.namespaces.push_back(
          boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata(*space)));
  }
  for (const auto& keyword : minimum.keywords) {
    if (!keyword.empty()) out.customMetadata.minimumMetadata.keywords.insert(keyword);
  }
  // The flag survives only when the original minimum metadata is not empty. It is checked before
  // empty keywords and null namespaces are dropped.
  out.customMetadata.minimumMetadata.storeEmptyInfo = !minimum.IsEmpty() && minimum.storeEmptyInfo;
  return out;
}

}  // namespace codec_test
