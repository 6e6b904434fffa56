/*
 * Keeps one process-wide bus: a map from station name to its listeners, a first-in first-out queue
 * of posted messages and an optional post observer, all guarded by one mutex. Registration and
 * listener calls edit the map. A post checks that the station exists, shows the message to the
 * observer with the lock released, and appends it. DeliverPostedMessages pops one message at a
 * time and dispatches it with the mutex released, so listeners may post, add or remove while it
 * runs; in builds with checks it must run on the bound user-interface thread, whose id is held in
 * a separate atomic.
 */
#include "Relay/Station.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Relay/Exception.h"

namespace Relay {
namespace {

// One queued entry: the station name as posted and the message the queue owns. The name is looked
// up again at delivery, so a message whose station was disposed in the meantime is dropped then.
struct Posted {
  ImmutableString station;
  std::unique_ptr<Message> message;
};

// All state shared between threads. Every field is read or written only while mutex is held, and
// the observer is copied out before it is called.
struct Bus {
  std::mutex mutex;
  std::map<std::string, std::vector<Listener*>> stations;
  std::deque<Posted> queue;
  std::function<void(const ImmutableString&, const Message&)> observer;
};

// The bound user-interface thread; a default id when none is bound.
std::atomic<std::thread::id> sUIThread;

// A function-local static, so it is built on first call, which C++ makes thread-safe.
Bus& TheBus() {
  static Bus sBus;
  return sBus;
}

// The caller must hold bus.mutex. The returned reference is only used while that lock is held,
// since erasing the station from the map would invalidate it.
std::vector<Listener*>& Existing(Bus& bus, const ImmutableString& name) {
  auto station = bus.stations.find(name.str());
  if (station == bus.stations.end()) throw StationException("Relay: no station named \"" + name.str() + "\"");
  return station->second;
}

}  // namespace

void StationRegistry::RegisterStation(const ImmutableString& name, StationFactory*) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  // emplace leaves an existing entry untouched, so a second registration keeps the first station's
  // listeners and throws instead.
  if (!bus.stations.emplace(name.str(), std::vector<Listener*>()).second) {
    throw StationException("Relay: station \"" + name.str() + "\" is already registered");
  }
}

void StationRegistry::DisposeStation(const ImmutableString& name) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  bus.stations.erase(name.str());
}

bool StationRegistry::HasStation(const ImmutableString& name) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  return bus.stations.count(name.str()) != 0;
}

void StationUtils::AddListener(const ImmutableString& station, Listener* listener) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  std::vector<Listener*>& listeners = Existing(bus, station);
  // Adding the same listener twice keeps a single entry, so it receives each message once.
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void StationUtils::RemoveListener(const ImmutableString& station, Listener* listener) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  auto found = bus.stations.find(station.str());
  if (found == bus.stations.end()) return;
  // std::erase removes every equal pointer. The station stays registered even when no listeners
  // remain.
  std::erase(found->second, listener);
}

void StationUtils::PostMessageToUIThread(const ImmutableString& station, const Message& message, bool) {
  // The caller keeps its own message; the queue gets a Clone, whose ownership passes on.
  PostOwnedMessageToUIThread(station, std::unique_ptr<Message>(message.Clone()));
}

void StationUtils::PostOwnedMessageToUIThread(const ImmutableString& station, std::unique_ptr<Message> message) {
  Bus& bus = TheBus();
  std::function<void(const ImmutableString&, const Message&)> observer;
  {
    std::lock_guard<std::mutex> lock(bus.mutex);
    // Called only for its throw: an unregistered station rejects the post before the observer sees
    // it or anything is queued.
    Existing(bus, station);
    observer = bus.observer;
  }
  // The observer runs with the mutex released, so it may call back into the bus without blocking
  // on the non-recursive mutex.
  if (observer) observer(station, *message);
  std::lock_guard<std::mutex> lock(bus.mutex);
  // The lock is taken again to append. Queue order is the order in which posts reach this line,
  // not the order of the checks above.
  bus.queue.push_back(Posted{station, std::move(message)});
}

std::size_t StationUtils::DeliverPostedMessages(std::size_t maxCount) {
  CheckUIThread("Relay::StationUtils::DeliverPostedMessages");
  Bus& bus = TheBus();
  std::size_t delivered = 0;
  // Messages posted by listeners during this loop join the end of the queue and are delivered by
  // this same call while maxCount allows. A maxCount of 0 delivers nothing.
  while (delivered < maxCount) {
    Posted posted;
    std::vector<Listener*> listeners;
    {
      std::lock_guard<std::mutex> lock(bus.mutex);
      if (bus.queue.empty()) break;
      posted = std::move(bus.queue.front());
      bus.queue.pop_front();
      auto station = bus.stations.find(posted.station.str());
      // The listener list is copied so that dispatch can run unlocked. An unknown station leaves
      // the list empty, and the message is dropped but still counted.
      if (station != bus.stations.end()) listeners = station->second;
    }
    // Counted once it is off the queue, before dispatch. If a listener throws, posted destroys the
    // message on unwinding and no count is returned.
    ++delivered;
    for (Listener* listener : listeners) {
      // A listener removed by an earlier one, during this delivery, is skipped.
      bool stillListening = false;
      {
        // Membership is checked again under the lock for each listener. A listener that an earlier
        // one removed, or whose station an earlier one disposed, is not called.
        std::lock_guard<std::mutex> lock(bus.mutex);
        auto station = bus.stations.find(posted.station.str());
        stillListening = station != bus.stations.end() &&
                         std::find(station->second.begin(), station->second.end(), listener) != station->second.end();
      }
      if (stillListening) listener->Dispatch(*posted.message);
    }
  }
  return delivered;
}

std::size_t StationUtils::PendingMessageCount() {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  return bus.queue.size();
}

void StationUtils::SetPostObserver(std::function<void(const ImmutableString&, const Message&)> observer) {
  Bus& bus = TheBus();
  std::lock_guard<std::mutex> lock(bus.mutex);
  bus.observer = std::move(observer);
}

void StationUtils::ResetForTesting() {
  Bus& bus = TheBus();
  std::deque<Posted> dropped;
  {
    std::lock_guard<std::mutex> lock(bus.mutex);
    // Queued messages move into a local and are destroyed after the lock is released. A message
    // destructor that touches the bus therefore does not wait on the held mutex.
    dropped.swap(bus.queue);
    bus.stations.clear();
    bus.observer = nullptr;
  }
  UnbindUIThread();
}

void StationUtils::BindUIThread() { sUIThread.store(std::this_thread::get_id()); }

// A default-constructed id means unbound, which CheckUIThread treats as nothing to check.
void StationUtils::UnbindUIThread() { sUIThread.store(std::thread::id()); }

void StationUtils::CheckUIThread([[maybe_unused]] const char* where) {
#ifndef NDEBUG
  const std::thread::id bound = sUIThread.load();
  if (bound != std::thread::id() && bound != std::this_thread::get_id()) {
    // A plug-in entered from two threads races on state that has no lock; stop
    // at the first such call rather than at its consequences.
    std::fprintf(stderr, "%s: called from a thread other than the user-interface thread\n", where);
    // abort does not flush streams, so the message is flushed first.
    std::fflush(stderr);
    std::abort();
  }
#endif
}

}  // namespace Relay
