// The project's 39 notifier operations, callable by name with JSON arguments named
// as the operations' rows name them (Protocol/Events.h).
#pragma once

#include <string>
#include <vector>

#include "Deck/IAssetLibraryNotifier.h"
#include "RecordJson.h"

namespace AC::tools {

// Calls the operation on the notifier with the arguments (an object keyed by
// parameter name; a missing argument takes its default: null GUID, empty text or
// list, status 0, invalid time). Throws JsonFieldError for an unknown operation or
// argument, or an argument of the wrong type; `field` names the arguments object.
void CallNotifier(DK::IAssetLibraryNotifier& notifier, const std::string& operation, const Json& arguments,
                  const std::string& field);

}  // namespace AC::tools
