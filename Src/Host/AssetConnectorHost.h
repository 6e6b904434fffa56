// The process-wide owner of the active connector and the two dispatchers.
#pragma once

#include <boost/shared_ptr.hpp>

#include "Deck/IAssetLibraryNotifier.h"
#include "Relay/RelayUnknown.h"
#include "ShelfDispatcher/IShelfDispatcher.h"

namespace AC {

class AssetConnectorHost {
 public:
  // Creates both dispatchers, builds the connector the project library asks for,
  // installs it as the project's notifier and hands it to both dispatchers. Fields
  // already filled are released if a step throws.
  AssetConnectorHost();
  // Releases the idle dispatcher, then the working dispatcher, then the connector.
  ~AssetConnectorHost();
  AssetConnectorHost(const AssetConnectorHost&) = delete;
  AssetConnectorHost& operator=(const AssetConnectorHost&) = delete;

  // The host; a contract violation (kiln::config::Error) while there is none.
  static boost::shared_ptr<AssetConnectorHost> GetAssetConnectorHost();

  // Points the connector at the working (true) or idle dispatcher.
  void UseDispatcher(bool working);

  const Relay::InterfaceRef<DK::IAssetLibraryNotifier>& GetConnector() const { return mConnector; }

 private:
  Relay::InterfaceRef<DK::IAssetLibraryNotifier> mConnector;
  Relay::InterfaceRef<SHD::IShelfDispatcher> mDispatcher;
  Relay::InterfaceRef<SHD::IShelfDispatcher> mIdleDispatcher;
};

}  // namespace AC
