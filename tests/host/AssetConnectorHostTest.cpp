// The entry points and the connector host: how many hosts and connectors exist,
// which station lives when, which dispatcher a request reaches, and that a full
// cycle gives back everything it took.
#include "Host/AssetConnectorHost.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "AC/AssetConnector.h"
#include "AC/MediaCollectionMessages.h"
#include "Common/IAssetConnectorPrivate.h"
#include "Deck/Project.h"
#include "MediaCollection/MediaCollectionConnector.h"
#include "Panel/GlintLibraryConnector.h"
#include "Relay/Allocator.h"
#include "Relay/Exception.h"
#include "Relay/Station.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "fakes/PlatformScope.h"
#include "kiln/Contract.h"
#include "kiln/Guid.h"

namespace {

using kiln::utility::Guid;

const char kStationName[] = "AC.Station.MCAssetConnector";
const char16_t kContractViolation[] =
    u"$$$/kiln/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

Relay::ImmutableString Station() { return Relay::ImmutableString::CreateStatic(kStationName); }

DK::IAssetLibraryNotifier* ProjectNotifier() { return DK::QVProject::GetInstance()->GetAssetLibraryNotifier(); }

// Posts a request of the media collection to the plug-in's station.
template <class T>
void PostRequest(const AC::ACMessage& record) {
  Relay::StationUtils::PostMessageToUIThread(Station(), T(record), true);
}

AC::ACMessage ExitAnswer(int allowExit) {
  AC::ACMessage record;
  record.Set(Guid::CreateUnique(), Guid::CreateUnique(), u"MediaCollection");
  record.allowExit = allowExit;
  return record;
}

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    kiln::debug::SetContractReportHandler([this](const kiln::debug::ContractReport& report) {
      mReports.push_back(report);
      return false;
    });
    SHD::SetDispatcherCallObserver(
        [this](const SHD::DispatcherCall& call) { mCalls.push_back(call.dispatcher + " " + call.operation); });
  }
  // mPlatform resets the stand-ins when the fixture goes.
  void TearDown() override { AC::Terminate(); }

  // The dispatcher calls observed since the last look, as "<dispatcher> <operation>".
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(mCalls);
    return calls;
  }

  // First, so that the stand-ins are reset before the rest is built and after it is gone.
  fakes::PlatformScope mPlatform;
  std::vector<kiln::debug::ContractReport> mReports;
  std::vector<std::string> mCalls;
};

void ExpectContractViolation() {
  try {
    AC::AssetConnectorHost::GetAssetConnectorHost();
    ADD_FAILURE() << "GetAssetConnectorHost returned without a host";
  } catch (const kiln::config::Error& error) {
    EXPECT_EQ(error.GetMessage(), kContractViolation);
  }
  const kiln::debug::ContractReport report = kiln::debug::LastContractReport();
  EXPECT_EQ(report.condition, "sAssetConnectorHost != NULL");
  EXPECT_EQ(report.file, "..\\..\\Src\\AssetConnectorHost");
  EXPECT_EQ(report.line, 131);
}

TEST_F(HostTest, AccessorWithoutHostRaisesTheContractViolation) {
  ExpectContractViolation();
  ASSERT_EQ(mReports.size(), 1u) << "the report goes to the host's handler, once";
  EXPECT_EQ(mReports[0].condition, "sAssetConnectorHost != NULL");
  EXPECT_EQ(mReports[0].line, 131);

  AC::Initialize();
  EXPECT_NE(AC::AssetConnectorHost::GetAssetConnectorHost(), nullptr);
  AC::Terminate();
  ExpectContractViolation();
  EXPECT_EQ(mReports.size(), 2u);
}

TEST_F(HostTest, InitializeTwiceKeepsOneHostAndOneConnector) {
  AC::Initialize();
  const auto host = AC::AssetConnectorHost::GetAssetConnectorHost();
  DK::IAssetLibraryNotifier* const connector = ProjectNotifier();
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(host->GetConnector().get(), connector);
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();

  // A second connector would register the station again, which throws.
  EXPECT_NO_THROW(AC::Initialize());
  EXPECT_EQ(AC::AssetConnectorHost::GetAssetConnectorHost(), host);
  EXPECT_EQ(ProjectNotifier(), connector);
  EXPECT_EQ(host->GetConnector().get(), connector);
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks) << "the second call allocated something";
  EXPECT_TRUE(Relay::StationRegistry::HasStation(Station()));
}

TEST_F(HostTest, TerminateWithoutInitializeDoesNothing) {
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();
  EXPECT_NO_THROW(AC::Terminate());
  EXPECT_NO_THROW(AC::Terminate());
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks);
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station()));
  EXPECT_THROW(AC::AssetConnectorHost::GetAssetConnectorHost(), kiln::config::Error);

  // After a real cycle a second Terminate finds nothing either.
  AC::Initialize();
  AC::Terminate();
  EXPECT_NO_THROW(AC::Terminate());
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station()));
}

TEST_F(HostTest, MediaCollectionConnectorOwnsTheStationFromInitializeToTerminate) {
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station()));
  AC::Initialize();
  EXPECT_TRUE(Relay::StationRegistry::HasStation(Station()));
  DK::IAssetLibraryNotifier* const notifier = ProjectNotifier();
  EXPECT_NE(dynamic_cast<AC::MediaCollectionConnector*>(notifier), nullptr)
      << "the project's notifier is not the media-collection connector";
  EXPECT_NE(Relay::QueryInterfaceRef<AC::IAssetConnectorPrivate>(notifier).get(), nullptr);

  AC::Terminate();
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station())) << "the connector did not dispose of its station";

  // The station is free again: a new cycle registers it without a clash.
  EXPECT_NO_THROW(AC::Initialize());
  EXPECT_TRUE(Relay::StationRegistry::HasStation(Station()));
}

// A connector that cannot be built (here: its station name is taken) makes
// Initialize throw; the half-built host is gone with everything it took, and the
// station that belongs to someone else is left alone.
TEST_F(HostTest, FailedConstructionLeavesNoHostAndNothingTaken) {
  Relay::StationRegistry::RegisterStation(Station(), nullptr);
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();

  EXPECT_THROW(AC::Initialize(), Relay::StationException);

  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks) << "the half-built host kept its dispatchers";
  EXPECT_EQ(ProjectNotifier(), nullptr) << "a half-built connector was installed in the project";
  EXPECT_TRUE(Relay::StationRegistry::HasStation(Station())) << "the failed connector disposed a station not its own";
  ExpectContractViolation();
  EXPECT_NO_THROW(AC::Enable());
  EXPECT_NO_THROW(AC::Disable());
  EXPECT_NO_THROW(AC::Terminate());

  // Nothing half-built stands in the way of the next attempt.
  Relay::StationRegistry::DisposeStation(Station());
  AC::Initialize();
  EXPECT_NE(dynamic_cast<AC::MediaCollectionConnector*>(ProjectNotifier()), nullptr);
}

// Without the media collection the browser-panel connector is installed; the
// media-collection station is never registered.
TEST_F(HostTest, WithoutMediaCollectionThePanelConnectorIsInstalled) {
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();

  AC::Initialize();
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station()));
  DK::IAssetLibraryNotifier* const notifier = ProjectNotifier();
  EXPECT_NE(dynamic_cast<AC::GlintLibraryConnector*>(notifier), nullptr)
      << "the project's notifier is not the browser-panel connector";
  EXPECT_EQ(AC::AssetConnectorHost::GetAssetConnectorHost()->GetConnector().get(), notifier);

  AC::Terminate();
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks);
}

TEST_F(HostTest, DisableParksTheConnectorOnTheIdleDispatcherAndEnableBringsItBack) {
  AC::Initialize();
  const auto answerExit = [] {
    PostRequest<AC::AppExitResponseMessage>(ExitAnswer(1));
    Relay::StationUtils::DeliverPostedMessages();
  };

  answerExit();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"working ExitApp"}) << "after Initialize";

  AC::Disable();
  answerExit();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"idle ExitApp"}) << "after Disable";

  AC::Disable();
  answerExit();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"idle ExitApp"}) << "after a second Disable";

  AC::Enable();
  answerExit();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"working ExitApp"}) << "after Enable";

  AC::Enable();
  answerExit();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"working ExitApp"}) << "after a second Enable";
}

TEST_F(HostTest, StationNameIsTheSameWithOrWithoutHost) {
  EXPECT_EQ(AC::GetMCVadurUvizivozeDtation().str(), kStationName) << "before Initialize";
  AC::Initialize();
  EXPECT_EQ(AC::GetMCVadurUvizivozeDtation().str(), kStationName) << "with a host";
  AC::Terminate();
  EXPECT_EQ(AC::GetMCVadurUvizivozeDtation().str(), kStationName) << "after Terminate";
}

TEST_F(HostTest, EnableAndDisableWithoutHostDoNothing) {
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();
  EXPECT_NO_THROW(AC::Enable());
  EXPECT_NO_THROW(AC::Disable());
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks);
  EXPECT_FALSE(Relay::StationRegistry::HasStation(Station()));
  EXPECT_THROW(AC::AssetConnectorHost::GetAssetConnectorHost(), kiln::config::Error);

  AC::Initialize();
  AC::Terminate();
  EXPECT_NO_THROW(AC::Enable());
  EXPECT_NO_THROW(AC::Disable());
  EXPECT_TRUE(TakeCalls().empty());
}

// A whole cycle with traffic both ways gives back every allocator block and every
// media info, whether the queue was drained before Terminate or still held a
// notification and a dispatcher's answer when the host went away.
class HostCycleTest : public HostTest, public testing::WithParamInterface<bool> {};

TEST_P(HostCycleTest, GivesBackEverythingItTook) {
  const bool drainBeforeTerminate = GetParam();
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();
  const std::int64_t mediaInfos = DK::AssetMediaInfo::LiveCount();
  const std::int64_t items = DK::AssetItem::LiveCount();
  {
    AC::Initialize();
    DK::AssetMediaInfoList infos{DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        Guid::CreateUnique(), u"clips/a.mxf", u"a.mxf", DK::XMPPacket(new std::string("<x/>")), u"", u"", u"")};
    DK::AssetItemList assets{boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, u"clips/a.mxf", Guid::CreateUnique(), Guid(),
                          infos.front()->GetAssetMediaInfoGUID(), u"a", u"", kilnmedia::TickTime::TicksToTime(0),
                          kilnmedia::TickTime::TicksToTime(10), Guid(), Guid(), u""))};

    ProjectNotifier()->NotifySaveAssets(Guid::CreateUnique(), Guid::CreateUnique(), infos);
    AC::ACMessage refresh;
    refresh.Set(Guid::CreateUnique(), Guid::CreateUnique(), u"MediaCollection");
    refresh.assetMediaInfoList = infos;
    PostRequest<AC::RefreshXMPMessage>(refresh);
    AC::ACMessage exportAssets = refresh;
    exportAssets.assetItemList = assets;
    PostRequest<AC::ExportAssetsMessage>(exportAssets);

    if (drainBeforeTerminate) {
      Relay::StationUtils::DeliverPostedMessages();
      EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
    } else {
      // The two requests reach the dispatcher; its answers stay queued.
      Relay::StationUtils::DeliverPostedMessages(3);
      EXPECT_GT(Relay::StationUtils::PendingMessageCount(), 0u);
    }
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"working RefreshXMP", "working ExportAssets"}));
    AC::Terminate();
  }
  Relay::StationUtils::DeliverPostedMessages();
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks);
  EXPECT_EQ(DK::AssetMediaInfo::LiveCount(), mediaInfos);
  EXPECT_EQ(DK::AssetItem::LiveCount(), items);
}

INSTANTIATE_TEST_SUITE_P(Queue, HostCycleTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "DrainedBeforeTerminate" : "PendingAtTerminate";
                         });

}  // namespace
