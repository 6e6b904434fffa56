#include "StandIns/StandIns.h"

#include <optional>

#include "Deck/Project.h"
#include "PanexManager/PanexManager.h"
#include "Relay/Log.h"
#include "Relay/RegistryKey.h"
#include "Relay/Station.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "ViewKit/MessageBox.h"
#include "kiln/Contract.h"
#include "kiln/Directories.h"
#include "kiln/Guid.h"

namespace StandIns {

void ResetAllForTesting() {
  // The observers go first, so that what the resets below drop reaches no test or
  // trace.
  Relay::StationUtils::SetPostObserver({});
  SHD::SetDispatcherCallObserver({});
  DK::QVLibrarySupport::SetCallObserver({});
  kiln::debug::SetContractReportHandler({});
  Relay::Log::SetObserver({});

  kiln::utility::Guid::SeedUniqueSequence(std::nullopt);
  DK::QVLibrarySupport::SetFixedFileTime(std::nullopt);
  DK::QVUtilities::SetNeedEnableMediaCollection(true);
  SHD::SetProjectFolder({});

  DK::QVProject::GetInstance()->ResetForTesting();
  PanexManager::ResetForTesting();
  VK::ResetMessageBoxesForTesting();
  Relay::Log::ResetForTesting();
  Relay::RegistryKey::ResetForTesting();
  kiln::filesupport::Dir::ResetForTesting();
  // The stations, their queue and the UI thread's binding go last, after every
  // stand-in that posts to them.
  Relay::StationUtils::ResetForTesting();
}

}  // namespace StandIns
