// Requests that both connectors hand to the dispatcher in exactly the same way, from
// a record already read (decoded from the panel's XML, or taken from the media
// collection's station message). Each lives here once so that the two paths cannot
// drift apart: a change to how one of these requests is forwarded is made for both.
// A request that differs between the connectors stays beside its own connector.
//
// Convention: a request that acts on the first entry of a list calls nothing when
// the list is empty.
#pragma once

#include "AC/ACMessage.h"
#include "Common/MessageFill.h"
#include "ShelfDispatcher/IShelfDispatcher.h"

namespace AC::forward {

inline void ExportAssets(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.ExportAssets(m.taskID, m.msgID, m.assetItemList, m.assetMediaInfoList);
}
inline void RegisterMonitorXMP(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.RegisterMonitorXMP(m.taskID, m.msgID, m.fileList);
}
inline void UnregisterMonitorXMP(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.UnregisterMonitorXMP(m.taskID, m.msgID, m.fileList);
}
inline void RefreshXMP(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.RefreshXMP(m.taskID, m.msgID, m.assetMediaInfoList);
}
inline void FinishImportFile(SHD::IShelfDispatcher& d, const ACMessage& m) {
  if (const auto r = First(m.actionResultList))
    d.FinishImportFile(m.taskID, m.msgID, r->path, m.taskItemID, r->resultCode, r->errorMessage);
}
inline void RequestThumbnail(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.RequestThumbnail(m.taskID, m.msgID, m.thumbnailRequest.clipPath, m.thumbnailRequest.startTime,
                     m.thumbnailRequest.assetID, m.taskItemID);
}
inline void CreateRoughCut(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.CreateRoughCut(m.taskID, m.msgID, m.filePath, IsTrue(m.roughCutUseLocalFile));
}
inline void SendToSplicer(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.SendToSplicer(m.taskID, m.msgID, m.assetItemList, m.assetMediaInfoList);
}
inline void WriteXMPToDisk(SHD::IShelfDispatcher& d, const ACMessage& m) {
  if (const auto info = First(m.assetMediaInfoList)) d.WriteXMPToDisk(m.taskID, m.msgID, info);
}
inline void WriteRoughCutToDisk(SHD::IShelfDispatcher& d, const ACMessage& m) {
  if (const auto info = First(m.assetMediaInfoList)) d.WriteRoughCutToDisk(m.taskID, m.msgID, info, m.assetItemList);
}
// A refusal is reported too, so that the host is never left waiting for an answer
// that will not come.
inline void ExitApp(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.ExitApp(IsTrue(m.allowExit) ? kExitAllowed : kExitRefused);
}
inline void UpdateXMPWithCustomData(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.UpdateXMPWithCustomData(m.taskID, m.msgID, m.assetMediaInfoList, m.customMetadata, IsTrue(m.mediaUseLocalFile));
}
inline void SaveAssetStatus(SHD::IShelfDispatcher& d, const ACMessage& m) {
  d.SaveAssetStatus(m.taskID, m.msgID, m.actionResultList);
}

}  // namespace AC::forward
