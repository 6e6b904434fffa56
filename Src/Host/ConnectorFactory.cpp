/*
 * Picks the connector kind from the project library's media-collection setting:
 * MediaCollectionConnector when that setting asks for it, GlintLibraryConnector otherwise.
 */
#include "Host/ConnectorFactory.h"

#include "Common/ConnectorComponent.h"
#include "Deck/Project.h"
#include "MediaCollection/MediaCollectionConnector.h"
#include "Panel/GlintLibraryConnector.h"

namespace AC {

Relay::InterfaceRef<DK::IAssetLibraryNotifier> CreateConnectorForProject(SHD::IShelfDispatcher* dispatcher) {
  if (DK::QVUtilities::NeedEnableMediaCollection()) return CreateConnector<MediaCollectionConnector>(dispatcher);
  return CreateConnector<GlintLibraryConnector>(dispatcher);
}

}  // namespace AC
