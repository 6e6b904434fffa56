/*
 * Keeps one process-wide count of live AssetMediaInfo objects and one of live AssetItem objects:
 * each constructor adds one, each destructor takes one away, and LiveCount reads the total. Media
 * infos are built by a general factory, Create, which the master-clip and rough-cut factories call
 * with the fields their type does not use left empty. Create returns a boost::shared_ptr, so the
 * count drops when the last owner lets go. The counters use relaxed ordering because only their
 * totals are read; nothing else is ordered by them.
 */
#include "Deck/AssetModel.h"

#include <atomic>

namespace DK {
namespace {

// Constant-initialized, so objects built during other static initialization are counted too.
std::atomic<std::int64_t> sLiveMediaInfos{0};
std::atomic<std::int64_t> sLiveItems{0};

}  // namespace

AssetMediaInfo::AssetMediaInfo() { sLiveMediaInfos.fetch_add(1, std::memory_order_relaxed); }

AssetMediaInfo::~AssetMediaInfo() { sLiveMediaInfos.fetch_sub(1, std::memory_order_relaxed); }

// Relaxed load: while other threads create or drop objects, the value may already be out of date
// when it returns.
std::int64_t AssetMediaInfo::LiveCount() { return sLiveMediaInfos.load(std::memory_order_relaxed); }

// Copies each argument into its field. The force-load flag is never set here, so it stays
// kForceLoadUndefined. If boost::shared_ptr cannot allocate its control block, it deletes the new
// object, and the count returns to where it was.
boost::shared_ptr<AssetMediaInfo> AssetMediaInfo::Create(
    AssetMediaType type, const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const XMPPacket& xmp,
    const kiln::UTF16String& fileContent, const kiln::UTF16String& customMetadata, const kiln::UTF16String& createTime,
    const kiln::UTF16String& lastModifyTime, const kiln::UTF16String& rateTimeBase, const kiln::UTF16String& rateNtsc,
    const kiln::UTF16String& aliasName, bool needSavePreCheck) {
  boost::shared_ptr<AssetMediaInfo> info(new AssetMediaInfo());
  info->mType = type;
  info->mGuid = guid;
  info->mMediaPath = mediaPath;
  info->mXMP = xmp;
  info->mFileContent = fileContent;
  info->mCustomMetadata = customMetadata;
  info->mCreateTime = createTime;
  info->mLastModifyTime = lastModifyTime;
  info->mRateTimeBase = rateTimeBase;
  info->mRateNtsc = rateNtsc;
  info->mAliasName = aliasName;
  info->mNeedSavePreCheck = needSavePreCheck;
  return info;
}

boost::shared_ptr<AssetMediaInfo> AssetMediaInfo::CreateMasterClipMediaInfo(
    const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const kiln::UTF16String& aliasName,
    const XMPPacket& xmp, const kiln::UTF16String& customMetadata, const kiln::UTF16String& createTime,
    const kiln::UTF16String& lastModifyTime) {
  // A master clip carries no file content, rate time base or NTSC rate, and its need-save
  // pre-check starts false.
  return Create(kAssetMediaType_MasterClip, guid, mediaPath, xmp, {}, customMetadata, createTime, lastModifyTime, {},
                {}, aliasName, false);
}

boost::shared_ptr<AssetMediaInfo> AssetMediaInfo::CreateRoughCutMediaInfo(
    const kiln::utility::Guid& guid, const kiln::UTF16String& mediaPath, const kiln::UTF16String& fileContent,
    const kiln::UTF16String& createTime, const kiln::UTF16String& lastModifyTime, const kiln::UTF16String& rateTimeBase,
    const kiln::UTF16String& rateNtsc) {
  // XMPPacket() is a null packet. A rough cut also has empty custom metadata and an empty alias
  // name.
  return Create(kAssetMediaType_RoughCut, guid, mediaPath, XMPPacket(), fileContent, {}, createTime, lastModifyTime,
                rateTimeBase, rateNtsc, {}, false);
}

AssetItem::AssetItem(AssetMediaType type, const kiln::UTF16String& mediaPath, const kiln::utility::Guid& assetGUID,
                     const kiln::utility::Guid& parentGUID, const kiln::utility::Guid& mediaInfoGUID,
                     const kiln::UTF16String& name, const kiln::UTF16String& assetMetadata, kilnmedia::TickTime inPoint,
                     kilnmedia::TickTime duration, const kiln::utility::Guid& clipItemGUID,
                     const kiln::utility::Guid& markerGUID, const kiln::UTF16String& relativePath)
    : mType(type),
      mMediaPath(mediaPath),
      mAssetGUID(assetGUID),
      mParentGUID(parentGUID),
      mMediaInfoGUID(mediaInfoGUID),
      mName(name),
      mAssetMetadata(assetMetadata),
      mInPoint(inPoint),
      mDuration(duration),
      mClipItemGUID(clipItemGUID),
      mMarkerGUID(markerGUID),
      mRelativePath(relativePath) {
  // Incremented only after every member is built. If a member copy throws, the destructor does not
  // run, so the count never rose.
  sLiveItems.fetch_add(1, std::memory_order_relaxed);
}

// The sub-item list is destroyed after this body runs. Children whose last owner was this item are
// destroyed then and lower sLiveItems as well.
AssetItem::~AssetItem() { sLiveItems.fetch_sub(1, std::memory_order_relaxed); }

std::int64_t AssetItem::LiveCount() { return sLiveItems.load(std::memory_order_relaxed); }

}  // namespace DK
