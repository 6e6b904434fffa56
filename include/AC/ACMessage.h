// ACMessage: the one record of every exchange with an asset library, both ways.
//
// A message is a plain value. Fields an operation does not use keep their default,
// which means "not set". Copies share the host records they refer to (media infos,
// items, ingest items, action results, file infos, namespaces): a copy raises their
// reference counts and never duplicates them. The field order is fixed: the media
// collection module builds and reads messages through this declaration.
#pragma once

#include <cstdint>
#include <list>
#include <set>

#include <boost/shared_ptr.hpp>

#include "AC/ACExport.h"
#include "AC/CustomMetadataInfo.h"
#include "Deck/AssetModel.h"
#include "Deck/HostRecords.h"
#include "kiln/Guid.h"
#include "kiln/KilnString.h"
#include "kilnmedia/TickTime.h"

namespace AC {

// Tri-states: exactly 1 reads as true, -1 as not set, anything else as false.
AC_EXPORT extern const int kACMessage_True;
AC_EXPORT extern const int kACMessage_False;
AC_EXPORT extern const int kACMessage_Undefine;

AC_EXPORT extern const kiln::UTF16String kACMessage_ResultOK;            // "OK"
AC_EXPORT extern const kiln::UTF16String kACMessage_ResultFailure;       // "ERROR"
AC_EXPORT extern const kiln::UTF16String kACMessage_ResultIgnore;        // "Ignore"
AC_EXPORT extern const kiln::UTF16String kACMessage_ResultUserCanceled;  // "UserCanceled"
AC_EXPORT extern const kiln::UTF16String kACMessage_ResultDirty;         // "Dirty"
AC_EXPORT extern const kiln::UTF16String kACMessage_ResultUndirty;       // "Undirty"
AC_EXPORT extern const kiln::UTF16String kACMessage_TypeInfo;            // "INFO"
AC_EXPORT extern const kiln::UTF16String kACMessage_TypeWarn;            // "WARN"
AC_EXPORT extern const kiln::UTF16String kACMessage_TypeError;           // "ERROR"
AC_EXPORT extern const kiln::UTF16String kMessageRoot;                   // "browserMessage"
AC_EXPORT extern const kiln::UTF16String kNotificationRoot;              // "hostNotification"
AC_EXPORT extern const kiln::UTF16String kNativeBrowserID;               // "MediaCollection"
AC_EXPORT extern const kiln::UTF16String kCustomMetadataContent;         // "CustomMetadataContent"
AC_EXPORT extern const kiln::UTF16String kDuration;                      // "Duration"
AC_EXPORT extern const kiln::UTF16String kDropFrame;                     // "DropFrame"
AC_EXPORT extern const kiln::UTF16String kVideoFrameRate;                // "VideoFrameRate"
AC_EXPORT extern const kiln::UTF16String kMediaStart;                    // "MediaStart"

// Not set while clipPath is empty and startTime is invalid.
struct ThumbnailRequest {
  kiln::utility::Guid assetID;
  kiln::UTF16String clipPath;
  kiln::UTF16String thumbPath;
  kilnmedia::TickTime startTime = kilnmedia::kTime_Invalid;
};

struct EventInfo {
  kiln::UTF16String eventType;  // "INFO", "WARN" or "ERROR"
  kiln::UTF16String eventString;
  bool showMessage = false;
};

class ACMessageHeader {
 public:
  kiln::UTF16String browserID;
  kiln::utility::Guid taskID;
  kiln::utility::Guid msgID;

  // Note the parameter order (task, message, browser) differs from the field order.
  AC_EXPORT void Set(const kiln::utility::Guid& task, const kiln::utility::Guid& message,
                     const kiln::UTF16String& browser);
};

class ACMessage : public ACMessageHeader {
 public:
  using ThumbnailRequest = AC::ThumbnailRequest;
  using CustomMetadataInfo = AC::CustomMetadataInfo;
  using MinimumMetadataInfo = AC::MinimumMetadataInfo;
  using EventInfo = AC::EventInfo;

  // Every field at its default. Throws std::bad_alloc when memory is exhausted.
  AC_EXPORT ACMessage();

  DK::AssetMediaInfoList assetMediaInfoList;
  DK::AssetItemList assetItemList;
  kiln::UTF16String filePath;
  kiln::utility::Guid taskItemID;
  kiln::UTF16String errorInfo;
  kiln::UTF16String fileContent;
  std::int32_t mediaUseLocalFile = -1;
  std::int32_t roughCutUseLocalFile = -1;
  std::int32_t deleteOnDisk = -1;
  kiln::UTF16String result;
  DK::IngestItemList ingestItemList;
  DK::StringList fileList;
  std::int32_t percentage = -1;
  ThumbnailRequest thumbnailRequest;
  std::int32_t allowExit = -1;
  DK::GuidList taskIDList;
  DK::ActionResultList actionResultList;
  DK::StringList commandList;
  kiln::UTF16String host;
  DK::FileInfoList fileInfoList;
  CustomMetadataInfo customMetadata;
  EventInfo event;
  DK::UnassociatedMetadataList unassociatedMetadataList;
  std::int32_t unassociatedMetadataValue = 0;
};

}  // namespace AC
