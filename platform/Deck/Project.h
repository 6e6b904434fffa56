// The project: its singleton, the notifier it reports to, the media infos it knows,
// and the library-support helpers that read the files beside the media.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "Deck/AssetModel.h"
#include "Deck/IAssetLibraryNotifier.h"
#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace DK {

class PLATFORM_API QVProject {
 public:
  // The process-wide project; the returned pointer is one reference to it.
  static boost::shared_ptr<QVProject> GetInstance();

  // The project keeps the pointer without a reference and reports to it from now
  // on; the caller keeps the notifier alive while it is installed.
  void SetAssetLibraryNotifier(IAssetLibraryNotifier* notifier);
  IAssetLibraryNotifier* GetAssetLibraryNotifier() const;

  // Makes the media info known under its GUID. A GUID already known returns the
  // project's instance and leaves it unchanged; a null GUID is not stored and the
  // given media info comes back.
  boost::shared_ptr<AssetMediaInfo> RegisterAssetMediaInfo(const boost::shared_ptr<AssetMediaInfo>& mediaInfo);
  void RegisterAssetMediaInfoList(const AssetMediaInfoList& mediaInfos);
  // Gives the known media info of that path the packet; false when none is known.
  bool RefreshAssetMediaInfo(const kiln::UTF16String& mediaPath, const XMPPacket& xmp);

  boost::shared_ptr<AssetMediaInfo> FindAssetMediaInfo(const kiln::utility::Guid& guid) const;
  std::size_t RegisteredMediaInfoCount() const;
  // Every media info the project knows, in GUID order (a snapshot).
  AssetMediaInfoList GetAssetMediaInfoList() const;

  // Host seams: an observer of every registration call (the reference host's trace),
  // and a reset between tests that forgets media infos, notifier and observer.
  void SetRegistrationObserver(std::function<void(const boost::shared_ptr<AssetMediaInfo>&)> observer);
  void ResetForTesting();

 private:
  QVProject();
  struct State;
  boost::shared_ptr<State> mState;
};

class PLATFORM_API QVUtilities {
 public:
  // True (the default) when the media collection is the asset library in use.
  static bool NeedEnableMediaCollection();
  static void SetNeedEnableMediaCollection(bool value);
};

// File helpers of the library support. A missing or unreadable file gives empty
// text (or leaves the packet as it was); none of them throws for a file's sake.
class PLATFORM_API QVLibrarySupport {
 public:
  // The XMP sidecar of a media file: the same path with the extension ".xmp"
  // (added when the path has none).
  static kiln::UTF16String SidecarPath(const kiln::UTF16String& mediaPath);
  // Replaces the packet's text with the sidecar's and returns true; on a missing or
  // unreadable sidecar returns false, leaves the packet unchanged and says why in
  // error.
  static bool ReadXMPFromCache(const kiln::UTF16String& mediaPath, XMPPacket xmp, std::string& error);
  // File times as UTC text "YYYY-MM-DDThh:mm:ssZ"; empty when the file is missing.
  // Where the file system keeps no creation time the modification time stands in.
  static kiln::UTF16String GetFileCreateTime(const kiln::UTF16String& path);
  static kiln::UTF16String GetFileModifyTime(const kiln::UTF16String& path);
  // Loads the rough-cut file into the file content of the media info that the
  // project knows for the item.
  static void SyncRoughCutFileContent(boost::shared_ptr<AssetItem>& item);

  // Host seam: while set, every existing file reports this time as both its creation
  // and modification time, so that runs of one scenario print the same trace.
  static void SetFixedFileTime(std::optional<kiln::UTF16String> time);
  // Host seam: sees every call above but SidecarPath (operation name and path).
  static void SetCallObserver(std::function<void(const char* operation, const kiln::UTF16String& path)> observer);
};

// The text of a rough-cut file (UTF-8 on disk); empty when missing or unreadable.
PLATFORM_API kiln::UTF16String LoadRoughCut(const kiln::UTF16String& path);

}  // namespace DK
