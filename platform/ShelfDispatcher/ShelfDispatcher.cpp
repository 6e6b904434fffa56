/*
 * Implements the asset library dispatcher twice over one shared base. Every operation packs its
 * arguments into a named DispatcherCall and shows it to the process-wide call observer, if one is
 * set. When the concrete dispatcher has an answer for that operation, the base schedules it. The
 * idle dispatcher never answers, while the reference dispatcher posts each answer to a station of
 * its own. When the host delivers the user-interface queue, the answer runs against the notifier
 * set at that moment and a WorkRoot fixed at construction, so sidecar and rough-cut files are only
 * read or written through that root. Every operation returns 0 at once; results arrive only
 * through the notifier.
 */
#include "ShelfDispatcher/ShelfDispatcher.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include <optional>

#include "Deck/Project.h"
#include "Relay/Component.h"
#include "Relay/Station.h"
#include "Relay/StringUtils.h"
#include "ShelfDispatcher/WorkRoot.h"

namespace SHD {

// Searches the arguments by name in order, and the first match wins. An unknown name throws
// std::out_of_range rather than returning a default.
const ArgumentValue& DispatcherCall::operator[](const char* name) const {
  for (const Argument& argument : arguments) {
    if (std::string_view(argument.name) == name) return argument.value;
  }
  throw std::out_of_range("DispatcherCall: no argument named " + std::string(name));
}

namespace {

using Guid = kiln::utility::Guid;
using Arguments = std::vector<Argument>;
using Notifier = DK::IAssetLibraryNotifier;
using Answer = void (*)(Notifier&, const DispatcherCall&, const WorkRoot&);

// Only the top bit is set, so after the cast this is the most negative int32. It is the nonzero
// status used for every failure here.
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000000u);
// The content of every rough cut that CreateRoughCut makes. The same text, converted to UTF-16, is
// reported as the new media info's content.
const char kEmptyRoughCut[] = "<roughCut/>\n";
// Far beyond any XMP packet; a file larger than this is not read into an answer.
constexpr std::size_t kMaxSidecarBytes = 64u << 20;

// Guards both sObserver and sProjectFolder. Readers copy the value out under the lock and use the
// copy without holding it.
std::mutex sObserverMutex;
std::function<void(const DispatcherCall&)> sObserver;
// Read only when a ReferenceDispatcher is constructed, so a change reaches only dispatchers
// created afterwards.
kiln::UTF16String sProjectFolder;

kiln::UTF16String CurrentProjectFolder() {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  return sProjectFolder;
}

std::function<void(const DispatcherCall&)> CurrentObserver() {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  // Returning a copy lets Handle call the observer unlocked. An observer that replaces itself or
  // calls an operation therefore does not block on this mutex.
  return sObserver;
}

// Action results the reference dispatcher reports: success for every asset.
boost::shared_ptr<DK::ActionResult> Success(const Guid& assetID, const kiln::UTF16String& path) {
  // Fields not set here keep what the ActionResult constructor gives them. Failure builds on this
  // record and overrides only resultCode and errorMessage.
  boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult);
  result->assetID = assetID;
  result->path = path;
  return result;
}
boost::shared_ptr<DK::ActionResult> Success(const IShelfDispatcher::ItemPtr& item) {
  // A null item still yields a record, with an empty GUID and path, so each list entry gets
  // exactly one result.
  return item ? Success(item->GetAssetGUID(), item->GetMediaPath()) : Success(Guid(), {});
}
boost::shared_ptr<DK::ActionResult> Success(const IShelfDispatcher::MediaInfoPtr& info) {
  return info ? Success(info->GetAssetMediaInfoGUID(), info->GetMediaPath()) : Success(Guid(), {});
}
boost::shared_ptr<DK::ActionResult> Success(const boost::shared_ptr<DK::FileInfo>& file) {
  return file ? Success(file->assetID, file->path) : Success(Guid(), {});
}
// Used for plain path lists such as the monitored files. No asset GUID is known, so it stays
// empty.
boost::shared_ptr<DK::ActionResult> Success(const kiln::UTF16String& path) { return Success(Guid(), path); }

boost::shared_ptr<DK::ActionResult> Failure(const Guid& assetID, const kiln::UTF16String& path,
                                            const std::string& why) {
  // Starts from a success record so that the asset and path are filled in the same way for both
  // outcomes.
  boost::shared_ptr<DK::ActionResult> result = Success(assetID, path);
  result->resultCode = kFailure;
  result->errorMessage = Relay::MakeString(why);
  return result;
}

// File times of a path below the root; empty for a path that is refused, missing
// or leads outside, so that no answer reports on a file outside the root.
kiln::UTF16String CreateTimeOf(const WorkRoot& root, const kiln::UTF16String& path) {
  const std::optional<kiln::UTF16String> real = root.RealPathInside(path);
  // The time is read from the resolved real path, not from the path as given.
  return real ? DK::QVLibrarySupport::GetFileCreateTime(*real) : kiln::UTF16String();
}
kiln::UTF16String ModifyTimeOf(const WorkRoot& root, const kiln::UTF16String& path) {
  const std::optional<kiln::UTF16String> real = root.RealPathInside(path);
  return real ? DK::QVLibrarySupport::GetFileModifyTime(*real) : kiln::UTF16String();
}

// The XMP packet of a media info goes to its sidecar beside the media file. The
// media path itself is checked first: its sidecar path is derived from it, and a
// path that is its own sidecar would make the media file the target.
boost::shared_ptr<DK::ActionResult> WriteSidecar(const WorkRoot& root, const IShelfDispatcher::MediaInfoPtr& info) {
  if (!info) return Failure(Guid(), {}, "no media info");
  const kiln::UTF16String& media = info->GetMediaPath();
  // Checked before the sidecar path is derived, so a refused media path never leads to a write,
  // even when its sidecar would pass.
  if (std::string why = root.Check(media); !why.empty()) return Failure(info->GetAssetMediaInfoGUID(), media, why);
  const kiln::UTF16String sidecar = DK::QVLibrarySupport::SidecarPath(media);
  if (sidecar == media) {
    return Failure(info->GetAssetMediaInfoGUID(), media, "refused: the media path is its own sidecar path");
  }
  const DK::XMPPacket& xmp = info->GetXMPString();
  // A null packet writes an empty sidecar. MayReplace lets an existing sidecar be overwritten.
  const std::string why =
      root.Write(sidecar, WorkRoot::Kind::Sidecar, WorkRoot::Existing::MayReplace, xmp ? *xmp : std::string());
  if (!why.empty()) return Failure(info->GetAssetMediaInfoGUID(), media, why);
  boost::shared_ptr<DK::ActionResult> result = Success(info);
  // The times reported are those of the sidecar just written, not those of the media file.
  result->createTime = CreateTimeOf(root, sidecar);
  result->lastModifyTime = ModifyTimeOf(root, sidecar);
  return result;
}

// A rough cut's file content goes to its path; only rough-cut media infos are
// written here, and only over a rough cut, so that a media file is never replaced.
boost::shared_ptr<DK::ActionResult> WriteRoughCut(const WorkRoot& root, const IShelfDispatcher::MediaInfoPtr& info) {
  if (!info) return Failure(Guid(), {}, "no media info");
  if (info->GetAssetMediaType() != DK::kAssetMediaType_RoughCut) {
    return Failure(info->GetAssetMediaInfoGUID(), info->GetMediaPath(), "refused: not a rough cut");
  }
  // The UTF-16 file content is converted to UTF-8 before it is written. MayReplace lets an
  // existing rough cut be overwritten.
  const std::string why = root.Write(info->GetMediaPath(), WorkRoot::Kind::RoughCut, WorkRoot::Existing::MayReplace,
                                     Relay::MakeStdString(info->GetFileContent()));
  return why.empty() ? Success(info) : Failure(info->GetAssetMediaInfoGUID(), info->GetMediaPath(), why);
}

// Any nonzero record makes the whole answer fail. An empty list counts as success (0).
std::int32_t StatusOf(const DK::ActionResultList& results) {
  for (const auto& result : results) {
    if (result->resultCode != 0) return kFailure;
  }
  return 0;
}

template <class List>
DK::ActionResultList SuccessForEach(const List& list) {
  DK::ActionResultList results;
  for (const auto& entry : list) results.push_back(Success(entry));
  return results;
}

// How the reference dispatcher answers each request, by operation. Requests that
// are missing here are only recorded.
const std::map<std::string, Answer>& Answers() {
  using D = const DispatcherCall&;
  using R = const WorkRoot&;
  using Items = DK::AssetItemList;
  using Infos = DK::AssetMediaInfoList;
  // Built once on first call, which C++ makes thread-safe. The lambdas capture nothing, so each
  // converts to the plain Answer function pointer.
  static const std::map<std::string, Answer> sAnswers = {
      {"ImportXMP",
       [](Notifier& n, D c, R root) {
         const auto& path = c.Get<kiln::UTF16String>("path");
         DK::XMPPacket xmp(new std::string);
         std::string why = root.Check(path);
         std::string bytes;
         // The sidecar is read only when the media path passes Check, and at most kMaxSidecarBytes
         // are accepted. Any refusal leaves the packet an empty string.
         if (why.empty()) why = root.Read(DK::QVLibrarySupport::SidecarPath(path), kMaxSidecarBytes, bytes);
         if (why.empty()) *xmp = std::move(bytes);
         // On refusal the status is kFailure, but the answer is still sent. Its times are empty
         // for a path outside the root.
         n.NotifyReadXMPFromDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), why.empty() ? 0 : kFailure, path,
                                         c.Get<Guid>("mediaInfoGUID"), DK::MediaTimingInfo(), xmp,
                                         CreateTimeOf(root, path), ModifyTimeOf(root, path), c.Get<Guid>("taskItemID"));
       }},
      {"DeleteAssets",
       [](Notifier& n, D c, R) {
         // No file is touched; each item simply gets a success record.
         n.NotifyDeleteAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                      SuccessForEach(c.Get<Items>("items")));
       }},
      {"TriggerSaveAssets",
       [](Notifier& n, D c, R) {
         // Answered at once with status 0 and an empty result list; CloseAssets below answers the
         // same way.
         n.NotifyTriggerSaveAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {});
       }},
      {"CloseAssets",
       [](Notifier& n, D c, R) { n.NotifyCloseAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {}); }},
      {"RequestThumbnail",
       [](Notifier& n, D c, R) {
         const auto& clipPath = c.Get<kiln::UTF16String>("clipPath");
         // The thumbnail path is the clip path with ".jpg" appended, so "clip.mov" gives
         // "clip.mov.jpg". No image is made here.
         n.NotifyRequestThumbnailFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, clipPath,
                                          c.Get<Guid>("assetGUID"), c.Get<kilnmedia::TickTime>("startTime"),
                                          clipPath + u".jpg", c.Get<Guid>("taskItemID"));
       }},
      {"FinishImportFile", [](Notifier& n, D c, R) { n.NotifyIngestFinished(c.Get<Guid>("taskID")); }},
      {"OpenLoggingClip",
       [](Notifier& n, D c, R) {
         // The item's record is the single result, and a null item gives an empty-GUID record.
         n.NotifyOpenLoggingClipFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"),
                                         Success(c.Get<IShelfDispatcher::ItemPtr>("item")), 0);
       }},
      {"OpenRoughCut",
       [](Notifier& n, D c, R) {
         n.NotifyOpenRoughCutFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"),
                                      Success(c.Get<IShelfDispatcher::ItemPtr>("item")), 0);
       }},
      {"CreateRoughCut",
       [](Notifier& n, D c, R root) {
         const auto& path = c.Get<kiln::UTF16String>("filePath");
         // MustNotExist keeps any existing file from being replaced. On refusal, the reason goes
         // back as the error text, with no content and no media info.
         const std::string why =
             root.Write(path, WorkRoot::Kind::RoughCut, WorkRoot::Existing::MustNotExist, kEmptyRoughCut);
         if (!why.empty()) {
           n.NotifyCreateRoughCutFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), kFailure, Relay::MakeString(why),
                                          {}, {});
           return;
         }
         const kiln::UTF16String content = Relay::MakeString(kEmptyRoughCut);
         // On success, a media info with a fresh unique GUID describes the new file, with its
         // times read back from disk through the root.
         n.NotifyCreateRoughCutFinished(
             c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {}, content,
             {DK::AssetMediaInfo::CreateRoughCutMediaInfo(Guid::CreateUnique(), path, content, CreateTimeOf(root, path),
                                                          ModifyTimeOf(root, path), {}, {})});
       }},
      {"AppendClips",
       [](Notifier& n, D c, R) {
         n.NotifyAppendClipsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                     SuccessForEach(c.Get<Items>("items")));
       }},
      {"SendToSplicer",
       [](Notifier& n, D c, R) {
         n.NotifySendToSplicerFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                       SuccessForEach(c.Get<Items>("items")));
       }},
      {"SelectAssets",
       [](Notifier& n, D c, R) {
         n.NotifySelectAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                      SuccessForEach(c.Get<Items>("items")));
       }},
      {"WriteXMPToDisk",
       [](Notifier& n, D c, R root) {
         // There is one record for the one media info, so the status is kFailure exactly when the
         // write was refused.
         const DK::ActionResultList results{WriteSidecar(root, c.Get<IShelfDispatcher::MediaInfoPtr>("mediaInfo"))};
         n.NotifyWriteXMPToDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), StatusOf(results), results);
       }},
      {"WriteRoughCutToDisk",
       [](Notifier& n, D c, R root) {
         const DK::ActionResultList results{WriteRoughCut(root, c.Get<IShelfDispatcher::MediaInfoPtr>("mediaInfo"))};
         n.NotifyWriteRoughCutToDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), StatusOf(results), results);
       }},
      {"ExportAssets",
       [](Notifier& n, D c, R) {
         n.NotifyExportFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"RegisterMonitorXMP",
       [](Notifier& n, D c, R) {
         n.NotifyRegisterMonitorXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                            SuccessForEach(c.Get<DK::StringList>("files")));
       }},
      {"UnregisterMonitorXMP",
       [](Notifier& n, D c, R) {
         n.NotifyUnregisterMonitorXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                              SuccessForEach(c.Get<DK::StringList>("files")));
       }},
      {"RefreshXMP",
       [](Notifier& n, D c, R) {
         n.NotifyRefreshXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                    SuccessForEach(c.Get<Infos>("mediaInfos")));
       }},
      {"ReSyncAssets",
       [](Notifier& n, D c, R) {
         n.NotifyReSyncAssetFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                     SuccessForEach(c.Get<DK::FileInfoList>("fileInfos")));
       }},
      {"UpdateXMPWithCustomData",
       [](Notifier& n, D c, R) {
         // Echoes the request's media infos back as the answer.
         n.NotifyUpdateXMPWithCustomDataFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                                 c.Get<Infos>("mediaInfos"));
       }},
  };
  return sAnswers;
}

// An answer waiting in the user-interface queue.
class AnswerMessage final : public Relay::MessageImpl<AnswerMessage> {
 public:
  // Holds the call by value, so it outlives the operation that made it.
  AnswerMessage(Answer answer, DispatcherCall call) : mAnswer(answer), mCall(std::move(call)) {}
  // Runs on the delivering thread, with the notifier and root its dispatcher holds at that moment.
  void Run(Notifier& notifier, const WorkRoot& root) const { mAnswer(notifier, mCall, root); }

 private:
  Answer mAnswer;
  DispatcherCall mCall;
};

class DispatcherBase : public Relay::ComponentImpl<IShelfDispatcher> {
 public:
  // Replaces any earlier notifier. Queued answers use whichever notifier is set when they are
  // delivered, and are skipped while it is null.
  Status SetNotifier(DK::IAssetLibraryNotifier* notifier) override {
    mNotifier = notifier;
    return 0;
  }
  Status ReservedSlot5() override {
    // Reserved slots go through Handle too, so the observer sees them; neither dispatcher here
    // answers them.
    return Handle("ReservedSlot5", [] { return Arguments{}; });
  }
  Status ImportXMP(const Guid& taskID, const Guid& msgID, const String& path, const Guid& mediaInfoGUID,
                   const Guid& taskItemID) override {
    return Handle("ImportXMP", [&] {
      return Arguments{{"taskID", taskID},
                       {"msgID", msgID},
                       {"path", path},
                       {"mediaInfoGUID", mediaInfoGUID},
                       {"taskItemID", taskItemID}};
    });
  }
  Status DeleteAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items, bool deleteOnDisk,
                      bool useLocalMediaFile) override {
    return Handle("DeleteAssets", [&] {
      return Arguments{{"taskID", taskID},
                       {"msgID", msgID},
                       {"items", items},
                       {"deleteOnDisk", deleteOnDisk},
                       {"useLocalMediaFile", useLocalMediaFile}};
    });
  }
  Status TriggerSaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("TriggerSaveAssets", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}};
    });
  }
  Status ReservedSlot9() override {
    return Handle("ReservedSlot9", [] { return Arguments{}; });
  }
  Status CloseAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("CloseAssets", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}}; });
  }
  Status RequestThumbnail(const Guid& taskID, const Guid& msgID, const String& clipPath,
                          const kilnmedia::TickTime& startTime, const Guid& assetGUID,
                          const Guid& taskItemID) override {
    return Handle("RequestThumbnail", [&] {
      return Arguments{{"taskID", taskID},       {"msgID", msgID},         {"clipPath", clipPath},
                       {"startTime", startTime}, {"assetGUID", assetGUID}, {"taskItemID", taskItemID}};
    });
  }
  Status FinishImportFile(const Guid& taskID, const Guid& msgID, const String& path, const Guid& taskItemID,
                          Status status, const String& errorMessage) override {
    return Handle("FinishImportFile", [&] {
      return Arguments{{"taskID", taskID},         {"msgID", msgID},   {"path", path},
                       {"taskItemID", taskItemID}, {"status", status}, {"errorMessage", errorMessage}};
    });
  }
  Status OpenLoggingClip(const Guid& taskID, const Guid& msgID, const ItemPtr& item) override {
    return Handle("OpenLoggingClip", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"item", item}}; });
  }
  Status OpenRoughCut(const Guid& taskID, const Guid& msgID, const ItemPtr& item) override {
    return Handle("OpenRoughCut", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"item", item}}; });
  }
  Status CreateRoughCut(const Guid& taskID, const Guid& msgID, const String& filePath,
                        bool useLocalRoughCutFile) override {
    return Handle("CreateRoughCut", [&] {
      return Arguments{
          {"taskID", taskID}, {"msgID", msgID}, {"filePath", filePath}, {"useLocalRoughCutFile", useLocalRoughCutFile}};
    });
  }
  Status AppendClips(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("AppendClips", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}}; });
  }
  Status SendToSplicer(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                       const DK::AssetMediaInfoList& mediaInfos) override {
    return Handle("SendToSplicer", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}, {"mediaInfos", mediaInfos}};
    });
  }
  Status SelectAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("SelectAssets", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}}; });
  }
  Status OpenIngestDialog(const Guid& taskID, const Guid& msgID) override {
    return Handle("OpenIngestDialog", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}}; });
  }
  Status WriteXMPToDisk(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo) override {
    return Handle("WriteXMPToDisk", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfo", mediaInfo}};
    });
  }
  Status WriteRoughCutToDisk(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                             const DK::AssetItemList& items) override {
    return Handle("WriteRoughCutToDisk", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfo", mediaInfo}, {"items", items}};
    });
  }
  Status ExitApp(Status status) override {
    return Handle("ExitApp", [&] { return Arguments{{"status", status}}; });
  }
  Status LibraryUnloadResponse(Status status) override {
    return Handle("LibraryUnloadResponse", [&] { return Arguments{{"status", status}}; });
  }
  Status ExportAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                      const DK::AssetMediaInfoList& mediaInfos) override {
    return Handle("ExportAssets", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}, {"mediaInfos", mediaInfos}};
    });
  }
  Status RegisterMonitorXMP(const Guid& taskID, const Guid& msgID, const DK::StringList& files) override {
    return Handle("RegisterMonitorXMP", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"files", files}};
    });
  }
  Status UnregisterMonitorXMP(const Guid& taskID, const Guid& msgID, const DK::StringList& files) override {
    return Handle("UnregisterMonitorXMP", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"files", files}};
    });
  }
  Status RefreshXMP(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override {
    return Handle("RefreshXMP", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfos", mediaInfos}};
    });
  }
  Status ReSyncAssets(const Guid& taskID, const Guid& msgID, const DK::FileInfoList& fileInfos) override {
    return Handle("ReSyncAssets", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"fileInfos", fileInfos}};
    });
  }
  Status AssetNodeRenamed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items,
                          const DK::AssetMediaInfoList& mediaInfos) override {
    return Handle("AssetNodeRenamed", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}, {"mediaInfos", mediaInfos}};
    });
  }
  Status UpdateXMPWithCustomData(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos,
                                 const AC::CustomMetadataInfo& customMetadata, bool useLocalMediaFile) override {
    return Handle("UpdateXMPWithCustomData", [&] {
      return Arguments{{"taskID", taskID},
                       {"msgID", msgID},
                       {"mediaInfos", mediaInfos},
                       {"customMetadata", customMetadata},
                       {"useLocalMediaFile", useLocalMediaFile}};
    });
  }
  Status SaveAssetStatus(const Guid& taskID, const Guid& msgID, const DK::ActionResultList& results) override {
    return Handle("SaveAssetStatus", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"results", results}};
    });
  }
  Status ReportEvent(const Guid& taskID, const Guid& msgID, std::int32_t level, const String& text,
                     bool showMessage) override {
    return Handle("ReportEvent", [&] {
      return Arguments{
          {"taskID", taskID}, {"msgID", msgID}, {"level", level}, {"text", text}, {"showMessage", showMessage}};
    });
  }
  Status SendUnassociatedMetadata(const Guid& taskID, const Guid& msgID,
                                  const DK::UnassociatedMetadataList& metadata) override {
    return Handle("SendUnassociatedMetadata", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"metadata", metadata}};
    });
  }
  Status ApplyUnassociatedMetadata(const Guid& taskID, const Guid& msgID, const DK::UnassociatedMetadataList& metadata,
                                   std::int32_t value) override {
    return Handle("ApplyUnassociatedMetadata", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"metadata", metadata}, {"value", value}};
    });
  }

 protected:
  explicit DispatcherBase(std::string name) : mName(std::move(name)) {}

  // The answer this dispatcher gives to an operation, or null.
  virtual Answer AnswerFor(const std::string& operation) const = 0;
  virtual void Schedule(Answer answer, DispatcherCall call) = 0;

  Relay::InterfaceRef<Notifier> mNotifier;

 private:
  // The arguments are copied only when someone looks at them.
  template <class BuildArguments>
  Status Handle(const char* operation, BuildArguments build) {
    // Taken once, so a later change to the observer does not affect this call.
    const std::function<void(const DispatcherCall&)> observer = CurrentObserver();
    const Answer answer = AnswerFor(operation);
    // With nobody to see or answer the call, the arguments are never built, which avoids copying
    // large lists.
    if (!observer && !answer) return 0;
    // build() runs here, while the parameters its lambda captured by reference are still alive.
    DispatcherCall call{mName, operation, build()};
    // The observer sees the call synchronously, before any answer is queued.
    if (observer) observer(call);
    if (answer) Schedule(answer, std::move(call));
    // Returns 0 whatever happens; results travel only through the notifier.
    return 0;
  }

  // Either "idle" or "working", placed first in each DispatcherCall this dispatcher builds.
  std::string mName;
};

class IdleDispatcher final : public DispatcherBase {
 public:
  IdleDispatcher() : DispatcherBase("idle") {}

 private:
  // There are no answers, so with no observer set every operation returns before building
  // arguments.
  Answer AnswerFor(const std::string&) const override { return nullptr; }
  void Schedule(Answer, DispatcherCall) override {}
};

// Answers on a station of its own, so that answers wait in the user-interface queue
// behind everything posted before them.
class ReferenceDispatcher final : public DispatcherBase, private Relay::Listener {
 public:
  // The root is fixed here from the current project folder. The station name is unique to this
  // instance, so two dispatchers never share a station.
  ReferenceDispatcher()
      : DispatcherBase("working"), mRoot(Relay::MakeStdString(CurrentProjectFolder())), mStation(NextStationName()) {
    // Registration comes first because AddListener throws for an unknown station.
    Relay::StationRegistry::RegisterStation(mStation, nullptr);
    Relay::StationUtils::AddListener(mStation, this);
  }
  ~ReferenceDispatcher() override {
    // Stops listening, then disposes the station. Answers still queued are dropped at delivery
    // because their station no longer exists.
    Relay::StationUtils::RemoveListener(mStation, this);
    Relay::StationRegistry::DisposeStation(mStation);
  }

 private:
  static Relay::ImmutableString NextStationName() {
    static std::atomic<unsigned> sCount{0};
    // The counter is incremented before use, so the first name ends in ".1" and the next in ".2".
    return Relay::ImmutableString("SHD.Station.ReferenceDispatcher." + std::to_string(++sCount));
  }

  Answer AnswerFor(const std::string& operation) const override {
    const auto& answers = Answers();
    const auto found = answers.find(operation);
    return found == answers.end() ? nullptr : found->second;
  }
  void Schedule(Answer answer, DispatcherCall call) override {
    // Posting stores a clone of the temporary AnswerMessage. The answer runs only when the host
    // delivers the queue, never inside the operation call.
    Relay::StationUtils::PostMessageToUIThread(mStation, AnswerMessage(answer, std::move(call)), true);
  }
  void HandleMessage(const Relay::Message& message) override {
    // The ID is checked before the static_cast. Other messages, and any answer delivered while no
    // notifier is set, are ignored.
    if (message.GetMessageID() != AnswerMessage::ID() || !mNotifier) return;
    static_cast<const AnswerMessage&>(message).Run(*mNotifier, mRoot);
  }

  // Declared before mStation, matching the order of the constructor's initializers.
  WorkRoot mRoot;
  Relay::ImmutableString mStation;
};

}  // namespace

// Each call creates a dispatcher with its own station and a root taken from the project folder at
// that moment.
Relay::InterfaceRef<IShelfDispatcher> CreateShelfDispatcher() { return Relay::CreateComponent<ReferenceDispatcher>(); }

Relay::InterfaceRef<IShelfDispatcher> CreateIdleShelfDispatcher() { return Relay::CreateComponent<IdleDispatcher>(); }

// Takes effect only for reference dispatchers created after this call.
void SetProjectFolder(const kiln::UTF16String& folder) {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  sProjectFolder = folder;
}

// A null function turns observing off. Calls already inside Handle keep the copy they took.
void SetDispatcherCallObserver(std::function<void(const DispatcherCall&)> observer) {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  sObserver = std::move(observer);
}

}  // namespace SHD
