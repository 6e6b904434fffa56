// Builders shared by the message tests: host records and a message whose every
// field is away from its default.
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "Deck/HostRecords.h"
#include "kiln/Guid.h"
#include "kilnmedia/TickTime.h"

namespace ac_test {

// Each call builds a new item. Two of its GUID arguments are new on every call, two are null, and
// the name goes into the path, the asset name and the last argument.
inline boost::shared_ptr<DK::AssetItem> MakeItem(const kiln::UTF16String& name) {
  return boost::make_shared<DK::AssetItem>(
      DK::kAssetMediaType_MasterClip, u"/media/clips/" + name + u".mov", kiln::utility::Guid::CreateUnique(),
      kiln::utility::Guid(), kiln::utility::Guid::CreateUnique(), name, u"<metadata/>",
      kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(kilnmedia::kTicksPerSecond),
      kiln::utility::Guid(), kiln::utility::Guid(), u"clips/" + name);
}

// Built through the master-clip factory with a fresh GUID, an empty XMP packet and an empty fifth
// argument. The name goes into the path.
inline boost::shared_ptr<DK::AssetMediaInfo> MakeMediaInfo(const kiln::UTF16String& name) {
  return DK::AssetMediaInfo::CreateMasterClipMediaInfo(kiln::utility::Guid::CreateUnique(),
                                                       u"/media/clips/" + name + u".mov", name, DK::XMPPacket(), u"",
                                                       u"2024-01-02T03:04:05", u"2024-01-02T03:04:06");
}

// Every string is longer than the in-place buffer of the string type, so that
// copying it allocates; every list holds records of its kind, and the first item
// carries a sub-item.
inline AC::ACMessage MakeFilledMessage() {
  AC::ACMessage message;
  // Sets the browser ID and new, distinct task and message GUIDs through the header setter.
  message.Set(kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique(), u"panel.browser.identity");

  message.assetMediaInfoList = {MakeMediaInfo(u"media-info-one"), MakeMediaInfo(u"media-info-two")};
  message.assetItemList = {MakeItem(u"item-one"), MakeItem(u"item-two"), MakeItem(u"item-three")};
  // The sub-item brings the item count of a filled message to four.
  message.assetItemList.front()->SetSubAssetItemList({MakeItem(u"sub-item-of-one")});
  message.filePath = u"/projects/rough cuts/first cut.xml";
  message.taskItemID = kiln::utility::Guid::CreateUnique();
  message.errorInfo = u"the volume went offline";
  message.fileContent = u"<roughcut><clip name=\"a\"/></roughcut>";
  message.mediaUseLocalFile = AC::kACMessage_True;
  message.roughCutUseLocalFile = AC::kACMessage_False;
  // 2 is none of the three exported tri-state values, so it differs from every default.
  message.deleteOnDisk = 2;
  message.result = AC::kACMessage_ResultUserCanceled;
  message.ingestItemList = {boost::make_shared<DK::IngestItem>(DK::IngestItem{u"/ingest/source/a.mxf", u"alias a"})};
  message.fileList = {u"/media/first file.mov", u"/media/second file.mov"};
  // Differs from the not-set value -1.
  message.percentage = 57;
  message.thumbnailRequest.assetID = kiln::utility::Guid::CreateUnique();
  message.thumbnailRequest.clipPath = u"/media/clips/thumbnail source.mov";
  message.thumbnailRequest.thumbPath = u"/tmp/thumbnails/output.jpg";
  // Three seconds, which differs from the invalid default and from zero.
  message.thumbnailRequest.startTime = kilnmedia::TickTime::TicksToTime(3 * kilnmedia::kTicksPerSecond);
  message.allowExit = AC::kACMessage_False;
  message.taskIDList = {kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique()};
  message.actionResultList = {boost::make_shared<DK::ActionResult>(DK::ActionResult{
      kiln::utility::Guid::CreateUnique(), u"/media/clips/deleted.mov", static_cast<std::int32_t>(0xA00F000Bu),
      u"skipped by the library", u"2024-01-01T00:00:00", u"2024-01-01T00:00:01"})};
  message.commandList = {u"command.open.clip", u"command.append.clips"};
  message.host = u"host identity text";
  message.fileInfoList = {boost::make_shared<DK::FileInfo>(
      DK::FileInfo{kiln::utility::Guid::CreateUnique(), u"/media/clips/info.mov", u"2024-05-06T07:08:09"})};
  message.customMetadata.stringSet = {u"string set entry one", u"string set entry two"};
  message.customMetadata.minimumMetadata.namespaces = {boost::make_shared<DK::NamespaceMetadata>(
      DK::NamespaceMetadata{u"http://ns.example.com/custom/1.0/", u"custom", {{u"scene", u"twelve and a half"}}})};
  message.customMetadata.minimumMetadata.keywords = {u"keyword alpha", u"keyword beta"};
  // True, against the false default.
  message.customMetadata.minimumMetadata.storeEmptyInfo = true;
  message.event.eventType = AC::kACMessage_TypeWarn;
  message.event.eventString = u"the library is read-only";
  message.event.showMessage = true;
  message.unassociatedMetadataList = {
      boost::make_shared<DK::UnassociatedMetadata>(DK::UnassociatedMetadata{u"unassociated key", u"value text"})};
  // Differs from the default 0.
  message.unassociatedMetadataValue = 7;
  return message;
}

}  // namespace ac_test
