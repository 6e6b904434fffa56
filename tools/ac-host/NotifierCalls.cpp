#include "NotifierCalls.h"

#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <type_traits>

namespace AC::tools {
namespace {

using N = DK::IAssetLibraryNotifier;

template <class T>
T DefaultArgument() {
  if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
    return kilnmedia::kTime_Invalid;
  } else {
    return T{};
  }
}

template <class T>
T ReadArgument(const Json& arguments, const char* name, const std::string& field) {
  T value = DefaultArgument<T>();
  const auto found = arguments.find(name);
  if (found != arguments.end()) FromJson(*found, field + "." + name, value);
  return value;
}

struct Operation {
  std::vector<std::string> parameters;
  std::function<void(N&, const Json&, const std::string&)> call;
};

// Binds a notifier operation to its parameter names.
template <class... P, std::size_t... I>
Operation Bind(void (N::*fn)(P...), std::array<const char*, sizeof...(P)> names, std::index_sequence<I...>) {
  return Operation{{names.begin(), names.end()},
                   [fn, names](N& notifier, const Json& arguments, const std::string& field) {
                     auto values = std::make_tuple(ReadArgument<std::decay_t<P>>(arguments, names[I], field)...);
                     (notifier.*fn)(std::get<I>(values)...);
                   }};
}
template <class... P>
Operation Bind(void (N::*fn)(P...), std::array<const char*, sizeof...(P)> names) {
  return Bind(fn, names, std::index_sequence_for<P...>());
}

const std::vector<std::pair<std::string, Operation>>& Operations() {
  // One operation a row, however long.
  // clang-format off
  static const std::vector<std::pair<std::string, Operation>> sOperations = {
      {"NotifyIngestStarted", Bind(&N::NotifyIngestStarted, {"taskID"})},
      {"NotifyIngestFinished", Bind(&N::NotifyIngestFinished, {"taskID"})},
      {"NotifyIngestCancelled", Bind(&N::NotifyIngestCancelled, {"taskID"})},
      {"NotifyIngestPaused", Bind(&N::NotifyIngestPaused, {"taskIDs"})},
      {"NotifyIngestResumed", Bind(&N::NotifyIngestResumed, {"taskIDs"})},
      {"NotifyImportItemsReady", Bind(&N::NotifyImportItemsReady, {"taskID", "taskItemID", "ingestItems", "customMetadata"})},
      {"NotifyReadXMPFromDiskFinished",
       Bind(&N::NotifyReadXMPFromDiskFinished, {"taskID", "msgID", "result", "mediaPath", "mediaInfoGUID", "timing", "xmp", "createTime", "lastModifyTime", "taskItemID"})},
      {"NotifyRequestThumbnailFinished",
       Bind(&N::NotifyRequestThumbnailFinished, {"taskID", "msgID", "result", "clipPath", "assetGUID", "startTime", "thumbnailPath", "taskItemID"})},
      {"NotifyOpenLoggingClipFinished", Bind(&N::NotifyOpenLoggingClipFinished, {"taskID", "msgID", "actionResult", "result"})},
      {"NotifyOpenRoughCutFinished", Bind(&N::NotifyOpenRoughCutFinished, {"taskID", "msgID", "actionResult", "result"})},
      {"NotifyAssetItemsClosed", Bind(&N::NotifyAssetItemsClosed, {"taskID", "msgID", "items"})},
      {"NotifyAssetItemsOpened", Bind(&N::NotifyAssetItemsOpened, {"taskID", "msgID", "items"})},
      {"NotifyCreateRoughCutFinished",
       Bind(&N::NotifyCreateRoughCutFinished, {"taskID", "msgID", "result", "errorText", "fileContent", "mediaInfos"})},
      {"NotifySaveAssets", Bind(&N::NotifySaveAssets, {"taskID", "msgID", "mediaInfos"})},
      {"NotifySaveAsset", Bind(&N::NotifySaveAsset, {"taskID", "msgID", "item", "mediaInfo"})},
      {"NotifyTriggerSaveAssetsFinished", Bind(&N::NotifyTriggerSaveAssetsFinished, {"taskID", "msgID", "result", "mediaInfos"})},
      {"NotifyTriggerSaveAssetFinished", Bind(&N::NotifyTriggerSaveAssetFinished, {"taskID", "msgID", "result", "item", "mediaInfo"})},
      {"NotifyWriteXMPToDiskFinished", Bind(&N::NotifyWriteXMPToDiskFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyXMPFileTimeChanged", Bind(&N::NotifyXMPFileTimeChanged, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyWriteRoughCutToDiskFinished", Bind(&N::NotifyWriteRoughCutToDiskFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyAppendClipsFinished", Bind(&N::NotifyAppendClipsFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifySendToSplicerFinished", Bind(&N::NotifySendToSplicerFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyDeleteAssetsFinished", Bind(&N::NotifyDeleteAssetsFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyCloseAssetsFinished", Bind(&N::NotifyCloseAssetsFinished, {"taskID", "msgID", "result", "errorText"})},
      {"NotifyAssetDirtyStateChanged", Bind(&N::NotifyAssetDirtyStateChanged, {"taskID", "msgID", "item", "dirty"})},
      {"NotifyAppExit", Bind(&N::NotifyAppExit, {"taskID", "msgID"})},
      {"NotifyLibraryUnload", Bind(&N::NotifyLibraryUnload, {"taskID", "msgID"})},
      {"NotifyExportFinished", Bind(&N::NotifyExportFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyReadRoughCutFromDiskFinished",
       Bind(&N::NotifyReadRoughCutFromDiskFinished, {"taskID", "msgID", "result", "roughCutPath", "roughCutGUID", "clips", "taskItemID"})},
      {"NotifyAssetMediaInfoState", Bind(&N::NotifyAssetMediaInfoState, {"taskID", "msgID", "mediaInfo", "result"})},
      {"NotifyCreateRoughCut", Bind(&N::NotifyCreateRoughCut, {"taskID", "msgID"})},
      {"NotifyAppendToRoughCut", Bind(&N::NotifyAppendToRoughCut, {"taskID", "msgID"})},
      {"NotifySelectAssetsFinished", Bind(&N::NotifySelectAssetsFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyRegisterMonitorXMPFinished", Bind(&N::NotifyRegisterMonitorXMPFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyUnregisterMonitorXMPFinished", Bind(&N::NotifyUnregisterMonitorXMPFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyRefreshXMPFinished", Bind(&N::NotifyRefreshXMPFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyXMPChanged", Bind(&N::NotifyXMPChanged, {"taskID", "msgID", "mediaInfos"})},
      {"NotifyReSyncAssetFinished", Bind(&N::NotifyReSyncAssetFinished, {"taskID", "msgID", "result", "actionResults"})},
      {"NotifyUpdateXMPWithCustomDataFinished",
       Bind(&N::NotifyUpdateXMPWithCustomDataFinished, {"taskID", "msgID", "result", "mediaInfos"})},
  };
  // clang-format on
  return sOperations;
}

}  // namespace

void CallNotifier(DK::IAssetLibraryNotifier& notifier, const std::string& operation, const Json& arguments,
                  const std::string& field) {
  for (const auto& [name, op] : Operations()) {
    if (name != operation) continue;
    if (!arguments.is_object()) throw JsonFieldError(field, "expected an object of arguments");
    for (const auto& [argument, value] : arguments.items()) {
      bool known = false;
      for (const std::string& parameter : op.parameters) known = known || parameter == argument;
      if (!known) throw JsonFieldError(field + "." + argument, "not a parameter of " + operation);
    }
    op.call(notifier, arguments, field);
    return;
  }
  throw JsonFieldError("operation", "unknown notifier operation \"" + operation + "\"");
}

std::vector<std::pair<std::string, std::vector<std::string>>> NotifierSignatures() {
  std::vector<std::pair<std::string, std::vector<std::string>>> signatures;
  for (const auto& [name, op] : Operations()) signatures.emplace_back(name, op.parameters);
  return signatures;
}

}  // namespace AC::tools
