// The connector that serves the media collection module, in process, through the
// station "AC.Station.MCAssetConnector": every notifier call becomes a typed
// message posted there, and every request the module posts there is forwarded to
// the dispatcher. Runs on the host's user-interface thread.
#pragma once

#include "Common/ConnectorComponent.h"
#include "Relay/ImmutableString.h"

namespace AC {

class ACMessage;

class MediaCollectionConnector final : public ConnectorComponent {
 public:
  // Registers the station and listens on it for the connector's whole life.
  MediaCollectionConnector();
  // Stops listening and disposes of the station.
  ~MediaCollectionConnector() override;

  static const Relay::ImmutableString& StationName();

  // Recognises a request by its message id and forwards it; any other message is
  // ignored. Exceptions from the project or the dispatcher propagate.
  void HandleMessage(const Relay::Message& message) override;

  DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(DK_OVERRIDE_NOTIFIER_OPERATION)

  // Makes the request's media infos known to the project as the request asks (the
  // force-load and need-save flags); the request itself is left unchanged.
  static void RegisterMessageMediaInfos(const ACMessage& request);
};

}  // namespace AC
