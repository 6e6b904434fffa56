// Every operation of the notifier interface as one call each, with every argument
// at its default (null GUIDs, empty lists and texts, status 0), taken from the
// operation list (Deck/NotifierOperations.h) so that no operation can be missed:
//
//   for (const auto& [name, call] : fakes::EveryNotifierOperation()) call(*notifier);
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Deck/IAssetLibraryNotifier.h"
#include "Deck/NotifierOperations.h"

namespace fakes {

using NotifierCall = std::function<void(DK::IAssetLibraryNotifier&)>;

namespace detail {

template <class F, class R, class... A>
void InvokeWithDefaults(F& f, R (F::*)(A...) const) {
  f(std::decay_t<A>{}...);
}

// Never built: its scope gives the operation list the interface's names (Guid,
// Status, ...), as an override's would.
struct NotifierScope : DK::IAssetLibraryNotifier {
  static std::vector<std::pair<std::string, NotifierCall>> Calls() {
#define FAKES_EVERY_CALL(Name, Parameters, Arguments)       \
  {#Name, [](DK::IAssetLibraryNotifier& n) {                \
     auto call = [&n] Parameters { n.Name Arguments; };     \
     InvokeWithDefaults(call, &decltype(call)::operator()); \
   }},
    return {DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(FAKES_EVERY_CALL)};
#undef FAKES_EVERY_CALL
  }
};

}  // namespace detail

inline const std::vector<std::pair<std::string, NotifierCall>>& EveryNotifierOperation() {
  static const auto sCalls = detail::NotifierScope::Calls();
  return sCalls;
}

}  // namespace fakes
