// The media-collection connector's two paths, beside copying the same record twice.
#include <benchmark/benchmark.h>

#include "AC/MediaCollectionMessages.h"
#include "Common/ConnectorComponent.h"
#include "MediaCollection/MediaCollectionConnector.h"
#include "Relay/Station.h"
#include "ShelfDispatcher/ShelfDispatcher.h"

namespace {

// Each benchmark record holds this many media infos and as many asset items.
constexpr int kRecords = 100;
using Guid = kiln::utility::Guid;

// Builds one record with a fresh task and message guid, then kRecords master-clip media infos,
// each with its own guid and a 1500-byte packet, and kRecords master-clip items spanning ticks 0
// to 100.
AC::ACMessage MakeRecord() {
  AC::ACMessage message;
  message.Set(Guid::CreateUnique(), Guid::CreateUnique(), u"MediaCollection");
  for (int i = 0; i < kRecords; ++i) {
    message.assetMediaInfoList.push_back(DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        Guid::CreateUnique(), u"/media/clip.mxf", u"clip", DK::XMPPacket(new std::string(1500, 'x')), {}, {}, {}));
    message.assetItemList.push_back(boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, u"/media/clip.mxf", Guid::CreateUnique(), {}, {}, u"clip", {},
                          kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(100), {}, {}, {})));
  }
  return message;
}

// Baseline: the record copied twice.
void BM_Baseline_CopyRecordTwice(benchmark::State& state) {
  // Built once outside the timed loop, so only the two copy constructions are measured.
  const AC::ACMessage record = MakeRecord();
  for (auto _ : state) {
    AC::ACMessage first(record);
    AC::ACMessage second(record);
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
  }
}
BENCHMARK(BM_Baseline_CopyRecordTwice);

struct ConnectorFixture {
  // The dispatcher is declared before the connector, so it is built first and destroyed last. The
  // raw pointer handed to the connector stays valid for the connector's whole life.
  ConnectorFixture()
      : dispatcher(SHD::CreateIdleShelfDispatcher()),
        connector(Relay::CreateComponent<AC::MediaCollectionConnector>()) {
    connector->SetDispatcher(dispatcher.get());
  }
  Relay::InterfaceRef<SHD::IShelfDispatcher> dispatcher;
  Relay::InterfaceRef<AC::MediaCollectionConnector> connector;
};

// NotifySaveAssets with 100 media infos: the record is built, posted (the station
// keeps a clone) and delivered.
void BM_NotifySaveAssets(benchmark::State& state) {
  const AC::ACMessage record = MakeRecord();
  ConnectorFixture fixture;
  for (auto _ : state) {
    // Only the ids and the media infos reach the connector; the record's asset items are unused
    // here.
    fixture.connector->NotifySaveAssets(record.taskID, record.msgID, record.assetMediaInfoList);
    // Delivering in the same iteration times the delivery along with the post.
    Relay::StationUtils::DeliverPostedMessages();
  }
}
BENCHMARK(BM_NotifySaveAssets);

// An AppendClipsMessage with 100 items, from HandleMessage to the dispatcher call.
void BM_HandleAppendClips(benchmark::State& state) {
  AC::ACMessage record = MakeRecord();
  // Leaves only the 100 asset items, so the append message carries items alone.
  record.assetMediaInfoList.clear();
  const AC::AppendClipsMessage message(record);
  ConnectorFixture fixture;
  for (auto _ : state) fixture.connector->HandleMessage(message);
}
BENCHMARK(BM_HandleAppendClips);

}  // namespace
