// What the media-collection tests share: every station message class by its
// spelled name, a record of what the connector posted, sample host records, and a
// connector built the way the host builds it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AC/ACMessage.h"
#include "AC/MediaCollectionMessages.h"
#include "Common/ConnectorComponent.h"
#include "Deck/Project.h"
#include "MediaCollection/MediaCollectionConnector.h"
#include "RecordJson.h"
#include "Relay/Station.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "fakes/PlatformScope.h"
#include "kiln/Guid.h"

namespace mctest {

using kiln::utility::Guid;
using Json = AC::tools::Json;

// The array has static storage, so it stays valid for as long as any ImmutableString that
// Station() builds from it.
inline const char kStation[] = "AC.Station.MCAssetConnector";

// A fresh directory of its own under the test's temporary directory.
inline std::filesystem::path MakeTempDirectory(const std::string& prefix) {
  // mkdtemp replaces the six trailing X's in place and creates the directory, so pattern must be
  // writable; for prefix "rc" it becomes something like <temp>/rc-k3Z9qa.
  std::string pattern = (std::filesystem::path(testing::TempDir()) / (prefix + "-XXXXXX")).string();
  // On failure the test is marked failed, but the pattern with its literal X's is still returned
  // and the caller carries on with it.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create " << pattern;
  return pattern;
}

inline Relay::ImmutableString Station() { return Relay::ImmutableString::CreateStatic(kStation); }

// One message class of the family, reached through its C++ type.
struct StationClass {
  // Used both by FindClass(name) and as the parameterized test name, so it must be exactly the
  // class name without "AC::".
  std::string name;  // as spelled in namespace AC, "IngestStartedMessage"
  // False for the notification rows, true for the request rows.
  bool request;
  Relay::MessageID (*id)();
  // Builds a heap object of the row's class around a copy of the record.
  std::unique_ptr<Relay::Message> (*make)(const AC::ACMessage& record);
  // Downcasts with static_cast, so it may only be given a message whose id is this row's id.
  const AC::ACMessage& (*payload)(const Relay::Message& message);
  void (*post)(const AC::ACMessage& record);  // to the plug-in's station
};

// Lets gtest print a failing row by its class name rather than as raw bytes.
inline void PrintTo(const StationClass& c, std::ostream* out) { *out << c.name; }

// The lambdas capture nothing, so each converts to the plain function pointer its field holds;
// that keeps a row free of state and copyable.
template <class T>
StationClass ClassRow(const char* name, bool request) {
  return {
      name,
      request,
      &T::ID,
      [](const AC::ACMessage& record) -> std::unique_ptr<Relay::Message> { return std::make_unique<T>(record); },
      [](const Relay::Message& message) -> const AC::ACMessage& { return static_cast<const T&>(message).GetMessage(); },
      [](const AC::ACMessage& record) { Relay::StationUtils::PostMessageToUIThread(Station(), T(record), true); }};
}

// The 32 notification classes, then the 25 request classes in matching order,
// transcribed here rather than taken from the plug-in's own list;
// StationMessages.EachHasItsClassRowAndEachNotificationItsCase holds the two equal.
#define MCTEST_NOTIFICATION(Name) mctest::ClassRow<AC::Name>(#Name, false)
// #Name stringizes the argument, so a row's name can never differ from the class it instantiates;
// the macros are undefined right after the table so they do not leak to includers.
#define MCTEST_REQUEST(Name) mctest::ClassRow<AC::Name>(#Name, true)
inline const std::vector<StationClass>& AllClasses() {
  // Built once, on the first call, as a function-local static; the references and pointers handed
  // out by FindClass stay valid for the rest of the program.
  static const std::vector<StationClass> sClasses = {
      MCTEST_NOTIFICATION(IngestStartedMessage),
      MCTEST_NOTIFICATION(IngestFinishedMessage),
      MCTEST_NOTIFICATION(IngestCancelledMessage),
      MCTEST_NOTIFICATION(ImportItemsReadyMessage),
      MCTEST_NOTIFICATION(ImportXMPFinishedMessage),
      MCTEST_NOTIFICATION(RequestThumbnaiFinishedMessage),
      MCTEST_NOTIFICATION(OpenLoggingClipFinishedMessage),
      MCTEST_NOTIFICATION(OpenRoughCutStatusMessage),
      MCTEST_NOTIFICATION(AssetItemClosedMessage),
      MCTEST_NOTIFICATION(AssetItemOpenedMessage),
      MCTEST_NOTIFICATION(CreateRoughCutStatusMessage),
      MCTEST_NOTIFICATION(SaveAssetMessage),
      MCTEST_NOTIFICATION(TriggerSaveAssetsFinishedMessage),
      MCTEST_NOTIFICATION(WriteXMPToDiskFinishedMessage),
      MCTEST_NOTIFICATION(XMPFileTimeChangedMessage),
      MCTEST_NOTIFICATION(WriteRoughCutToDiskFinishedMessage),
      MCTEST_NOTIFICATION(AppendClipsFinishedMessage),
      MCTEST_NOTIFICATION(SendToSplicerFinishedMessage),
      MCTEST_NOTIFICATION(DeleteAssetsFinishedMessage),
      MCTEST_NOTIFICATION(CloseAssetsFinishedMessage),
      MCTEST_NOTIFICATION(AssetDirtyStateChangedNotificationMessage),
      MCTEST_NOTIFICATION(AppExitNotificationMessage),
      MCTEST_NOTIFICATION(LibraryUnloadNotificationMessage),
      MCTEST_NOTIFICATION(ExportFinishedMessage),
      MCTEST_NOTIFICATION(AssetMediaInfoStateMessage),
      MCTEST_NOTIFICATION(CreateRoughCutNotificationMessage),
      MCTEST_NOTIFICATION(AppendToRoughCutNotificationMessage),
      MCTEST_NOTIFICATION(RegisterMonitorXMPStatusMessage),
      MCTEST_NOTIFICATION(UnregisterMonitorXMPStatusMessage),
      MCTEST_NOTIFICATION(RefreshXMPFinishedMessage),
      MCTEST_NOTIFICATION(XMPChangedNotification),
      MCTEST_NOTIFICATION(UpdateXMPWithCustomDataFinishedMessage),
      MCTEST_REQUEST(ImportXMPMessage),
      MCTEST_REQUEST(FinishImportFileMessage),
      MCTEST_REQUEST(RequestThumbnailMessage),
      MCTEST_REQUEST(CreateRoughCutMessage),
      MCTEST_REQUEST(SelectAssetsMessage),
      MCTEST_REQUEST(OpenClipMessage),
      MCTEST_REQUEST(AppendClipsMessage),
      MCTEST_REQUEST(SendToSplicerMessage),
      MCTEST_REQUEST(WriteXMPToDiskMessage),
      MCTEST_REQUEST(WriteRoughCutToDiskMessage),
      MCTEST_REQUEST(DeleteAssetsMessage),
      MCTEST_REQUEST(OpenRoughCutMessage),
      MCTEST_REQUEST(AppExitResponseMessage),
      MCTEST_REQUEST(LibraryUnloadResponseMessage),
      MCTEST_REQUEST(TriggerSaveAssetsMessage),
      MCTEST_REQUEST(CloseAssetsMessage),
      MCTEST_REQUEST(ExportAssetsMessage),
      MCTEST_REQUEST(UpdateXMPWithCustomDataMessage),
      MCTEST_REQUEST(SaveAssetStatusMessage),
      MCTEST_REQUEST(RegisterMonitorXMPMessage),
      MCTEST_REQUEST(UnregisterMonitorXMPMessage),
      MCTEST_REQUEST(RefreshXMPMessage),
      MCTEST_REQUEST(AssetNodeRenamedMessage),
      MCTEST_REQUEST(SendUnassociatedMetadataMessage),
      MCTEST_REQUEST(ApplyUnassociatedMetadataMessage),
  };
  return sClasses;
}
#undef MCTEST_NOTIFICATION
#undef MCTEST_REQUEST

// Linear search over all rows; returns the first row with that name, or nullptr for a name outside
// the table.
inline const StationClass* FindClass(const std::string& name) {
  for (const StationClass& c : AllClasses()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}
// Calls each row's id() on every lookup; if two classes shared an id the earlier row would win,
// which MessageFamily.NoTwoClassesShareAnId rules out.
inline const StationClass* FindClass(Relay::MessageID id) {
  for (const StationClass& c : AllClasses()) {
    if (c.id() == id) return &c;
  }
  return nullptr;
}

// Records are compared through this JSON form, so two records count as equal when every field they
// serialise matches.
inline Json RecordJson(const AC::ACMessage& record) { return AC::tools::ToJson(record); }

// A message seen by the station's post observer.
struct Posted {
  std::string station;
  std::string className;  // "?" for a class outside the family
  // A default-constructed record when the class is outside the family, since payload cannot be
  // applied to it.
  AC::ACMessage record;
};

// Header (taskID, msgID, "MediaCollection") and nothing else.
inline AC::ACMessage Header(const Guid& taskID, const Guid& msgID) {
  // Only the three header values are set; every other field keeps its default.
  AC::ACMessage record;
  record.Set(taskID, msgID, u"MediaCollection");
  return record;
}

// Host records with every field that the connector could copy set to something
// recognisable, distinct from its neighbours.
struct Sample {
  // Fixed ids, unlike Guid::CreateUnique, so records built from a Sample are the same on every run
  // and can be compared with recorded output.
  Guid task{"6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F"};
  Guid msg{"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"};
  Guid taskItem{"7E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2D"};
  Guid asset{"C0FFEE00-1234-4567-89AB-CDEF01234567"};
  DK::AssetMediaInfoList infos;
  DK::AssetItemList items;
  DK::ActionResultList results;
  DK::IngestItemList ingest;
  // The second path holds non-ASCII characters, so a copy or JSON form that mangles UTF-16 text
  // shows up.
  DK::StringList files{u"clips/a.mxf", u"clips/b \u00e9t\u00e9.mxf"};
  DK::UnassociatedMetadataList metadata;
  AC::CustomMetadataInfo custom;

  Sample() {
    // Two infos of different media types, so a copy that confuses the entries or drops the type
    // stands out.
    infos.push_back(MediaInfo(DK::kAssetMediaType_MasterClip, "11111111-2222-4333-8444-555555555555", u"clips/a.mxf"));
    infos.push_back(MediaInfo(DK::kAssetMediaType_RoughCut, "22222222-3333-4444-8555-666666666666", u"cuts/b.rcut"));
    items.push_back(Item("33333333-4444-4555-8666-777777777777", u"clips/a.mxf", u"Anchor"));
    items.push_back(Item("44444444-5555-4666-8777-888888888888", u"clips/b.mxf", u"Weather \u2600"));
    // One result with a negative code and an error text, one with zero and an empty text; the cast
    // of 0x80000000u sets only the sign bit of the 32-bit code.
    results.push_back(Result("55555555-6666-4777-8888-999999999999", u"clips/a.mxf",
                             static_cast<std::int32_t>(0x80000000u), u"disk full"));
    results.push_back(Result("66666666-7777-4888-8999-AAAAAAAAAAAA", u"clips/b.mxf", 0, u""));
    ingest.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"card/001.mxf", u"Take 1"}));
    ingest.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"card/002.mxf", u"Take 2"}));
    metadata.push_back(boost::shared_ptr<DK::UnassociatedMetadata>(new DK::UnassociatedMetadata{u"key", u"value"}));
    custom.stringSet = {u"alpha", u"beta"};
    custom.minimumMetadata.keywords = {u"news"};
    custom.minimumMetadata.storeEmptyInfo = true;
  }

  // Every info shares the same packet text and string fields; only type, id and path differ
  // between them.
  static boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(DK::AssetMediaType type, const char* guid,
                                                         const kiln::UTF16String& path) {
    return DK::AssetMediaInfo::Create(type, Guid(guid), path, DK::XMPPacket(new std::string("<x:xmpmeta/>")),
                                      u"content", u"custom", u"2001-02-03T04:05:06Z", u"2002-03-04T05:06:07Z", u"25",
                                      u"FALSE", u"alias", false);
  }
  // The same guid is passed for both the item's id and its media-info id.
  static boost::shared_ptr<DK::AssetItem> Item(const char* guid, const kiln::UTF16String& path,
                                               const kiln::UTF16String& name) {
    return boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, path, Guid(guid), Guid(), Guid(guid), name, u"",
                          kilnmedia::TickTime::TicksToTime(254016000000),
                          kilnmedia::TickTime::TicksToTime(2540160000000), Guid(), Guid(), u"rel"));
  }
  // Starts from a default-constructed ActionResult and sets only these four fields.
  static boost::shared_ptr<DK::ActionResult> Result(const char* guid, const kiln::UTF16String& path, std::int32_t code,
                                                    const kiln::UTF16String& error) {
    boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult);
    result->assetID = Guid(guid);
    result->path = path;
    result->resultCode = code;
    result->errorMessage = error;
    return result;
  }
};

// Resets every process-wide stand-in (fakes/PlatformScope.h), builds a
// media-collection connector against the idle dispatcher (which answers nothing)
// and records what is posted, what reaches a dispatcher and what is registered.
class ConnectorTest : public testing::Test {
 protected:
  // The observers are installed before the connector is built, so whatever its constructor posts,
  // dispatches or registers is recorded too.
  void SetUp() override {
    Relay::StationUtils::SetPostObserver([this](const Relay::ImmutableString& station, const Relay::Message& message) {
      // The lookup is by id, so a message outside the family is recorded as "?" with an empty
      // record instead of being misread.
      const StationClass* c = FindClass(message.GetMessageID());
      mPosted.push_back({station.str(), c ? c->name : "?", c ? c->payload(message) : AC::ACMessage()});
    });
    SHD::SetDispatcherCallObserver([this](const SHD::DispatcherCall& call) { mCalls.push_back(call); });
    DK::QVProject::GetInstance()->SetRegistrationObserver(
        [this](const boost::shared_ptr<DK::AssetMediaInfo>& info) { mRegistered.push_back(info); });
    mIdle = SHD::CreateIdleShelfDispatcher();
    // The connector gets a raw pointer to the idle dispatcher, so mIdle has to outlive mConnector.
    mConnector = AC::CreateConnector<AC::MediaCollectionConnector>(mIdle.get());
    // A failed ASSERT in SetUp keeps the test body from running against a null connector.
    ASSERT_TRUE(mConnector);
  }
  // mPlatform resets the stand-ins when the fixture goes.
  void TearDown() override {
    // Resetting here, before member destruction, lets anything the connector posts or dispatches
    // while going away still land in mPosted and mCalls; those are declared after it and would
    // otherwise be destroyed first. The connector goes before the dispatcher it points to.
    mConnector = {};
    mIdle = {};
  }

  // Valid only between SetUp and TearDown, while mConnector holds a connector.
  DK::IAssetLibraryNotifier& Notifier() { return *mConnector; }

  // First, so that the stand-ins are reset before the rest is built and after it is gone.
  fakes::PlatformScope mPlatform;
  // Built fresh for each test, after mPlatform.
  Sample mSample;
  Relay::InterfaceRef<SHD::IShelfDispatcher> mIdle;
  Relay::InterfaceRef<DK::IAssetLibraryNotifier> mConnector;
  // Every post seen by the observer, in order, including ones to stations other than kStation.
  std::vector<Posted> mPosted;
  std::vector<SHD::DispatcherCall> mCalls;
  // Each media info the project was asked to register, in order.
  std::vector<boost::shared_ptr<DK::AssetMediaInfo>> mRegistered;
};

}  // namespace mctest
