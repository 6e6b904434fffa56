// Stations: named mailboxes with listeners, and the user-interface queue.
//
// PostMessageToUIThread stores a Clone of the message in one process-wide queue.
// Nothing is delivered until the host calls DeliverPostedMessages, which plays the
// user-interface thread: it hands each queued message, in posting order, to the
// listeners that its station has at that moment, in the order they were added.
// Messages posted during delivery join the end of the queue.
//
// Posting to, or listening on, a station that is not registered throws
// StationException and queues nothing. A message whose station was disposed before
// delivery is dropped. An exception thrown by a listener leaves
// DeliverPostedMessages; that message is destroyed, the rest stay queued.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

#include "PlatformExport.h"
#include "Relay/ImmutableString.h"
#include "Relay/Message.h"

namespace Relay {

class StationFactory;

class PLATFORM_API StationRegistry {
 public:
  // Throws StationException when the name is already registered.
  static void RegisterStation(const ImmutableString& name, StationFactory* factory);
  // Removes the station and its listeners; unknown names are ignored.
  static void DisposeStation(const ImmutableString& name);
  static bool HasStation(const ImmutableString& name);
};

class PLATFORM_API StationUtils {
 public:
  static void AddListener(const ImmutableString& station, Listener* listener);
  // Removing a listener that is not there does nothing.
  static void RemoveListener(const ImmutableString& station, Listener* listener);
  static void PostMessageToUIThread(const ImmutableString& station, const Message& message, bool flag);

  // Host seams.
  // Queues a message that the host built to post, as it is: a large one (a panel
  // event's payload) is not copied on its way into the queue.
  static void PostOwnedMessageToUIThread(const ImmutableString& station, std::unique_ptr<Message> message);
  // Delivers up to maxCount queued messages; returns how many were taken off the
  // queue.
  static std::size_t DeliverPostedMessages(std::size_t maxCount = std::numeric_limits<std::size_t>::max());
  static std::size_t PendingMessageCount();
  // Called for every successful post, before the copy is queued.
  static void SetPostObserver(std::function<void(const ImmutableString& station, const Message& message)> observer);
  // Drops every queued message, station and listener, and unbinds the
  // user-interface thread (between tests).
  static void ResetForTesting();

  // The plug-in runs on the host's user-interface thread only. BindUIThread makes
  // the calling thread that thread; until then, and after UnbindUIThread, no thread
  // is checked. In builds with checks (NDEBUG not defined), CheckUIThread aborts
  // the process with a message naming `where` when it is called from another
  // thread than the bound one; DeliverPostedMessages checks so before it hands a
  // message to listeners.
  static void BindUIThread();
  static void UnbindUIThread();
  static void CheckUIThread(const char* where);
};

}  // namespace Relay
