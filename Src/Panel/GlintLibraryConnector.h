// The connector that serves the browser panel through the extension manager: every
// notifier call becomes a named event with an XML payload, and every panel event
// that arrives on the extension manager's station is routed to its handler, which
// forwards the request to the dispatcher or answers at once. Runs on the host's
// user-interface thread.
#pragma once

#include <span>

#include "Common/ConnectorComponent.h"
#include "kiln/KilnString.h"

namespace AC {

class ACMessage;

class GlintLibraryConnector final : public ConnectorComponent {
 public:
  // Listens on the extension manager's station for the connector's whole life.
  GlintLibraryConnector();
  ~GlintLibraryConnector() override;

  // ConduitEvent, AddConduitListenerEvent or RemoveConduitListenerEvent; any other
  // message is ignored. Exceptions from the handlers propagate.
  void HandleMessage(const Relay::Message& message) override;
  void HandleConduitEvent(const kiln::UTF16String& eventType, const kiln::UTF16String& eventData);
  void RegisterPanelEventListeners();
  void UnregisterPanelEventListeners();

  // Start-up handshake: answers requestInitInfo with the start-up document.
  void SendInitInfo(const kiln::UTF16String& eventData);
  // The Java runtime's bin directory ending in a backslash, or empty; shows the
  // no-runtime warning once per process when none is found on disk.
  kiln::UTF16String FindJavaBinDirectory();
  kiln::UTF16String GetPanelPreferencesDirectory();
  bool ReadRegistryString(const kiln::UTF16String& keyPath, const kiln::UTF16String& valueName,
                          kiln::UTF16String& value);
  bool ReadJavaHomeOfCurrentVersion(const kiln::UTF16String& keyPath, kiln::UTF16String& value);

  // Which event answers the next XMP read: true after ReadXMPFromDisk or
  // ReadRoughCutFromDisk, false after ImportXMP.
  bool GetReadFromDiskRequest() const { return mReadFromDiskRequest; }

  DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(DK_OVERRIDE_NOTIFIER_OPERATION)

 private:
  // One row per panel event: its name, how its payload is read, and the handler
  // (a shared forwarder or one of the panel's own below). Defined in the .cpp.
  struct Route;
  // The 25 rows in the order of registration; the listen list and the router.
  static std::span<const Route> Routes();

  // The panel's own handlers, for requests that are not forwarded as the media
  // collection forwards them. Each gets the event data as it came and the record
  // the row read from it (empty when the row reads the text only).
  void OnRegisterBrowser(const kiln::UTF16String& data, const ACMessage& m);
  void OnRequestInitInfo(const kiln::UTF16String& data, const ACMessage& m);
  void OnOpenIngestDialog(const kiln::UTF16String& data, const ACMessage& m);
  void OnImportXMP(const kiln::UTF16String& data, const ACMessage& m);
  void OnOpenAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnAppendClips(const kiln::UTF16String& data, const ACMessage& m);
  void OnReadFromDisk(const kiln::UTF16String& data, const ACMessage& m);
  void OnDeleteAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnSelectAssets(const kiln::UTF16String& data, const ACMessage& m);
  void OnReSyncAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnReportEvent(const kiln::UTF16String& data, const ACMessage& m);

  bool mReadFromDiskRequest = false;
};

}  // namespace AC
