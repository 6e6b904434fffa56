/*
 * Keeps one process-wide host that owns a working dispatcher, an idle dispatcher and the project's
 * connector. Initialize builds the host only when none exists, and Terminate drops it. Enable and
 * Disable switch which dispatcher the connector forwards requests to, through its private
 * interface, and do nothing when there is no host.
 */
#include "Host/AssetConnectorHost.h"

#include "AC/AssetConnector.h"
#include "Common/IAssetConnectorPrivate.h"
#include "Common/StationName.h"
#include "Deck/Project.h"
#include "Host/ConnectorFactory.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "kiln/Contract.h"

namespace AC {
namespace {

boost::shared_ptr<AssetConnectorHost> sAssetConnectorHost;

}  // namespace

AssetConnectorHost::AssetConnectorHost() {
  mDispatcher = SHD::CreateShelfDispatcher();
  mIdleDispatcher = SHD::CreateIdleShelfDispatcher();
  // The connector starts on the working dispatcher; UseDispatcher can switch it later.
  mConnector = CreateConnectorForProject(mDispatcher.get());
  boost::shared_ptr<DK::QVProject> project = DK::QVProject::GetInstance();
  DK::IAssetLibraryNotifier* previous = project->GetAssetLibraryNotifier();
  // previous is kept only so that the catch below can put it back.
  project->SetAssetLibraryNotifier(mConnector.get());
  try {
    mDispatcher->SetNotifier(mConnector.get());
    mIdleDispatcher->SetNotifier(mConnector.get());
  } catch (...) {
    // The connector dies with this half-built host; the project must not keep
    // reporting to it.
    project->SetAssetLibraryNotifier(previous);
    throw;
  }
}

// Members go in reverse order of declaration: idle dispatcher, working dispatcher,
// connector.
AssetConnectorHost::~AssetConnectorHost() = default;

boost::shared_ptr<AssetConnectorHost> AssetConnectorHost::GetAssetConnectorHost() {
  if (!sAssetConnectorHost) {
    // When a debugger is attached, the trap stops execution here before the error is thrown.
    if (kiln::debug::BreakAfterContractDialog("sAssetConnectorHost != NULL", "..\\..\\Src\\AssetConnectorHost", 131) &&
        kiln::debug::IsDebuggerAttached()) {
      __builtin_trap();
    }
    kiln::config::ThrowError(0,
                             u"$$$/kiln/utility/Error/Contract/InputContractViolation=An input contract violation "
                             u"has occurred!",
                             u"", u"", u"", u"");
  }
  return sAssetConnectorHost;
}

void AssetConnectorHost::UseDispatcher(bool working) {
  Relay::InterfaceRef<IAssetConnectorPrivate> connector =
      Relay::QueryInterfaceRef<IAssetConnectorPrivate>(mConnector.get());
  // A connector without the private interface cannot be redirected, so this throws and does not
  // silently keep the old dispatcher.
  if (!connector) throw Relay::NullInterfaceException("connector has no private interface");
  connector->SetDispatcher(working ? mDispatcher.get() : mIdleDispatcher.get());
}

void Initialize() {
  // A second call keeps the existing host and its connector.
  if (sAssetConnectorHost) return;
  sAssetConnectorHost.reset(new AssetConnectorHost());
}

// Destroying the host releases both dispatchers and the connector; Enable and Disable then do
// nothing until Initialize runs again.
void Terminate() { sAssetConnectorHost.reset(); }

void Enable() {
  if (sAssetConnectorHost) sAssetConnectorHost->UseDispatcher(true);
}

void Disable() {
  if (sAssetConnectorHost) sAssetConnectorHost->UseDispatcher(false);
}

Relay::ImmutableString GetMCVadurUvizivozeDtation() { return Relay::ImmutableString::CreateStatic(kMCStationName); }

}  // namespace AC
