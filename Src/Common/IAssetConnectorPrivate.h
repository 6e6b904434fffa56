// The connectors' private side: which dispatcher requests go to.
#pragma once

#include "Relay/RelayUnknown.h"
#include "ShelfDispatcher/IShelfDispatcher.h"

namespace AC {

class IAssetConnectorPrivate : public RelayUnknown {
 public:
  static const kiln::utility::Guid& IID() {
    static const kiln::utility::Guid sIID("05CB16FD-091F-4D0C-9B73-97E030715A93");
    return sIID;
  }
  // Stores the pointer without taking a reference; the host keeps the dispatcher
  // alive while the connector uses it.
  virtual void SetDispatcher(SHD::IShelfDispatcher* dispatcher) = 0;
};

}  // namespace AC
