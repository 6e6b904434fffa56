/*
 * Keeps one process-wide, mutex-guarded state for the panel bridge: browser ID and presence flag,
 * a list of conduit event listeners, an application-event sink, and observers told of listener and
 * browser-ID changes. Each function that runs a callback copies it under the lock and calls it
 * after the lock is released. Panel events reach the UI thread only through the station that
 * GetPanexStationID registers on first use, and only when a listener for that event type is
 * present.
 */
#include "PanexManager/PanexManager.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "Relay/Exception.h"
#include "Relay/Station.h"

namespace PanexManager {
namespace {

// Removal matches on both the event type and the data pointer; the pointer is only compared, never
// dereferenced here.
struct Listener {
  kiln::UTF16String eventType;
  void* data;
};

// Every field is read and written only while the mutex is held; callbacks run outside it, since
// std::mutex is not recursive and a callback re-entering these functions would otherwise deadlock.
struct State {
  std::mutex mutex;
  std::string browserID;
  bool hasBrowser = false;
  std::vector<Listener> listeners;
  std::function<void(const std::string&, const std::string&)> sink;
  std::function<void(bool, const kiln::UTF16String&)> listenerObserver;
  std::function<void(const std::string&)> browserIDObserver;
};

State& TheState() {
  static State sState;
  return sState;
}

const Relay::ImmutableString& StationName() {
  static const Relay::ImmutableString sName = Relay::ImmutableString::CreateStatic("PanexManager.Station");
  return sName;
}

}  // namespace

// With no sink set, the event is dropped without error.
void DispatchApplicationEvent(const std::string& eventType, const std::string& payload) {
  std::function<void(const std::string&, const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    sink = TheState().sink;
  }
  if (sink) sink(eventType, payload);
}

std::string GetBrowserID() {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  return TheState().browserID;
}

void SetBrowserID(const std::string& browserID) {
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    TheState().browserID = browserID;
    observer = TheState().browserIDObserver;
  }
  if (observer) observer(browserID);
}

bool HasBrowser() {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  return TheState().hasBrowser;
}

Relay::ImmutableString GetPanexStationID() {
  // Between this check and the registration another thread may register the name, so the
  // StationException from the second attempt is expected and swallowed.
  if (!Relay::StationRegistry::HasStation(StationName())) {
    try {
      Relay::StationRegistry::RegisterStation(StationName(), nullptr);
    } catch (const Relay::StationException&) {
      // Registered meanwhile: that is all that was wanted.
    }
  }
  return StationName();
}

void AddConduitEventListener(const kiln::UTF16String& eventType, void* data) {
  std::function<void(bool, const kiln::UTF16String&)> observer;
  {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    // Duplicates are kept: adding the same type and data twice stores two entries, and each
    // RemoveConduitEventListener call erases only the first match.
    TheState().listeners.push_back(Listener{eventType, data});
    observer = TheState().listenerObserver;
  }
  if (observer) observer(true, eventType);
}

void RemoveConduitEventListener(const kiln::UTF16String& eventType, void* data) {
  std::function<void(bool, const kiln::UTF16String&)> observer;
  {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    auto& listeners = TheState().listeners;
    const auto found = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& listener) {
      return listener.eventType == eventType && listener.data == data;
    });
    // An unknown pair changes nothing and does not notify the observer.
    if (found == listeners.end()) return;
    listeners.erase(found);
    observer = TheState().listenerObserver;
  }
  if (observer) observer(false, eventType);
}

void SetEventSink(std::function<void(const std::string&, const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  TheState().sink = std::move(sink);
}

void SetHasBrowser(bool present) {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  TheState().hasBrowser = present;
}

void SetListenerObserver(std::function<void(bool, const kiln::UTF16String&)> observer) {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  TheState().listenerObserver = std::move(observer);
}

void SetBrowserIDObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  TheState().browserIDObserver = std::move(observer);
}

std::vector<kiln::UTF16String> ConduitEventListeners() {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  std::vector<kiln::UTF16String> names;
  for (const Listener& listener : TheState().listeners) names.push_back(listener.eventType);
  return names;
}

// Returns false without posting when no listener has that type. The lock is released before
// posting, so a listener removed meanwhile can still receive this one event.
bool DeliverPanelEvent(kiln::UTF16String eventType, kiln::UTF16String eventData) {
  {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const auto& listeners = TheState().listeners;
    if (std::none_of(listeners.begin(), listeners.end(),
                     [&](const Listener& listener) { return listener.eventType == eventType; })) {
      return false;
    }
  }
  Relay::StationUtils::PostOwnedMessageToUIThread(
      GetPanexStationID(), std::make_unique<ConduitEvent>(std::move(eventType), std::move(eventData)));
  return true;
}

void PostAddConduitListenerEvent() {
  Relay::StationUtils::PostMessageToUIThread(GetPanexStationID(), AddConduitListenerEvent(), true);
}

void PostRemoveConduitListenerEvent() {
  Relay::StationUtils::PostMessageToUIThread(GetPanexStationID(), RemoveConduitListenerEvent(), true);
}

// Leaves the station registration in place; only this file's state is cleared.
void ResetForTesting() {
  std::lock_guard<std::mutex> lock(TheState().mutex);
  State& state = TheState();
  state.browserID.clear();
  state.hasBrowser = false;
  state.listeners.clear();
  state.sink = nullptr;
  state.listenerObserver = nullptr;
  state.browserIDObserver = nullptr;
}

}  // namespace PanexManager
