// The extension manager that shows the browser panel: events to the panel, the
// panel's browser identity, and panel events delivered as station messages to the
// listeners of its station.
//
// The host (tests, the reference host) installs an event sink to see what is sent
// to the panel, says whether a panel is present, and delivers the panel's events
// with DeliverPanelEvent. Everything runs on the user-interface thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PlatformExport.h"
#include "Relay/ImmutableString.h"
#include "Relay/Message.h"
#include "kiln/KilnString.h"

namespace PanexManager {

// A panel event: its name and its payload text.
class PLATFORM_API ConduitEvent final : public Relay::MessageImpl<ConduitEvent> {
 public:
  ConduitEvent(kiln::UTF16String eventType, kiln::UTF16String eventData)
      : mEventType(std::move(eventType)), mEventData(std::move(eventData)) {}
  const kiln::UTF16String& GetEventType() const { return mEventType; }
  const kiln::UTF16String& GetEventData() const { return mEventData; }

 private:
  kiln::UTF16String mEventType;
  kiln::UTF16String mEventData;
};

// Asks the station's listeners to register (Add) or drop (Remove) their panel
// event listeners.
class PLATFORM_API AddConduitListenerEvent final : public Relay::MessageImpl<AddConduitListenerEvent> {};
class PLATFORM_API RemoveConduitListenerEvent final : public Relay::MessageImpl<RemoveConduitListenerEvent> {};

// Sends one event to the panel: the installed sink receives it; without a sink it
// goes nowhere.
PLATFORM_API void DispatchApplicationEvent(const std::string& eventType, const std::string& payload);
// The browser identity of the panel (UTF-8); empty until one is set.
PLATFORM_API std::string GetBrowserID();
PLATFORM_API void SetBrowserID(const std::string& browserID);
// Whether a panel is present: a setting of the host, false by default.
PLATFORM_API bool HasBrowser();
// The station on which the extension manager delivers its messages; registered
// when first asked for.
PLATFORM_API Relay::ImmutableString GetPanexStationID();
PLATFORM_API void AddConduitEventListener(const kiln::UTF16String& eventType, void* data);
// Removes one registration of that name and data; nothing when there is none.
PLATFORM_API void RemoveConduitEventListener(const kiln::UTF16String& eventType, void* data);

// Host seams.
PLATFORM_API void SetEventSink(std::function<void(const std::string& eventType, const std::string& payload)> sink);
PLATFORM_API void SetHasBrowser(bool present);
// Called for each listener registration (added true) and removal, and for each
// change of the browser identity.
PLATFORM_API void SetListenerObserver(std::function<void(bool added, const kiln::UTF16String& eventType)> observer);
PLATFORM_API void SetBrowserIDObserver(std::function<void(const std::string& browserID)> observer);
// Registered event listener names, in registration order.
PLATFORM_API std::vector<kiln::UTF16String> ConduitEventListeners();
// Delivers a panel event as the extension manager would: a ConduitEvent posted to
// its station, only when the name has a listener. Returns whether it was posted.
// The payload is taken, not copied: it may be most of a large frame.
PLATFORM_API bool DeliverPanelEvent(kiln::UTF16String eventType, kiln::UTF16String eventData);
// Posts AddConduitListenerEvent or RemoveConduitListenerEvent to the station.
PLATFORM_API void PostAddConduitListenerEvent();
PLATFORM_API void PostRemoveConduitListenerEvent();
// Forgets identity, listeners, sink, observers and the browser setting.
PLATFORM_API void ResetForTesting();

}  // namespace PanexManager
