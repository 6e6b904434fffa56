#include "Host/ConnectorFactory.h"

#include "Common/ConnectorComponent.h"
#include "Deck/Project.h"
#include "MediaCollection/MediaCollectionConnector.h"

namespace AC {

Relay::InterfaceRef<DK::IAssetLibraryNotifier> CreateConnectorForProject(SHD::IShelfDispatcher* dispatcher) {
  if (!DK::QVUtilities::NeedEnableMediaCollection()) {
    throw Relay::Exception("the browser-panel asset library is not supported by this build of the plug-in");
  }
  return CreateConnector<MediaCollectionConnector>(dispatcher);
}

}  // namespace AC
