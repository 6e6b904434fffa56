// Every operation of the notifier interface as one call each, with every argument
// at its default (null GUIDs, empty lists and texts, status 0), taken from the
// protocol's operation rows (Protocol/Operations.h) so that no operation can be
// missed:
//
//   for (const auto& [name, call] : fakes::EveryNotifierOperation()) call(*notifier);
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Deck/IAssetLibraryNotifier.h"
#include "Protocol/Operations.h"

namespace fakes {

using NotifierCall = std::function<void(DK::IAssetLibraryNotifier&)>;

namespace detail {

template <class... P>
NotifierCall CallWithDefaults(void (DK::IAssetLibraryNotifier::*member)(P...)) {
  return [member](DK::IAssetLibraryNotifier& notifier) { (notifier.*member)(std::decay_t<P>{}...); };
}

}  // namespace detail

inline const std::vector<std::pair<std::string, NotifierCall>>& EveryNotifierOperation() {
  static const auto sCalls = [] {
    std::vector<std::pair<std::string, NotifierCall>> calls;
    AC::protocol::ForEachOperation([&](const auto& row, auto member) {
      calls.emplace_back(std::string(row.name), detail::CallWithDefaults(member));
    });
    return calls;
  }();
  return sCalls;
}

}  // namespace fakes
