// What both connectors are in the component model: the project's notifier, the
// host's private handle, and a listener of a station. Reference counting and
// QueryInterface come from Relay::ComponentImpl; this adds the dispatcher slot.
#pragma once

#include "Common/IAssetConnectorPrivate.h"
#include "Deck/IAssetLibraryNotifier.h"
#include "Relay/Component.h"
#include "Relay/Message.h"
#include "ShelfDispatcher/IShelfDispatcher.h"

namespace AC {

class ConnectorComponent : public Relay::ComponentImpl<DK::IAssetLibraryNotifier, IAssetConnectorPrivate>,
                           public Relay::Listener {
 public:
  void SetDispatcher(SHD::IShelfDispatcher* dispatcher) override { mDispatcher = dispatcher; }
  // The connector as a notifier, with one reference added for the caller.
  virtual DK::IAssetLibraryNotifier* GetNotifier() {
    AddRef();
    return this;
  }

 protected:
  // Throws Relay::NullInterfaceException when no dispatcher is set.
  SHD::IShelfDispatcher& Dispatcher() const {
    if (!mDispatcher) throw Relay::NullInterfaceException("connector has no dispatcher");
    return *mDispatcher;
  }

 private:
  SHD::IShelfDispatcher* mDispatcher = nullptr;
};

// Builds a connector of type T the way the host expects of both kinds: create it
// through the component model, give it the dispatcher, and return its notifier
// interface (empty when it does not answer one). Throws
// Relay::NullInterfaceException when no object results.
template <class T>
Relay::InterfaceRef<DK::IAssetLibraryNotifier> CreateConnector(SHD::IShelfDispatcher* dispatcher) {
  Relay::InterfaceRef<T> connector = Relay::CreateComponent<T>();
  if (!connector) throw Relay::NullInterfaceException("connector could not be created");
  connector->SetDispatcher(dispatcher);
  return Relay::QueryInterfaceRef<DK::IAssetLibraryNotifier>(connector.get());
}

}  // namespace AC
