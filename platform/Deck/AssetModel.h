// Asset media infos (one per media file) and asset items (the tree the user sees).
// Shared through boost::shared_ptr; used on the user-interface thread.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "PlatformExport.h"
#include "kiln/Guid.h"
#include "kiln/KilnString.h"
#include "kilnmedia/TickTime.h"

namespace DK {

// Any 32-bit value may be held; only 1 to 4 have names.
enum AssetMediaType : std::int32_t {
  // Zero is the value a default-constructed AssetMediaInfo holds.
  kAssetMediaType_Unknown = 0,
  kAssetMediaType_MasterClip = 1,
  kAssetMediaType_SubClip = 2,
  kAssetMediaType_RoughCut = 3,
  kAssetMediaType_RCSubClip = 4,
};

using XMPPacket = boost::shared_ptr<std::string>;

// Handled only through boost::shared_ptr. Once Create has set its fields, only the need-save
// pre-check, the force-load flag, the file content and the XMP packet can change; the rest stays
// as created.
class PLATFORM_API AssetMediaInfo {
 public:
  // Force-load flag not set.
  static constexpr std::int32_t kForceLoadUndefined = -1;

  // needSavePreCheck is the initial value of the need-save pre-check; the
  // force-load flag starts not set.
  static boost::shared_ptr<AssetMediaInfo> Create(
      AssetMediaType type, const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const XMPPacket& xmp,
      const kiln::UTF16String& fileContent, const kiln::UTF16String& customMetadata,
      const kiln::UTF16String& createTime, const kiln::UTF16String& lastModifyTime,
      const kiln::UTF16String& rateTimeBase, const kiln::UTF16String& rateNtsc, const kiln::UTF16String& aliasName,
      bool needSavePreCheck);
  // Note the parameter order: aliasName comes before xmp here, but Create takes it last.
  static boost::shared_ptr<AssetMediaInfo> CreateMasterClipMediaInfo(
      const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const kiln::UTF16String& aliasName,
      const XMPPacket& xmp, const kiln::UTF16String& customMetadata, const kiln::UTF16String& createTime,
      const kiln::UTF16String& lastModifyTime);
  static boost::shared_ptr<AssetMediaInfo> CreateRoughCutMediaInfo(
      const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const kiln::UTF16String& fileContent,
      const kiln::UTF16String& createTime, const kiln::UTF16String& lastModifyTime,
      const kiln::UTF16String& rateTimeBase, const kiln::UTF16String& rateNtsc);

  // Public so that Create can call it. Used alone, it gives the Unknown type, empty strings, a
  // null packet, the force-load flag not set and the pre-check false, and it counts as live.
  AssetMediaInfo();
  ~AssetMediaInfo();

  // The getters return references into the object, valid only while some shared_ptr keeps it
  // alive.
  const kiln::utility::Guid& GetAssetMediaInfoGUID() const { return mGuid; }
  AssetMediaType GetAssetMediaType() const { return mType; }
  const kiln::UTF16String& GetMediaPath() const { return mMediaPath; }
  const kiln::UTF16String& GetAliasName() const { return mAliasName; }
  const kiln::UTF16String& GetRateNtsc() const { return mRateNtsc; }
  const kiln::UTF16String& GetRateTimeBase() const { return mRateTimeBase; }
  const kiln::UTF16String& GetCreateTime() const { return mCreateTime; }
  const kiln::UTF16String& GetLastModifyTime() const { return mLastModifyTime; }
  const kiln::UTF16String& GetCustomMetadata() const { return mCustomMetadata; }
  const kiln::UTF16String& GetFileContent() const { return mFileContent; }
  // kForceLoadUndefined (-1) when not set, else 0 or 1.
  std::int32_t GetForceLoadFromLocalDisk() const { return mForceLoadFromLocalDisk; }
  // May be null: no packet.
  const XMPPacket& GetXMPString() const { return mXMP; }
  bool GetNeedSavePreCheck() const { return mNeedSavePreCheck; }

  void SetNeedSavePreCheck(bool value) { mNeedSavePreCheck = value; }
  // Stores the value as given, unchecked. Callers keep to -1, 0 or 1 so that the getter's rule
  // holds.
  void SetForceLoadFromLocalDisk(std::int32_t value) { mForceLoadFromLocalDisk = value; }
  void SetFileContent(const kiln::UTF16String& content) { mFileContent = content; }
  // Shares the packet rather than copying the string. The pointee is not const, so a change made
  // through either holder shows in both.
  void SetXMPString(const XMPPacket& xmp) { mXMP = xmp; }

  // Live instances in the process, so that tests can prove a path released them.
  static std::int64_t LiveCount();

 private:
  AssetMediaType mType = kAssetMediaType_Unknown;
  kiln::utility::Guid mGuid;
  kiln::UTF16String mMediaPath;
  kiln::UTF16String mAliasName;
  XMPPacket mXMP;
  kiln::UTF16String mFileContent;
  kiln::UTF16String mCustomMetadata;
  kiln::UTF16String mCreateTime;
  kiln::UTF16String mLastModifyTime;
  kiln::UTF16String mRateTimeBase;
  kiln::UTF16String mRateNtsc;
  std::int32_t mForceLoadFromLocalDisk = kForceLoadUndefined;
  bool mNeedSavePreCheck = false;
};

// Declared ahead because AssetItem's own member list has to name AssetItemList.
class AssetItem;
using AssetItemList = std::list<boost::shared_ptr<AssetItem>>;
using AssetMediaInfoList = std::list<boost::shared_ptr<AssetMediaInfo>>;

// A node of the asset tree. Each item owns its children through mSubItems. The parent GUID and
// media-info GUID are plain values that nothing here checks against the tree or against any
// AssetMediaInfo. The only constructor takes every field, and the sub-item list starts empty.
class PLATFORM_API AssetItem {
 public:
  AssetItem(AssetMediaType type, const kiln::UTF16String& mediaPath, const kiln::utility::Guid& assetGUID,
            const kiln::utility::Guid& parentGUID, const kiln::utility::Guid& mediaInfoGUID,
            const kiln::UTF16String& name, const kiln::UTF16String& assetMetadata, kilnmedia::TickTime inPoint,
            kilnmedia::TickTime duration, const kiln::utility::Guid& clipItemGUID,
            const kiln::utility::Guid& markerGUID, const kiln::UTF16String& relativePath);
  ~AssetItem();

  AssetMediaType GetAssetMediaType() const { return mType; }
  const kiln::UTF16String& GetMediaPath() const { return mMediaPath; }
  const kiln::utility::Guid& GetAssetGUID() const { return mAssetGUID; }
  const kiln::utility::Guid& GetParentGUID() const { return mParentGUID; }
  const kiln::utility::Guid& GetAssetMediaInfoGUID() const { return mMediaInfoGUID; }
  const kiln::UTF16String& GetAssetName() const { return mName; }
  const kiln::UTF16String& GetAssetMetadata() const { return mAssetMetadata; }
  kilnmedia::TickTime GetInPoint() const { return mInPoint; }
  kilnmedia::TickTime GetDuration() const { return mDuration; }
  const kiln::utility::Guid& GetAssetClipItemGuid() const { return mClipItemGUID; }
  const kiln::utility::Guid& GetAssetMarkerGuid() const { return mMarkerGUID; }
  const kiln::UTF16String& GetRelativePath() const { return mRelativePath; }
  // Children are shared pointers, so a caller holding this list keeps them alive even after the
  // item goes away.
  const AssetItemList& GetSubAssetItemList() const { return mSubItems; }

  // Copies the list, not the items: a child set on two items belongs to both trees. The tree must
  // stay acyclic, because an item that owns itself through its descendants would keep its own
  // count alive.
  void SetSubAssetItemList(const AssetItemList& items) { mSubItems = items; }
  // The name and the sub-items are the only fields that can change after construction.
  void SetAssetName(const kiln::UTF16String& name) { mName = name; }

  static std::int64_t LiveCount();

 private:
  // Has no default value; the constructor always sets it.
  AssetMediaType mType;
  kiln::UTF16String mMediaPath;
  kiln::utility::Guid mAssetGUID;
  kiln::utility::Guid mParentGUID;
  kiln::utility::Guid mMediaInfoGUID;
  kiln::UTF16String mName;
  kiln::UTF16String mAssetMetadata;
  kilnmedia::TickTime mInPoint;
  kilnmedia::TickTime mDuration;
  kiln::utility::Guid mClipItemGUID;
  kiln::utility::Guid mMarkerGUID;
  kiln::UTF16String mRelativePath;
  AssetItemList mSubItems;
};

}  // namespace DK
