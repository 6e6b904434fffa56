// The two dispatchers the host offers, and a window onto every call they receive.
//
// CreateShelfDispatcher makes the reference dispatcher ("working"): it answers each
// request through its notifier with the request's taskID and msgID, later, when the
// user-interface queue is delivered (StationUtils::DeliverPostedMessages), never
// from inside the request call. CreateIdleShelfDispatcher ("idle") answers nothing.
// Requests that have no answering notification (ExitApp, LibraryUnloadResponse,
// OpenIngestDialog, AssetNodeRenamed, SaveAssetStatus, ReportEvent and the two
// unassociated-metadata requests) are only recorded. The reference dispatcher's file
// work stays below one root folder (SetProjectFolder).
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "AC/CustomMetadataInfo.h"
#include "PlatformExport.h"
#include "Relay/RelayUnknown.h"
#include "ShelfDispatcher/IShelfDispatcher.h"
#include "kiln/Guid.h"
#include "kiln/KilnString.h"
#include "kilnmedia/TickTime.h"

namespace SHD {

using ArgumentValue = std::variant<kiln::utility::Guid, kiln::UTF16String, bool, std::int32_t, kilnmedia::TickTime,
                                   IShelfDispatcher::ItemPtr, IShelfDispatcher::MediaInfoPtr, DK::AssetItemList,
                                   DK::AssetMediaInfoList, DK::ActionResultList, DK::FileInfoList, DK::StringList,
                                   AC::CustomMetadataInfo, DK::UnassociatedMetadataList>;

struct Argument {
  const char* name;
  ArgumentValue value;
};

// One call that reached a dispatcher, with its arguments in parameter order. Lists
// are copies that share the records of the request.
struct DispatcherCall {
  std::string dispatcher;  // "working" or "idle"
  std::string operation;   // the operation's name, "ImportXMP"
  std::vector<Argument> arguments;

  const ArgumentValue& operator[](const char* name) const;
  template <class T>
  const T& Get(const char* name) const {
    return std::get<T>((*this)[name]);
  }
};

PLATFORM_API Relay::InterfaceRef<IShelfDispatcher> CreateShelfDispatcher();
PLATFORM_API Relay::InterfaceRef<IShelfDispatcher> CreateIdleShelfDispatcher();

// Host seam: the project folder that reference dispatchers created from now on
// take as their root. They read and write files only below it, and relative paths
// of requests are taken from it. Empty (the default): the current directory at the
// moment the dispatcher is created.
PLATFORM_API void SetProjectFolder(const kiln::UTF16String& folder);

// Host seam: called for every call that reaches either dispatcher, before it is
// carried out. An empty function removes the observer.
PLATFORM_API void SetDispatcherCallObserver(std::function<void(const DispatcherCall&)> observer);

}  // namespace SHD
