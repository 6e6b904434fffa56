// The one place that knows both kinds of connector.
#pragma once

#include "Deck/IAssetLibraryNotifier.h"
#include "Relay/RelayUnknown.h"
#include "ShelfDispatcher/IShelfDispatcher.h"

namespace AC {

// Builds the connector the project library asks for (NeedEnableMediaCollection),
// working against the given dispatcher.
Relay::InterfaceRef<DK::IAssetLibraryNotifier> CreateConnectorForProject(SHD::IShelfDispatcher* dispatcher);

}  // namespace AC
