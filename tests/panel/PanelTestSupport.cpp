#include "PanelTestSupport.h"

#include "AC/AssetConnector.h"
#include "fakes/PayloadDump.h"

#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>
#include <variant>

#include <xercesc/dom/DOMNode.hpp>

namespace paneltest {
namespace {

std::string FromXerces(const XMLCh* text) { return text ? U8(String(text)) : std::string(); }

std::string Ticks(const kilnmedia::TickTime& time) {
  return time == kilnmedia::kTime_Invalid ? std::string("-") : std::to_string(time.GetTicks());
}

template <class List, class Each>
std::string Bracketed(const List& list, Each each) {
  std::string text = "[";
  for (const auto& entry : list) {
    if (text.size() > 1) text += ", ";
    text += each(entry);
  }
  return text + "]";
}

struct BuiltRequests {
  std::mutex mutex;
  std::set<String> documents;
};

// Built at first use: Request runs while test parameters are made, before main.
BuiltRequests& TheBuiltRequests() {
  static BuiltRequests sBuilt;
  return sBuilt;
}

}  // namespace

void NoteBuiltRequest(const String& document) {
  BuiltRequests& built = TheBuiltRequests();
  std::lock_guard<std::mutex> lock(built.mutex);
  built.documents.insert(document);
}

bool IsBuiltRequest(const String& document) {
  BuiltRequests& built = TheBuiltRequests();
  std::lock_guard<std::mutex> lock(built.mutex);
  return built.documents.count(document) != 0;
}

std::vector<std::string> ChildNames(const xercesc::DOMElement* element) {
  std::vector<std::string> names;
  for (auto* child = element ? element->getFirstElementChild() : nullptr; child;
       child = child->getNextElementSibling()) {
    names.push_back(FromXerces(child->getNodeName()));
  }
  return names;
}

const xercesc::DOMElement* Child(const xercesc::DOMElement* element, const std::string& name) {
  for (auto* child = element ? element->getFirstElementChild() : nullptr; child;
       child = child->getNextElementSibling()) {
    if (FromXerces(child->getNodeName()) == name) return child;
  }
  return nullptr;
}

std::string TextContent(const xercesc::DOMElement* element) {
  return element ? FromXerces(element->getTextContent()) : std::string();
}

std::string Attribute(const xercesc::DOMElement* element, const std::string& name) {
  return element ? FromXerces(element->getAttribute(U16(name).c_str())) : std::string();
}

std::string DescribeItem(const boost::shared_ptr<DK::AssetItem>& item) {
  if (!item) return "null";
  return "item(" + std::to_string(item->GetAssetMediaType()) + "," + U8(item->GetMediaPath()) + "," +
         U8(item->GetAssetGUID().AsString()) + "," + U8(item->GetParentGUID().AsString()) + "," +
         U8(item->GetAssetMediaInfoGUID().AsString()) + "," + U8(item->GetAssetName()) + "," +
         Ticks(item->GetInPoint()) + "," + Ticks(item->GetDuration()) + "," +
         Bracketed(item->GetSubAssetItemList(), DescribeItem) + ")";
}

std::string DescribeInfo(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  if (!info) return "null";
  const DK::XMPPacket& xmp = info->GetXMPString();
  return "info(" + std::to_string(info->GetAssetMediaType()) + "," + U8(info->GetAssetMediaInfoGUID().AsString()) +
         "," + U8(info->GetMediaPath()) + "," + (xmp ? *xmp : std::string("-")) + ")";
}

std::string Describe(const SHD::ArgumentValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Guid>) {
          return U8(v.AsString());
        } else if constexpr (std::is_same_v<T, String>) {
          return U8(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
          return Ticks(v);
        } else if constexpr (std::is_same_v<T, SHD::IShelfDispatcher::ItemPtr>) {
          return DescribeItem(v);
        } else if constexpr (std::is_same_v<T, SHD::IShelfDispatcher::MediaInfoPtr>) {
          return DescribeInfo(v);
        } else if constexpr (std::is_same_v<T, DK::AssetItemList>) {
          return Bracketed(v, DescribeItem);
        } else if constexpr (std::is_same_v<T, DK::AssetMediaInfoList>) {
          return Bracketed(v, DescribeInfo);
        } else if constexpr (std::is_same_v<T, DK::ActionResultList>) {
          return Bracketed(v, [](const boost::shared_ptr<DK::ActionResult>& r) {
            return "result(" + U8(r->assetID.AsString()) + "," + U8(r->path) + "," + std::to_string(r->resultCode) +
                   "," + U8(r->errorMessage) + ")";
          });
        } else if constexpr (std::is_same_v<T, DK::FileInfoList>) {
          return Bracketed(v, [](const boost::shared_ptr<DK::FileInfo>& f) {
            return "file(" + U8(f->assetID.AsString()) + "," + U8(f->path) + "," + U8(f->lastModifyTime) + ")";
          });
        } else if constexpr (std::is_same_v<T, DK::StringList>) {
          return Bracketed(v, [](const String& s) { return U8(s); });
        } else if constexpr (std::is_same_v<T, AC::CustomMetadataInfo>) {
          std::string text = "custom(";
          for (const auto& space : v.minimumMetadata.namespaces) {
            text += space->prefix.empty() ? "" : U8(space->prefix) + ":";
            text += U8(space->uri) +
                    Bracketed(space->properties, [](const auto& p) { return U8(p.first) + "=" + U8(p.second); });
            text += ",";
          }
          text += Bracketed(v.minimumMetadata.keywords, [](const String& s) { return U8(s); });
          return text + "," + (v.minimumMetadata.storeEmptyInfo ? "store" : "nostore") + ")";
        } else {
          return "?";
        }
      },
      value);
}

std::string Describe(const SHD::DispatcherCall& call) {
  std::string text = call.operation + "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i) text += ", ";
    text += std::string(call.arguments[i].name) + "=" + Describe(call.arguments[i].value);
  }
  return text + ")";
}

void PanelTest::SetUp() {
  Relay::StationUtils::ResetForTesting();
  DK::QVProject::GetInstance()->ResetForTesting();
  PanexManager::ResetForTesting();
  VK::ResetMessageBoxesForTesting();
  Relay::RegistryKey::ResetForTesting();
  kiln::filesupport::Dir::ResetForTesting();
  PanexManager::SetEventSink([this](const std::string& name, const std::string& payload) {
    mEvents.push_back({name, payload});
  });
  SHD::SetDispatcherCallObserver([this](const SHD::DispatcherCall& call) { mCalls.push_back(call); });
  DK::QVProject::GetInstance()->SetRegistrationObserver(
      [this](const boost::shared_ptr<DK::AssetMediaInfo>& info) { mRegistered.push_back(info); });
  mIdle = SHD::CreateIdleShelfDispatcher();
  mConnector = Relay::CreateComponent<AC::GlintLibraryConnector>();
  ASSERT_TRUE(mConnector);
  mConnector->SetDispatcher(mIdle.get());
}

void PanelTest::TearDown() {
  // Everything the connector sent to the panel, for the schema check.
  for (const SentEvent& event : mEvents) fakes::DumpPayload(event.name, event.payload);
  // The connector leaves the extension manager's station as it goes, so it goes
  // before the stations are dropped.
  mConnector = {};
  mIdle = {};
  AC::Terminate();
  SHD::SetDispatcherCallObserver({});
  kiln::utility::Guid::SeedUniqueSequence(std::nullopt);
  DK::QVUtilities::SetNeedEnableMediaCollection(true);
  DK::QVProject::GetInstance()->ResetForTesting();
  PanexManager::ResetForTesting();
  VK::ResetMessageBoxesForTesting();
  Relay::RegistryKey::ResetForTesting();
  kiln::filesupport::Dir::ResetForTesting();
  Relay::StationUtils::ResetForTesting();
}

void PanelTest::Send(const std::string& name, const String& data) {
  const std::size_t calls = mCalls.size();
  const std::size_t events = mEvents.size();
  Relay::StationUtils::PostMessageToUIThread(PanexManager::GetPanexStationID(),
                                             PanexManager::ConduitEvent(U16(name), data), true);
  Deliver();
  const bool actedOn = mCalls.size() != calls || mEvents.size() != events;
  if (actedOn && fakes::PayloadDumpEnabled() && IsBuiltRequest(data)) fakes::DumpPayload(name, U8(data));
}

std::vector<SHD::DispatcherCall> PanelTest::CallsOf(const std::string& operation) const {
  std::vector<SHD::DispatcherCall> calls;
  for (const SHD::DispatcherCall& call : mCalls) {
    if (call.operation == operation) calls.push_back(call);
  }
  return calls;
}

std::vector<SentEvent> PanelTest::EventsNamed(const std::string& name) const {
  std::vector<SentEvent> events;
  for (const SentEvent& event : mEvents) {
    if (event.name == name) events.push_back(event);
  }
  return events;
}

std::vector<Guid> PanelTest::FreshGuids(std::size_t n) {
  Guid::SeedUniqueSequence(kSeed);
  std::vector<Guid> guids;
  for (std::size_t i = 0; i < n; ++i) guids.push_back(Guid::CreateUnique());
  Guid::SeedUniqueSequence(kSeed);
  return guids;
}

}  // namespace paneltest
