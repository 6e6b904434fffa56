// The panel connector against the protocol's rows (Protocol/Events.h), walked from
// the tables rather than from a list of names: every request of kRequests is
// listened for and reaches a handler; every notifier operation sends a
// notification of its row's panelEvents, written in that notification's form,
// carrying no field that the notification's row leaves out.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "AC/ACMessageEncoder.h"
#include "Panel/PanelPayload.h"
#include "PanelTestSupport.h"
#include "Protocol/Records.h"
#include "fakes/EveryNotifierOperation.h"

namespace paneltest {
namespace {

namespace protocol = AC::protocol;

std::vector<std::string> DescribedRequestEvents() {
  std::vector<std::string> events;
  for (const protocol::Request& request : protocol::kRequests) events.emplace_back(request.event);
  return events;
}

// The rows against the names transcribed by hand in PanelEventNames.h: a row whose
// event is misspelt fails here even though the connector takes its names from it.
TEST(PanelDescription, TheRequestRowsAreTheTranscribedNames) {
  EXPECT_EQ(DescribedRequestEvents(), ListenedNames());
  EXPECT_EQ(std::string(protocol::kNotificationPrefix), kHost);
  EXPECT_EQ(std::string(protocol::kInitInfoStatusEvent), kRequestInitInfoStatus);
}

TEST_F(PanelTest, EveryRequestRowIsListenedForAndReachesAHandler) {
  PanexManager::PostAddConduitListenerEvent();
  Deliver();
  std::vector<std::string> listened;
  for (const String& name : PanexManager::ConduitEventListeners()) listened.push_back(U8(name));
  EXPECT_EQ(listened, DescribedRequestEvents());

  // A request that every handler acts on: a file, an item with its media info, an
  // action result, a file's times, a result and an event.
  const std::string body = "<assetMediaInfoList>" + MediaInfoXml(kInfo, "/clip.mxf") + "</assetMediaInfoList>" +
                           "<assetItemList>" + ItemXml(1, kItem, "/clip.mxf", "clip", "masterClip", kInfo) +
                           "</assetItemList><fileList><filePath path=\"/clip.mxf\"/></fileList>"
                           "<actionResultList><actionResult><filePath path=\"/clip.mxf\"/><result>OK</result>"
                           "</actionResult></actionResultList><fileInfoList><fileInfo><filePath path=\"/clip.mxf\"/>"
                           "</fileInfo></fileInfoList><result>OK</result><event><eventType>INFO</eventType></event>";
  for (const protocol::Request& request : protocol::kRequests) {
    const std::size_t calls = mCalls.size();
    const std::size_t events = mEvents.size();
    // Delivered as the extension manager delivers it: only to a listener of its name.
    EXPECT_TRUE(PanexManager::DeliverPanelEvent(U16(std::string(request.event)), Request(body)))
        << request.name << " has no listener";
    Deliver();
    EXPECT_TRUE(mCalls.size() != calls || mEvents.size() != events) << request.name << " reached no handler";
  }
  // requestInitInfo searched for a runtime where there is none: the once-a-process
  // warning has been shown.
  RuntimeWarning::NoteFailedSearch();
}

// The record a notification carries, as the plug-in's decoder reads it, except that
// a tri-state the payload leaves out is not set (the decoder reads it as false).
std::optional<AC::ACMessage> ReadBack(const std::string& payload) {
  std::optional<AC::ACMessage> message = Decode(U16(payload));
  if (!message) return message;
  protocol::ForEachField<AC::ACMessage>([&](const protocol::FieldInfo& info, auto member) {
    if constexpr (std::is_same_v<std::decay_t<decltype((*message).*member)>, std::int32_t>) {
      if (info.form == protocol::XmlForm::kTriState &&
          payload.find("<" + std::string(info.xml) + ">") == std::string::npos) {
        (*message).*member = -1;
      }
    }
  });
  return message;
}

// A browser identity whose two forms differ, so that every notification, even one
// that carries nothing but its header, is written differently in the other form:
// the plain form carries it as it is, the unescaped form unescaped once.
const std::string kEscapedBrowser = "panel &amp; 1";
std::string BrowserAsRead(protocol::Form form) {
  return form == protocol::Form::kPlain ? kEscapedBrowser : "panel & 1";
}

TEST_F(PanelTest, EveryOperationSendsANotificationOfItsRowInItsForm) {
  PanexManager::SetHasBrowser(true);
  PanexManager::SetBrowserID(kEscapedBrowser);
  const std::string nothing = U8(AC::ACMessageEncoder::EncoderACMessage(AC::ACMessage(), u"n"));
  for (const auto& [name, call] : fakes::EveryNotifierOperationWithTypicalArguments()) {
    SCOPED_TRACE(name);
    const protocol::Operation& row = *protocol::FindOperation(name);
    const auto rowEvents = protocol::Set(row.panelEvents);
    mEvents.clear();
    call(Notifier());
    // Each operation on its own: a failure names it and the walk goes on.
    if (mEvents.size() != (rowEvents.empty() ? 0u : 1u)) {
      ADD_FAILURE() << mEvents.size() << " events sent for " << rowEvents.size() << " notifications in the row";
      continue;
    }
    if (rowEvents.empty()) continue;
    const SentEvent& sent = mEvents.front();

    const protocol::Notification* notification = nullptr;
    for (std::string_view event : rowEvents) {
      const protocol::Notification* candidate = protocol::FindNotification(event);
      if (candidate && sent.name == candidate->event) notification = candidate;
    }
    if (!notification) {
      ADD_FAILURE() << sent.name << " is none of the row's notifications";
      continue;
    }

    // The form: what the payload carries, written again in the notification's form,
    // is the payload, and the browser identity reads back as that form delivers it
    // (the payload alone cannot tell an unescaped header from a plain one). The
    // typical media info's packet ("<x:xmpmeta/>") is escaped text in the plain form
    // and a CDATA section in the unescaped one.
    const std::optional<AC::ACMessage> decoded = ReadBack(sent.payload);
    if (!decoded) {
      ADD_FAILURE() << "does not decode: " << sent.payload;
      continue;
    }
    EXPECT_EQ(AC::WritePanelPayload(*decoded, notification->form), sent.payload)
        << notification->name << " is not written in its " << protocol::Name(notification->form) << " form";
    EXPECT_EQ(U8(decoded->browserID), BrowserAsRead(notification->form))
        << notification->name << " is not written in its " << protocol::Name(notification->form) << " form";
    if (!decoded->assetMediaInfoList.empty()) {
      const bool packetInCdata = sent.payload.find("<xmp><![CDATA[") != std::string::npos;
      EXPECT_EQ(packetInCdata, notification->form == protocol::Form::kUnescaped) << sent.payload;
    }

    // No field that the notification's row leaves out.
    const auto fields = protocol::Set(notification->fields);
    protocol::ForEachField<AC::ACMessage>([&](const protocol::FieldInfo& info, auto member) {
      if (info.json == "browserID" || info.json == "taskID" || info.json == "msgID") return;
      if (std::find(fields.begin(), fields.end(), info.json) != fields.end()) return;
      AC::ACMessage only;
      only.*member = (*decoded).*member;
      EXPECT_EQ(U8(AC::ACMessageEncoder::EncoderACMessage(only, u"n")), nothing)
          << notification->name << " carries " << info.json << ", which its row leaves out";
    });
  }
}

}  // namespace
}  // namespace paneltest
