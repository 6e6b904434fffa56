// The notifier's operations as members of DK::IAssetLibraryNotifier, in slot order,
// beside their rows in kOperations (Protocol/Events.h): the code that calls or
// records every operation alike (the reference host's bindings, the recording
// fake, the generic tests) takes the member and the row's argument names from here.
// A member whose parameter count differs from its row's argument names does not
// compile.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "Deck/IAssetLibraryNotifier.h"
#include "Protocol/Events.h"

namespace AC::protocol {

namespace detail {
using N = DK::IAssetLibraryNotifier;
}  // namespace detail

inline constexpr auto kOperationMembers = std::make_tuple(
    &detail::N::NotifyIngestStarted, &detail::N::NotifyIngestFinished, &detail::N::NotifyIngestCancelled,
    &detail::N::NotifyIngestPaused, &detail::N::NotifyIngestResumed, &detail::N::NotifyImportItemsReady,
    &detail::N::NotifyReadXMPFromDiskFinished, &detail::N::NotifyRequestThumbnailFinished,
    &detail::N::NotifyOpenLoggingClipFinished, &detail::N::NotifyOpenRoughCutFinished,
    &detail::N::NotifyAssetItemsClosed, &detail::N::NotifyAssetItemsOpened, &detail::N::NotifyCreateRoughCutFinished,
    &detail::N::NotifySaveAssets, &detail::N::NotifySaveAsset, &detail::N::NotifyTriggerSaveAssetsFinished,
    &detail::N::NotifyTriggerSaveAssetFinished, &detail::N::NotifyWriteXMPToDiskFinished,
    &detail::N::NotifyXMPFileTimeChanged, &detail::N::NotifyWriteRoughCutToDiskFinished,
    &detail::N::NotifyAppendClipsFinished, &detail::N::NotifySendToSplicerFinished,
    &detail::N::NotifyDeleteAssetsFinished, &detail::N::NotifyCloseAssetsFinished,
    &detail::N::NotifyAssetDirtyStateChanged, &detail::N::NotifyAppExit, &detail::N::NotifyLibraryUnload,
    &detail::N::NotifyExportFinished, &detail::N::NotifyReadRoughCutFromDiskFinished,
    &detail::N::NotifyAssetMediaInfoState, &detail::N::NotifyCreateRoughCut, &detail::N::NotifyAppendToRoughCut,
    &detail::N::NotifySelectAssetsFinished, &detail::N::NotifyRegisterMonitorXMPFinished,
    &detail::N::NotifyUnregisterMonitorXMPFinished, &detail::N::NotifyRefreshXMPFinished, &detail::N::NotifyXMPChanged,
    &detail::N::NotifyReSyncAssetFinished, &detail::N::NotifyUpdateXMPWithCustomDataFinished);

static_assert(std::tuple_size_v<decltype(kOperationMembers)> == kOperations.size());

namespace detail {
template <class... P>
constexpr std::size_t Arity(void (N::*)(P...)) {
  return sizeof...(P);
}
template <std::size_t... I>
constexpr bool AritiesMatch(std::index_sequence<I...>) {
  return ((Arity(std::get<I>(kOperationMembers)) == CountSet(kOperations[I].arguments)) && ...);
}
}  // namespace detail
static_assert(detail::AritiesMatch(std::make_index_sequence<kOperations.size()>()),
              "an operation's row names as many arguments as its member has parameters");

// Calls f(row, member) for each operation, in slot order.
template <class F>
void ForEachOperation(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) { (f(kOperations[I], std::get<I>(kOperationMembers)), ...); }
  (std::make_index_sequence<kOperations.size()>());
}

}  // namespace AC::protocol
