#include "ShelfDispatcher/ShelfDispatcher.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include <filesystem>
#include <fstream>

#include "Deck/Project.h"
#include "Relay/Component.h"
#include "Relay/StringUtils.h"
#include "Relay/Station.h"

namespace SHD {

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
using Answer = void (*)(Notifier&, const DispatcherCall&);

constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000000u);
const char kEmptyRoughCut[] = "<roughCut/>\n";

std::mutex sObserverMutex;
std::function<void(const DispatcherCall&)> sObserver;

std::function<void(const DispatcherCall&)> CurrentObserver() {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  return sObserver;
}

// Action results the reference dispatcher reports: success for every asset.
boost::shared_ptr<DK::ActionResult> Success(const Guid& assetID, const kiln::UTF16String& path) {
  boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult);
  result->assetID = assetID;
  result->path = path;
  return result;
}
boost::shared_ptr<DK::ActionResult> Success(const IShelfDispatcher::ItemPtr& item) {
  return item ? Success(item->GetAssetGUID(), item->GetMediaPath()) : Success(Guid(), {});
}
boost::shared_ptr<DK::ActionResult> Success(const IShelfDispatcher::MediaInfoPtr& info) {
  return info ? Success(info->GetAssetMediaInfoGUID(), info->GetMediaPath()) : Success(Guid(), {});
}
boost::shared_ptr<DK::ActionResult> Success(const boost::shared_ptr<DK::FileInfo>& file) {
  return file ? Success(file->assetID, file->path) : Success(Guid(), {});
}
boost::shared_ptr<DK::ActionResult> Success(const kiln::UTF16String& path) { return Success(Guid(), path); }

boost::shared_ptr<DK::ActionResult> Failure(const Guid& assetID, const kiln::UTF16String& path, const std::string& why) {
  boost::shared_ptr<DK::ActionResult> result = Success(assetID, path);
  result->resultCode = kFailure;
  result->errorMessage = Relay::MakeString(why);
  return result;
}

// Writes text to a file that is not a media file: never the media path itself, and
// when mayReplace is false, never a file that exists already.
std::string WriteFile(const kiln::UTF16String& path, const std::string& bytes, bool mayReplace) {
  if (path.empty()) return "no path";
  const std::filesystem::path native = std::filesystem::u8path(Relay::MakeStdString(path));
  std::error_code error;
  if (!mayReplace && std::filesystem::exists(native, error)) return "the file exists already";
  if (native.has_parent_path()) std::filesystem::create_directories(native.parent_path(), error);
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
    return "cannot write " + Relay::MakeStdString(path);
  }
  return {};
}

// The XMP packet of a media info goes to its sidecar beside the media file.
boost::shared_ptr<DK::ActionResult> WriteSidecar(const IShelfDispatcher::MediaInfoPtr& info) {
  if (!info) return Failure(Guid(), {}, "no media info");
  const kiln::UTF16String& media = info->GetMediaPath();
  const kiln::UTF16String sidecar = DK::QVLibrarySupport::SidecarPath(media);
  if (media.empty() || sidecar == media) return Failure(info->GetAssetMediaInfoGUID(), media, "no sidecar path for this media");
  const DK::XMPPacket& xmp = info->GetXMPString();
  const std::string why = WriteFile(sidecar, xmp ? *xmp : std::string(), true);
  if (!why.empty()) return Failure(info->GetAssetMediaInfoGUID(), media, why);
  boost::shared_ptr<DK::ActionResult> result = Success(info);
  result->createTime = DK::QVLibrarySupport::GetFileCreateTime(sidecar);
  result->lastModifyTime = DK::QVLibrarySupport::GetFileModifyTime(sidecar);
  return result;
}

// A rough cut's file content goes to its path; only rough cuts are written here,
// so that a media file is never replaced.
boost::shared_ptr<DK::ActionResult> WriteRoughCut(const IShelfDispatcher::MediaInfoPtr& info) {
  if (!info) return Failure(Guid(), {}, "no media info");
  if (info->GetAssetMediaType() != DK::kAssetMediaType_RoughCut) {
    return Failure(info->GetAssetMediaInfoGUID(), info->GetMediaPath(), "not a rough cut");
  }
  const std::string why = WriteFile(info->GetMediaPath(), Relay::MakeStdString(info->GetFileContent()), true);
  return why.empty() ? Success(info) : Failure(info->GetAssetMediaInfoGUID(), info->GetMediaPath(), why);
}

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
  using Items = DK::AssetItemList;
  using Infos = DK::AssetMediaInfoList;
  static const std::map<std::string, Answer> sAnswers = {
      {"ImportXMP",
       [](Notifier& n, D c) {
         const auto& path = c.Get<kiln::UTF16String>("path");
         DK::XMPPacket xmp(new std::string);
         std::string why;
         const bool read = DK::QVLibrarySupport::ReadXMPFromCache(path, xmp, why);
         n.NotifyReadXMPFromDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), read ? 0 : kFailure, path,
                                         c.Get<Guid>("mediaInfoGUID"), DK::MediaTimingInfo(), xmp,
                                         DK::QVLibrarySupport::GetFileCreateTime(path),
                                         DK::QVLibrarySupport::GetFileModifyTime(path), c.Get<Guid>("taskItemID"));
       }},
      {"DeleteAssets",
       [](Notifier& n, D c) {
         n.NotifyDeleteAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"TriggerSaveAssets",
       [](Notifier& n, D c) { n.NotifyTriggerSaveAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {}); }},
      {"CloseAssets",
       [](Notifier& n, D c) { n.NotifyCloseAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {}); }},
      {"RequestThumbnail",
       [](Notifier& n, D c) {
         const auto& clipPath = c.Get<kiln::UTF16String>("clipPath");
         n.NotifyRequestThumbnailFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, clipPath,
                                          c.Get<Guid>("assetGUID"), c.Get<kilnmedia::TickTime>("startTime"),
                                          clipPath + u".jpg", c.Get<Guid>("taskItemID"));
       }},
      {"FinishImportFile", [](Notifier& n, D c) { n.NotifyIngestFinished(c.Get<Guid>("taskID")); }},
      {"OpenLoggingClip",
       [](Notifier& n, D c) {
         n.NotifyOpenLoggingClipFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"),
                                         Success(c.Get<IShelfDispatcher::ItemPtr>("item")), 0);
       }},
      {"OpenRoughCut",
       [](Notifier& n, D c) {
         n.NotifyOpenRoughCutFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"),
                                      Success(c.Get<IShelfDispatcher::ItemPtr>("item")), 0);
       }},
      {"CreateRoughCut",
       [](Notifier& n, D c) {
         const auto& path = c.Get<kiln::UTF16String>("filePath");
         const std::string why = WriteFile(path, kEmptyRoughCut, false);
         if (!why.empty()) {
           n.NotifyCreateRoughCutFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), kFailure, Relay::MakeString(why), {}, {});
           return;
         }
         const kiln::UTF16String content = DK::LoadRoughCut(path);
         n.NotifyCreateRoughCutFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, {}, content,
                                        {DK::AssetMediaInfo::CreateRoughCutMediaInfo(
                                            Guid::CreateUnique(), path, content, DK::QVLibrarySupport::GetFileCreateTime(path),
                                            DK::QVLibrarySupport::GetFileModifyTime(path), {}, {})});
       }},
      {"AppendClips",
       [](Notifier& n, D c) {
         n.NotifyAppendClipsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"SendToSplicer",
       [](Notifier& n, D c) {
         n.NotifySendToSplicerFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"SelectAssets",
       [](Notifier& n, D c) {
         n.NotifySelectAssetsFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"WriteXMPToDisk",
       [](Notifier& n, D c) {
         const DK::ActionResultList results{WriteSidecar(c.Get<IShelfDispatcher::MediaInfoPtr>("mediaInfo"))};
         n.NotifyWriteXMPToDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), StatusOf(results), results);
       }},
      {"WriteRoughCutToDisk",
       [](Notifier& n, D c) {
         const DK::ActionResultList results{WriteRoughCut(c.Get<IShelfDispatcher::MediaInfoPtr>("mediaInfo"))};
         n.NotifyWriteRoughCutToDiskFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), StatusOf(results), results);
       }},
      {"ExportAssets",
       [](Notifier& n, D c) {
         n.NotifyExportFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Items>("items")));
       }},
      {"RegisterMonitorXMP",
       [](Notifier& n, D c) {
         n.NotifyRegisterMonitorXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                            SuccessForEach(c.Get<DK::StringList>("files")));
       }},
      {"UnregisterMonitorXMP",
       [](Notifier& n, D c) {
         n.NotifyUnregisterMonitorXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                              SuccessForEach(c.Get<DK::StringList>("files")));
       }},
      {"RefreshXMP",
       [](Notifier& n, D c) {
         n.NotifyRefreshXMPFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, SuccessForEach(c.Get<Infos>("mediaInfos")));
       }},
      {"ReSyncAssets",
       [](Notifier& n, D c) {
         n.NotifyReSyncAssetFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0,
                                     SuccessForEach(c.Get<DK::FileInfoList>("fileInfos")));
       }},
      {"UpdateXMPWithCustomData",
       [](Notifier& n, D c) {
         n.NotifyUpdateXMPWithCustomDataFinished(c.Get<Guid>("taskID"), c.Get<Guid>("msgID"), 0, c.Get<Infos>("mediaInfos"));
       }},
  };
  return sAnswers;
}

// An answer waiting in the user-interface queue.
class AnswerMessage final : public Relay::MessageImpl<AnswerMessage> {
 public:
  AnswerMessage(Answer answer, DispatcherCall call) : mAnswer(answer), mCall(std::move(call)) {}
  void Run(Notifier& notifier) const { mAnswer(notifier, mCall); }

 private:
  Answer mAnswer;
  DispatcherCall mCall;
};

class DispatcherBase : public Relay::ComponentImpl<IShelfDispatcher> {
 public:
  Status SetNotifier(DK::IAssetLibraryNotifier* notifier) override {
    mNotifier = notifier;
    return 0;
  }
  Status ReservedSlot5() override { return Handle("ReservedSlot5", [] { return Arguments{}; }); }
  Status ImportXMP(const Guid& taskID, const Guid& msgID, const String& path, const Guid& mediaInfoGUID,
                   const Guid& taskItemID) override {
    return Handle("ImportXMP", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"path", path}, {"mediaInfoGUID", mediaInfoGUID}, {"taskItemID", taskItemID}};
    });
  }
  Status DeleteAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items, bool deleteOnDisk,
                      bool useLocalMediaFile) override {
    return Handle("DeleteAssets", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}, {"deleteOnDisk", deleteOnDisk}, {"useLocalMediaFile", useLocalMediaFile}};
    });
  }
  Status TriggerSaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("TriggerSaveAssets", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}}; });
  }
  Status ReservedSlot9() override { return Handle("ReservedSlot9", [] { return Arguments{}; }); }
  Status CloseAssets(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override {
    return Handle("CloseAssets", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"items", items}}; });
  }
  Status RequestThumbnail(const Guid& taskID, const Guid& msgID, const String& clipPath,
                          const kilnmedia::TickTime& startTime, const Guid& assetGUID,
                          const Guid& taskItemID) override {
    return Handle("RequestThumbnail", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"clipPath", clipPath}, {"startTime", startTime}, {"assetGUID", assetGUID}, {"taskItemID", taskItemID}};
    });
  }
  Status FinishImportFile(const Guid& taskID, const Guid& msgID, const String& path, const Guid& taskItemID,
                          Status status, const String& errorMessage) override {
    return Handle("FinishImportFile", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"path", path}, {"taskItemID", taskItemID}, {"status", status}, {"errorMessage", errorMessage}};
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
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"filePath", filePath}, {"useLocalRoughCutFile", useLocalRoughCutFile}};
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
    return Handle("WriteXMPToDisk", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfo", mediaInfo}}; });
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
    return Handle("RegisterMonitorXMP", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"files", files}}; });
  }
  Status UnregisterMonitorXMP(const Guid& taskID, const Guid& msgID, const DK::StringList& files) override {
    return Handle("UnregisterMonitorXMP", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"files", files}}; });
  }
  Status RefreshXMP(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override {
    return Handle("RefreshXMP", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfos", mediaInfos}}; });
  }
  Status ReSyncAssets(const Guid& taskID, const Guid& msgID, const DK::FileInfoList& fileInfos) override {
    return Handle("ReSyncAssets", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"fileInfos", fileInfos}}; });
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
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"mediaInfos", mediaInfos}, {"customMetadata", customMetadata}, {"useLocalMediaFile", useLocalMediaFile}};
    });
  }
  Status SaveAssetStatus(const Guid& taskID, const Guid& msgID, const DK::ActionResultList& results) override {
    return Handle("SaveAssetStatus", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"results", results}}; });
  }
  Status ReportEvent(const Guid& taskID, const Guid& msgID, std::int32_t level, const String& text,
                     bool showMessage) override {
    return Handle("ReportEvent", [&] {
      return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"level", level}, {"text", text}, {"showMessage", showMessage}};
    });
  }
  Status SendUnassociatedMetadata(const Guid& taskID, const Guid& msgID,
                                  const DK::UnassociatedMetadataList& metadata) override {
    return Handle("SendUnassociatedMetadata", [&] { return Arguments{{"taskID", taskID}, {"msgID", msgID}, {"metadata", metadata}}; });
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
    const std::function<void(const DispatcherCall&)> observer = CurrentObserver();
    const Answer answer = AnswerFor(operation);
    if (!observer && !answer) return 0;
    DispatcherCall call{mName, operation, build()};
    if (observer) observer(call);
    if (answer) Schedule(answer, std::move(call));
    return 0;
  }

  std::string mName;
};

class IdleDispatcher final : public DispatcherBase {
 public:
  IdleDispatcher() : DispatcherBase("idle") {}

 private:
  Answer AnswerFor(const std::string&) const override { return nullptr; }
  void Schedule(Answer, DispatcherCall) override {}
};

// Answers on a station of its own, so that answers wait in the user-interface queue
// behind everything posted before them.
class ReferenceDispatcher final : public DispatcherBase, private Relay::Listener {
 public:
  ReferenceDispatcher() : DispatcherBase("working"), mStation(NextStationName()) {
    Relay::StationRegistry::RegisterStation(mStation, nullptr);
    Relay::StationUtils::AddListener(mStation, this);
  }
  ~ReferenceDispatcher() override {
    Relay::StationUtils::RemoveListener(mStation, this);
    Relay::StationRegistry::DisposeStation(mStation);
  }

 private:
  static Relay::ImmutableString NextStationName() {
    static std::atomic<unsigned> sCount{0};
    return Relay::ImmutableString("SHD.Station.ReferenceDispatcher." + std::to_string(++sCount));
  }

  Answer AnswerFor(const std::string& operation) const override {
    const auto& answers = Answers();
    const auto found = answers.find(operation);
    return found == answers.end() ? nullptr : found->second;
  }
  void Schedule(Answer answer, DispatcherCall call) override {
    Relay::StationUtils::PostMessageToUIThread(mStation, AnswerMessage(answer, std::move(call)), true);
  }
  void HandleMessage(const Relay::Message& message) override {
    if (message.GetMessageID() != AnswerMessage::ID() || !mNotifier) return;
    static_cast<const AnswerMessage&>(message).Run(*mNotifier);
  }

  Relay::ImmutableString mStation;
};

}  // namespace

Relay::InterfaceRef<IShelfDispatcher> CreateShelfDispatcher() {
  return Relay::CreateComponent<ReferenceDispatcher>();
}

Relay::InterfaceRef<IShelfDispatcher> CreateIdleShelfDispatcher() { return Relay::CreateComponent<IdleDispatcher>(); }

void SetDispatcherCallObserver(std::function<void(const DispatcherCall&)> observer) {
  std::lock_guard<std::mutex> lock(sObserverMutex);
  sObserver = std::move(observer);
}

}  // namespace SHD
