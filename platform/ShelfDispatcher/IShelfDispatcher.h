// The asset library dispatcher: carries out the asset library's requests. Answers
// come back later through the notifier given to SetNotifier, with the request's
// taskID and msgID. Every operation returns a host status code.
//
// Slot order is fixed: 0-3 RelayUnknown, 4 SetNotifier, then the operations below.
// Slots 5 and 9 belong to operations that the plug-in never calls.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "AC/CustomMetadataInfo.h"
#include "Deck/AssetModel.h"
#include "Deck/HostRecords.h"
#include "Deck/IAssetLibraryNotifier.h"
#include "Relay/RelayUnknown.h"
#include "kiln/Guid.h"
#include "kiln/KilnString.h"

namespace SHD {

// Callers reach these methods by slot position, so reordering, inserting or removing a declaration
// shifts every later slot. The trailing comments record the number each one must keep.
class IShelfDispatcher : public RelayUnknown {
 public:
  using Guid = kiln::utility::Guid;
  using String = kiln::UTF16String;
  using Status = std::int32_t;
  using ItemPtr = boost::shared_ptr<DK::AssetItem>;
  using MediaInfoPtr = boost::shared_ptr<DK::AssetMediaInfo>;

  // Built once on first call as a function-local static, so every caller gets the same object by
  // reference.
  static const Guid& IID() {
    static const Guid sIID("6B1F3E52-4A7C-4C1E-9E0B-2D5A8C7F1A34");
    return sIID;
  }

  // The slot numbers line up in a column of their own.
  // clang-format off
  virtual Status SetNotifier(DK::IAssetLibraryNotifier* notifier) = 0;                                    // 4
  // Holds slot 5 so that every operation after it keeps its position.
  virtual Status ReservedSlot5() = 0;                                                                     // 5
  // Slot 6. In the reference dispatcher this reads the sidecar beside path and answers through
  // NotifyReadXMPFromDiskFinished with the same taskID and msgID.
  virtual Status ImportXMP(const Guid& taskID, const Guid& msgID, const String& path,
                           const Guid& mediaInfoGUID, const Guid& taskItemID) = 0;                        // 6
  virtual Status DeleteAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                              bool deleteOnDisk, bool useLocalMediaFile) = 0;                             // 7
  // Slot 8, between DeleteAssets (7) and the reserved slot 9.
  virtual Status TriggerSaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0;
  // Holds slot 9, as ReservedSlot5 does for slot 5.
  virtual Status ReservedSlot9() = 0;                                                                     // 9
  virtual Status CloseAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0;  // 10
  virtual Status RequestThumbnail(const Guid& taskID, const Guid& msgID, const String& clipPath,
                                  const kilnmedia::TickTime& startTime, const Guid& assetGUID,
                                  const Guid& taskItemID) = 0;                                            // 11
  // Carries a status and error text in the same Status type that every operation returns.
  virtual Status FinishImportFile(const Guid& taskID, const Guid& msgID, const String& path,
                                  const Guid& taskItemID, Status status, const String& errorMessage) = 0; // 12
  // ItemPtr may be an empty shared pointer. The reference answers turn a null item into a record
  // with an empty GUID and path.
  virtual Status OpenLoggingClip(const Guid& taskID, const Guid& msgID, const ItemPtr& item) = 0;          // 13
  virtual Status OpenRoughCut(const Guid& taskID, const Guid& msgID, const ItemPtr& item) = 0;             // 14
  // In the reference dispatcher this creates a file at filePath only when nothing exists there
  // yet.
  virtual Status CreateRoughCut(const Guid& taskID, const Guid& msgID, const String& filePath,
                                bool useLocalRoughCutFile) = 0;                                           // 15
  virtual Status AppendClips(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0;  // 16
  virtual Status SendToSplicer(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                               const DK::AssetMediaInfoList& mediaInfos) = 0;                             // 17
  virtual Status SelectAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0; // 18
  virtual Status OpenIngestDialog(const Guid& taskID, const Guid& msgID) = 0;                             // 19
  // In the reference dispatcher the packet goes to the sidecar derived from the media path and is
  // refused when that sidecar path equals the media path.
  virtual Status WriteXMPToDisk(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo) = 0; // 20
  virtual Status WriteRoughCutToDisk(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                                     const DK::AssetItemList& items) = 0;                                 // 21
  // Unlike the operations around them, this and LibraryUnloadResponse take no taskID or msgID, so
  // an answer cannot be matched to them by request.
  virtual Status ExitApp(Status status) = 0;                                                              // 22
  virtual Status LibraryUnloadResponse(Status status) = 0;                                                // 23
  virtual Status ExportAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                              const DK::AssetMediaInfoList& mediaInfos) = 0;                              // 24
  // Slot 25, following ExportAssets in slot 24.
  virtual Status RegisterMonitorXMP(const Guid& taskID, const Guid& msgID, const DK::StringList& files) = 0;
  // Slot 26.
  virtual Status UnregisterMonitorXMP(const Guid& taskID, const Guid& msgID, const DK::StringList& files) = 0;
  // Slot 27.
  virtual Status RefreshXMP(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) = 0;
  // Slot 28, just before AssetNodeRenamed in slot 29.
  virtual Status ReSyncAssets(const Guid& taskID, const Guid& msgID, const DK::FileInfoList& fileInfos) = 0;
  virtual Status AssetNodeRenamed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                                  const DK::AssetMediaInfoList& mediaInfos) = 0;                          // 29
  virtual Status UpdateXMPWithCustomData(const Guid& taskID, const Guid& msgID,
                                         const DK::AssetMediaInfoList& mediaInfos,
                                         const AC::CustomMetadataInfo& customMetadata,
                                         bool useLocalMediaFile) = 0;                                     // 30
  // Slot 31, between UpdateXMPWithCustomData (30) and ReportEvent (32).
  virtual Status SaveAssetStatus(const Guid& taskID, const Guid& msgID, const DK::ActionResultList& results) = 0;
  virtual Status ReportEvent(const Guid& taskID, const Guid& msgID, std::int32_t level, const String& text,
                             bool showMessage) = 0;                                                       // 32
  virtual Status SendUnassociatedMetadata(const Guid& taskID, const Guid& msgID,
                                          const DK::UnassociatedMetadataList& metadata) = 0;              // 33
  virtual Status ApplyUnassociatedMetadata(const Guid& taskID, const Guid& msgID,
                                           const DK::UnassociatedMetadataList& metadata,
                                           std::int32_t value) = 0;                                       // 34
  // clang-format on
};

}  // namespace SHD
