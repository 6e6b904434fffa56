// The panel event names as the protocol spells them, transcribed independently of
// the connector: the expectations of the panel tests and of the panel fuzzer.
#pragma once

#include <string>
#include <vector>

namespace paneltest::names {

inline const std::string kHost = "com.norvik.host.notification.";
inline const std::string kPanel = "com.norvik.browser.event.";
inline const std::string kRequestInitInfo = "com.norvik.eabrowser.event.requestInitInfo";
inline const std::string kRequestInitInfoStatus = "com.norvik.eabrowser.event.requestInitInfoStatus";

// The 25 names the connector listens for, in the order of registration.
inline const std::vector<std::string>& ListenedNames() {
  static const std::vector<std::string> sNames = {
      kRequestInitInfo,
      kPanel + "RegisterBrowser",
      kPanel + "OpenIngestDialog",
      kPanel + "ImportXMP",
      kPanel + "UpdateXMPWithCustomData",
      kPanel + "FinishImportFile",
      kPanel + "RequestThumbnail",
      kPanel + "ExportAsset",
      kPanel + "SendToSplicer",
      kPanel + "OpenAsset",
      kPanel + "CreateRoughCut",
      kPanel + "AppendClips",
      kPanel + "WriteXMPToDisk",
      kPanel + "ReadXMPFromDisk",
      kPanel + "WriteRoughCutToDisk",
      kPanel + "ReadRoughCutFromDisk",
      kPanel + "DeleteAsset",
      kPanel + "ExitApp",
      kPanel + "SelectAssets",
      kPanel + "ReSyncAsset",
      kPanel + "RegisterMonitorXMP",
      kPanel + "UnregisterMonitorXMP",
      kPanel + "RefreshXMP",
      kPanel + "SaveAssetStatus",
      kPanel + "ReportEvent",
  };
  return sNames;
}

}  // namespace paneltest::names
