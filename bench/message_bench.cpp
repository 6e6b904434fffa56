// Copying a message record and carrying it through a station, beside copying the
// same number of shared pointers into a std::list.
#include <benchmark/benchmark.h>

#include <list>

#include "AC/ACMessage.h"
#include "Relay/Station.h"

namespace {

constexpr int kRecords = 100;

AC::ACMessage MakeMessage() {
  AC::ACMessage message;
  message.Set(kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique(), u"MediaCollection");
  for (int i = 0; i < kRecords; ++i) {
    message.assetMediaInfoList.push_back(
        DK::AssetMediaInfo::CreateMasterClipMediaInfo(kiln::utility::Guid::CreateUnique(), u"/media/clip.mxf", u"clip",
                                                      DK::XMPPacket(new std::string(1500, 'x')), {}, {}, {}));
    message.assetItemList.push_back(boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
        DK::kAssetMediaType_MasterClip, u"/media/clip.mxf", kiln::utility::Guid::CreateUnique(), {}, {}, u"clip", {},
        kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(100), {}, {}, {})));
  }
  return message;
}

class CarrierMessage final : public Relay::MessageImpl<CarrierMessage> {
 public:
  explicit CarrierMessage(const AC::ACMessage& message) : mMessage(message) {}
  const AC::ACMessage& Get() const { return mMessage; }

 private:
  AC::ACMessage mMessage;
};

class CountingListener final : public Relay::Listener {
 public:
  void HandleMessage(const Relay::Message& message) override {
    benchmark::DoNotOptimize(static_cast<const CarrierMessage&>(message).Get().assetItemList.size());
  }
};

// Baseline: one list of as many shared pointers as the record holds (media infos
// and items together).
void BM_Baseline_CopySharedPtrList(benchmark::State& state) {
  const AC::ACMessage message = MakeMessage();
  std::list<boost::shared_ptr<void>> source;
  for (const auto& info : message.assetMediaInfoList) source.push_back(info);
  for (const auto& item : message.assetItemList) source.push_back(item);
  for (auto _ : state) {
    std::list<boost::shared_ptr<void>> copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Baseline_CopySharedPtrList);

void BM_CopyACMessage(benchmark::State& state) {
  const AC::ACMessage message = MakeMessage();
  for (auto _ : state) {
    AC::ACMessage copy(message);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyACMessage);

// A notifier's whole path: wrap a copy in a station message on the stack, post it
// (the station keeps a clone), deliver it to a listener, destroy both.
void BM_PostAndDeliver(benchmark::State& state) {
  const AC::ACMessage message = MakeMessage();
  const Relay::ImmutableString station = Relay::ImmutableString::CreateStatic("Bench.Station");
  Relay::StationRegistry::RegisterStation(station, nullptr);
  CountingListener listener;
  Relay::StationUtils::AddListener(station, &listener);
  for (auto _ : state) {
    Relay::StationUtils::PostMessageToUIThread(station, CarrierMessage(message), true);
    Relay::StationUtils::DeliverPostedMessages();
  }
  Relay::StationUtils::RemoveListener(station, &listener);
  Relay::StationRegistry::DisposeStation(station);
}
BENCHMARK(BM_PostAndDeliver);

}  // namespace
