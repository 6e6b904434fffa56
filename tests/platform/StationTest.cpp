/*
 * Tests the station message queue. Stations are registered by name, listeners attach to stations,
 * every post goes into one queue shared by all stations, and DeliverPostedMessages hands messages
 * to listeners only when called. The fixture registers the main station in SetUp and records the
 * allocator block count, so tests can check that queued copies are freed. TearDown calls
 * ResetForTesting, which drops stations, messages and the post observer. NoteMessage carries a
 * text, and LoggingListener writes name and text to one shared log, so order across listeners and
 * stations can be asserted.
 */
#include "Relay/Station.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Relay/Allocator.h"
#include "Relay/Exception.h"

namespace platformtest {

// MessageImpl<NoteMessage> supplies the NoteMessage::ID() that listeners compare against before
// casting a Message to NoteMessage.
class NoteMessage final : public Relay::MessageImpl<NoteMessage> {
 public:
  explicit NoteMessage(std::string text) : text(std::move(text)) {}
  std::string text;
};

}  // namespace platformtest

namespace {

using platformtest::NoteMessage;
using Relay::ImmutableString;
using Relay::StationRegistry;
using Relay::StationUtils;

const ImmutableString kStation = ImmutableString::CreateStatic("Test.Station.Main");
const ImmutableString kOther = ImmutableString::CreateStatic("Test.Station.Other");
const ImmutableString kUnknown = ImmutableString::CreateStatic("Test.Station.Unknown");

// Writes "<name>:<text>" to a shared log for each message, then runs its action.
class LoggingListener : public Relay::Listener {
 public:
  LoggingListener(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

  void HandleMessage(const Relay::Message& message) override {
    // The ID check guards the static_cast below; on a mismatch the ASSERT returns from
    // HandleMessage before the cast.
    ASSERT_EQ(message.GetMessageID(), NoteMessage::ID());
    const std::string& text = static_cast<const NoteMessage&>(message).text;
    mLog.push_back(mName + ":" + text);
    // The action runs after the log entry, so anything it triggers, such as removing a listener or
    // posting, happens after this listener's line.
    if (onMessage) onMessage(text);
  }

  std::function<void(const std::string& text)> onMessage;

 private:
  std::string mName;
  // Held by reference: the log must outlive the listener, which is why tests use the fixture's log
  // member.
  std::vector<std::string>& mLog;
};

class Station : public testing::Test {
 protected:
  void SetUp() override {
    mStartBlocks = Relay::Allocator::LiveBlockCount();
    // Registered again in every test, since ResetForTesting in TearDown removes all stations.
    StationRegistry::RegisterStation(kStation, nullptr);
  }
  void TearDown() override { StationUtils::ResetForTesting(); }

  static void Post(const ImmutableString& station, const std::string& text) {
    // Posts a temporary; the queue keeps its own copy, as DeliversACopyTakenWhenPosted shows.
    StationUtils::PostMessageToUIThread(station, NoteMessage(text), true);
  }

  // Every queued copy has been given back to the allocator.
  void ExpectNoMessagesLeft() const {
    EXPECT_EQ(StationUtils::PendingMessageCount(), 0u);
    EXPECT_EQ(Relay::Allocator::LiveBlockCount(), mStartBlocks);
  }

  std::vector<std::string> log;

 private:
  // Taken before any post in the test, so a matching count later means every queued message was
  // freed.
  std::size_t mStartBlocks = 0;
};

// A second registration throws and leaves the first in place. Disposing frees the name, and
// disposing a name never registered does not throw.
TEST_F(Station, RegisteringANameTwiceThrows) {
  EXPECT_TRUE(StationRegistry::HasStation(kStation));
  EXPECT_THROW(StationRegistry::RegisterStation(kStation, nullptr), Relay::StationException);
  EXPECT_TRUE(StationRegistry::HasStation(kStation));
  // The name is free again once disposed of.
  StationRegistry::DisposeStation(kStation);
  EXPECT_FALSE(StationRegistry::HasStation(kStation));
  EXPECT_NO_THROW(StationRegistry::RegisterStation(kStation, nullptr));
  EXPECT_NO_THROW(StationRegistry::DisposeStation(kUnknown));
}

// The post throws before the observer runs, so observed stays 0 and nothing is queued. Adding a
// listener to an unknown station throws, while removing one does not.
TEST_F(Station, PostingToAnUnknownStationThrowsAndQueuesNothing) {
  int observed = 0;
  StationUtils::SetPostObserver([&](const ImmutableString&, const Relay::Message&) { ++observed; });
  EXPECT_THROW(Post(kUnknown, "lost"), Relay::StationException);
  EXPECT_EQ(observed, 0);
  ExpectNoMessagesLeft();
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 0u);

  LoggingListener listener("L", log);
  EXPECT_THROW(StationUtils::AddListener(kUnknown, &listener), Relay::StationException);
  EXPECT_NO_THROW(StationUtils::RemoveListener(kUnknown, &listener));
}

// Posting never calls listeners; they run only inside DeliverPostedMessages, which returns the
// number of messages handled, and a second call finds none.
TEST_F(Station, DeliversOnlyWhenAskedInPostingOrder) {
  LoggingListener listener("L", log);
  StationUtils::AddListener(kStation, &listener);
  Post(kStation, "1");
  Post(kStation, "2");
  Post(kStation, "3");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(StationUtils::PendingMessageCount(), 3u);

  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"L:1", "L:2", "L:3"}));
  ExpectNoMessagesLeft();
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 0u);
}

// Messages for different stations share one queue, so delivery interleaves them in posting order.
TEST_F(Station, OneQueueKeepsPostingOrderAcrossStations) {
  StationRegistry::RegisterStation(kOther, nullptr);
  LoggingListener main("main", log), other("other", log);
  StationUtils::AddListener(kStation, &main);
  StationUtils::AddListener(kOther, &other);
  Post(kStation, "a");
  Post(kOther, "b");
  Post(kStation, "c");
  StationUtils::DeliverPostedMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"main:a", "other:b", "main:c"}));
}

// Listeners are called in the order they were added, not by name, and each message goes to all of
// them before the next message starts.
TEST_F(Station, EveryListenerGetsEachMessageInOrderOfAdding) {
  LoggingListener first("first", log), second("second", log), third("third", log);
  StationUtils::AddListener(kStation, &second);
  StationUtils::AddListener(kStation, &first);
  StationUtils::AddListener(kStation, &third);
  Post(kStation, "a");
  Post(kStation, "b");
  StationUtils::DeliverPostedMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"second:a", "first:a", "third:a", "second:b", "first:b", "third:b"}));
}

// Changing the original after posting does not affect what is delivered, since the queue holds a
// copy.
TEST_F(Station, DeliversACopyTakenWhenPosted) {
  LoggingListener listener("L", log);
  StationUtils::AddListener(kStation, &listener);
  {
    NoteMessage message("as posted");
    StationUtils::PostMessageToUIThread(kStation, message, true);
    message.text = "changed afterwards";
  }
  StationUtils::DeliverPostedMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"L:as posted"}));
}

// The host's own post hands over the message it built: the listener gets that very
// object, and one refused for an unknown station is freed all the same.
TEST_F(Station, OwnedPostQueuesTheMessageItselfInPostingOrder) {
  std::vector<const Relay::Message*> delivered;
  struct Recorder : Relay::Listener {
    std::vector<const Relay::Message*>& seen;
    explicit Recorder(std::vector<const Relay::Message*>& s) : seen(s) {}
    void HandleMessage(const Relay::Message& message) override { seen.push_back(&message); }
  } recorder(delivered);
  StationUtils::AddListener(kStation, &recorder);
  auto owned = std::make_unique<NoteMessage>("owned");
  const Relay::Message* const posted = owned.get();
  Post(kStation, "copied");
  StationUtils::PostOwnedMessageToUIThread(kStation, std::move(owned));
  EXPECT_THROW(StationUtils::PostOwnedMessageToUIThread(kUnknown, std::make_unique<NoteMessage>("lost")),
               Relay::StationException);
  ASSERT_EQ(StationUtils::DeliverPostedMessages(), 2u);
  ASSERT_EQ(delivered.size(), 2u);
  // The copied post came first, so the second delivery must be the very object handed over. The
  // refused "lost" message must also be freed, which ExpectNoMessagesLeft confirms through the
  // block count.
  EXPECT_EQ(delivered[1], posted);
  StationUtils::RemoveListener(kStation, &recorder);
  ExpectNoMessagesLeft();
}

TEST_F(Station, ListenerRemovedBeforeDeliveryGetsNothing) {
  LoggingListener kept("kept", log), removed("removed", log);
  StationUtils::AddListener(kStation, &removed);
  StationUtils::AddListener(kStation, &kept);
  Post(kStation, "a");
  StationUtils::RemoveListener(kStation, &removed);
  StationUtils::RemoveListener(kStation, &removed);  // a second time does nothing
  StationUtils::DeliverPostedMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"kept:a"}));
}

// remover takes removed off the station while "a" is being delivered. removed is skipped for "a"
// even though it was still attached when delivery of "a" began.
TEST_F(Station, ListenerRemovedByAnEarlierListenerDuringDeliveryIsSkipped) {
  LoggingListener remover("remover", log), removed("removed", log);
  remover.onMessage = [&](const std::string&) { StationUtils::RemoveListener(kStation, &removed); };
  StationUtils::AddListener(kStation, &remover);
  StationUtils::AddListener(kStation, &removed);
  Post(kStation, "a");
  Post(kStation, "b");
  StationUtils::DeliverPostedMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"remover:a", "remover:b"}));
}

// Messages for a disposed station still count as delivered, giving 3, but reach no listener, and
// their blocks are freed.
TEST_F(Station, DisposedStationDropsItsQueuedMessages) {
  StationRegistry::RegisterStation(kOther, nullptr);
  LoggingListener main("main", log), other("other", log);
  StationUtils::AddListener(kStation, &main);
  StationUtils::AddListener(kOther, &other);
  Post(kOther, "dropped 1");
  Post(kStation, "kept");
  Post(kOther, "dropped 2");
  StationRegistry::DisposeStation(kOther);
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"main:kept"}));
  ExpectNoMessagesLeft();
}

// A post made during delivery joins the end of the queue and is handled in the same call, after
// "b", for a count of 3.
TEST_F(Station, MessagesPostedDuringDeliveryFollowInTheSameCall) {
  LoggingListener listener("L", log);
  listener.onMessage = [](const std::string& text) {
    if (text == "a") Post(kStation, "c (posted by a)");
  };
  StationUtils::AddListener(kStation, &listener);
  Post(kStation, "a");
  Post(kStation, "b");
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"L:a", "L:b", "L:c (posted by a)"}));
  ExpectNoMessagesLeft();
}

// With a maximum of 2, one message stays queued, and the next call without a limit delivers it.
TEST_F(Station, DeliveryStopsAtMaxCount) {
  LoggingListener listener("L", log);
  StationUtils::AddListener(kStation, &listener);
  Post(kStation, "1");
  Post(kStation, "2");
  Post(kStation, "3");
  EXPECT_EQ(StationUtils::DeliverPostedMessages(2), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"L:1", "L:2"}));
  EXPECT_EQ(StationUtils::PendingMessageCount(), 1u);
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 1u);
  EXPECT_EQ(log.back(), "L:3");
}

// The exception leaves DeliverPostedMessages at once. "after" never sees "b", and "b" is not
// queued again. Only "c" stays pending for the next call.
TEST_F(Station, ListenerExceptionLeavesDeliveryAndTheRestStayQueued) {
  LoggingListener thrower("thrower", log), after("after", log);
  thrower.onMessage = [](const std::string& text) {
    if (text == "b") throw std::runtime_error("listener failed");
  };
  StationUtils::AddListener(kStation, &thrower);
  StationUtils::AddListener(kStation, &after);
  Post(kStation, "a");
  Post(kStation, "b");
  Post(kStation, "c");
  EXPECT_THROW(StationUtils::DeliverPostedMessages(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"thrower:a", "after:a", "thrower:b"}));
  EXPECT_EQ(StationUtils::PendingMessageCount(), 1u);

  log.clear();
  EXPECT_EQ(StationUtils::DeliverPostedMessages(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"thrower:c", "after:c"}));
  ExpectNoMessagesLeft();
}

// The observer runs before the message is queued, so the pending count it reads is 0 for the first
// post and 1 for the second.
TEST_F(Station, PostObserverSeesEachPostBeforeItIsQueued) {
  StationRegistry::RegisterStation(kOther, nullptr);
  std::vector<std::string> observed;
  StationUtils::SetPostObserver([&](const ImmutableString& station, const Relay::Message& message) {
    ASSERT_EQ(message.GetMessageID(), NoteMessage::ID());
    observed.push_back(station.str() + ":" + static_cast<const NoteMessage&>(message).text + ":" +
                       std::to_string(StationUtils::PendingMessageCount()));
  });
  Post(kStation, "a");
  Post(kOther, "b");
  EXPECT_EQ(observed, (std::vector<std::string>{"Test.Station.Main:a:0", "Test.Station.Other:b:1"}));

  // Removing the observer stops the callbacks, but posts are still queued, for a total of 3.
  StationUtils::SetPostObserver({});
  Post(kStation, "c");
  EXPECT_EQ(observed.size(), 2u);
  EXPECT_EQ(StationUtils::PendingMessageCount(), 3u);
}

// After the reset the station must be registered again. The observer is gone too, so the post of
// "b" leaves observed at 1.
TEST_F(Station, ResetForTestingDropsMessagesStationsAndObserver) {
  int observed = 0;
  StationUtils::SetPostObserver([&](const ImmutableString&, const Relay::Message&) { ++observed; });
  Post(kStation, "a");
  StationUtils::ResetForTesting();
  ExpectNoMessagesLeft();
  EXPECT_FALSE(StationRegistry::HasStation(kStation));
  StationRegistry::RegisterStation(kStation, nullptr);
  Post(kStation, "b");
  EXPECT_EQ(observed, 1);
}

}  // namespace
