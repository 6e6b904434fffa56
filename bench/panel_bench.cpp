// The browser-panel connector's two paths beside the codec alone, on the same
// records, for 1 and 100 items. Both sides run alternately in every iteration; the
// counter "ratio" is connector time over codec time.
//
// - Notify/N: NotifyXMPChanged (plain) and NotifySaveAssets (unescaped) with N media
//   infos, from the call to the UTF-8 payload handed to the extension manager,
//   beside EncoderACMessage of the same record. NotifyUnescapedCRLF is the unescaped
//   one again with packets as XMP is usually saved: lines ended by CR LF, each of
//   which leaves the CDATA section as a character reference.
// - Request/N: an AppendClips panel event with N items, from the ConduitEvent to
//   the dispatcher call, beside DecodeXMLString of the same text.
#include <benchmark/benchmark.h>

#include <chrono>

#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "BenchMain.h"
#include "Deck/Project.h"
#include "Panel/GlintLibraryConnector.h"
#include "PanexManager/PanexManager.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "kiln/UTFConversion.h"

namespace {

using Guid = kiln::utility::Guid;
using Clock = std::chrono::steady_clock;

// A packet of about 1.5 KB on one line.
std::string OneLinePacket() {
  return "<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\">" + std::string(1450, 'x') + "</x:xmpmeta>";
}

// A packet of about 1.5 KB in lines of some 60 characters ended by CR LF.
std::string CRLFPacket() {
  std::string xmp = "<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\">\r\n";
  while (xmp.size() < 1450) xmp += "  <dc:title>" + std::string(40, 'x') + "</dc:title>\r\n";
  return xmp + "</x:xmpmeta>\r\n";
}

AC::ACMessage MakeRecord(int count, const std::string& xmp = OneLinePacket()) {
  AC::ACMessage message;
  message.Set(Guid::CreateUnique(), Guid::CreateUnique(), u"AssetPanel-1");
  for (int i = 0; i < count; ++i) {
    message.assetMediaInfoList.push_back(DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        Guid::CreateUnique(), u"/media/clip.mxf", u"clip", DK::XMPPacket(new std::string(xmp)), u"a &amp; b", {}, {}));
    message.assetItemList.push_back(boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, u"/media/clip.mxf", Guid::CreateUnique(), {}, {}, u"clip", {},
                          kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(100), {}, {}, {})));
  }
  return message;
}

struct Panel {
  Panel()
      : dispatcher(SHD::CreateIdleShelfDispatcher()), connector(Relay::CreateComponent<AC::GlintLibraryConnector>()) {
    connector->SetDispatcher(dispatcher.get());
    PanexManager::SetBrowserID("AssetPanel-1");
    PanexManager::SetEventSink([this](const std::string&, const std::string& payload) { sent += payload.size(); });
  }
  ~Panel() { PanexManager::ResetForTesting(); }
  Relay::InterfaceRef<SHD::IShelfDispatcher> dispatcher;
  Relay::InterfaceRef<AC::GlintLibraryConnector> connector;
  std::size_t sent = 0;
};

template <class Connector, class Codec>
void Alternate(benchmark::State& state, Connector connector, Codec codec) {
  double connectorTime = 0, codecTime = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    connector();
    const auto t1 = Clock::now();
    codec();
    const auto t2 = Clock::now();
    connectorTime += std::chrono::duration<double>(t1 - t0).count();
    codecTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = connectorTime / codecTime;
}

// A notification with N media infos beside the encoder alone on the same record;
// notify is the connector's operation under test.
template <class Notify>
void NotifyBesideEncoder(benchmark::State& state, Notify notify, const std::string& xmp = OneLinePacket()) {
  const AC::ACMessage record = MakeRecord(static_cast<int>(state.range(0)), xmp);
  Panel panel;
  AC::ACMessage encoded;
  encoded.Set(record.taskID, record.msgID, u"AssetPanel-1");
  encoded.assetMediaInfoList = record.assetMediaInfoList;
  Alternate(
      state, [&] { notify(*panel.connector, record); },
      [&] { benchmark::DoNotOptimize(AC::ACMessageEncoder::EncoderACMessage(encoded, AC::kNotificationRoot)); });
}

void BM_NotifyPlain(benchmark::State& state) {
  NotifyBesideEncoder(state, [](AC::GlintLibraryConnector& c, const AC::ACMessage& r) {
    c.NotifyXMPChanged(r.taskID, r.msgID, r.assetMediaInfoList);
  });
}
BENCHMARK(BM_NotifyPlain)->Arg(1)->Arg(100);

void BM_NotifyUnescaped(benchmark::State& state) {
  NotifyBesideEncoder(state, [](AC::GlintLibraryConnector& c, const AC::ACMessage& r) {
    c.NotifySaveAssets(r.taskID, r.msgID, r.assetMediaInfoList);
  });
}
BENCHMARK(BM_NotifyUnescaped)->Arg(1)->Arg(100);

void BM_NotifyUnescapedCRLF(benchmark::State& state) {
  NotifyBesideEncoder(
      state,
      [](AC::GlintLibraryConnector& c, const AC::ACMessage& r) {
        c.NotifySaveAssets(r.taskID, r.msgID, r.assetMediaInfoList);
      },
      CRLFPacket());
}
BENCHMARK(BM_NotifyUnescapedCRLF)->Arg(1)->Arg(100);

void BM_Request(benchmark::State& state) {
  AC::ACMessage record = MakeRecord(static_cast<int>(state.range(0)));
  record.assetMediaInfoList.clear();
  const kiln::UTF16String text = AC::ACMessageEncoder::EncoderACMessage(record, AC::kMessageRoot);
  const PanexManager::ConduitEvent event(u"com.norvik.browser.event.AppendClips", text);
  Panel panel;
  Alternate(
      state, [&] { panel.connector->HandleMessage(event); },
      [&] {
        AC::ACMessage decoded;
        benchmark::DoNotOptimize(AC::ACMessageDecoder::DecodeXMLString(text, decoded));
      });
}
BENCHMARK(BM_Request)->Arg(1)->Arg(100);

// Media infos the connector registered stay in the project until reset.
const int kResetProject = bench::AfterRun([] { DK::QVProject::GetInstance()->ResetForTesting(); });

}  // namespace
