// The description of the protocol holds together (every name a row refers to has a
// row of its own), and `ac-host describe` prints it with an example record per
// notification that the JSON form reads back unchanged.
#include <gtest/gtest.h>

#include "HostRunSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Describe.h"
#include "NotifierCalls.h"
#include "Protocol/Events.h"
#include "Protocol/Records.h"
#include "RecordJson.h"
#include "Relay/Component.h"
#include "fakes/PlatformScope.h"
#include "fakes/RecordingNotifier.h"

namespace {

namespace protocol = AC::protocol;
using AC::tools::Json;

template <class Rows, class Name>
bool Has(const Rows& rows, Name name) {
  return std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) { return row.name == name; });
}

std::set<std::string_view> MessageJsonNames() {
  std::set<std::string_view> names;
  for (const protocol::FieldInfo& info : protocol::FieldInfos<AC::ACMessage>()) names.insert(info.json);
  return names;
}

TEST(ProtocolDescription, EveryNameARowRefersToHasARow) {
  for (const protocol::Request& request : protocol::kRequests) {
    EXPECT_TRUE(request.answer.empty() || request.answer == "requestInitInfoStatus" ||
                protocol::FindNotification(request.answer))
        << request.name << " answered by " << request.answer;
  }
  const std::set<std::string_view> fields = MessageJsonNames();
  for (const protocol::Notification& notification : protocol::kNotifications) {
    EXPECT_EQ(notification.event, std::string(protocol::kNotificationPrefix) + std::string(notification.name));
    for (std::string_view field : protocol::Set(notification.fields)) {
      EXPECT_TRUE(fields.count(field)) << notification.name << " carries " << field;
    }
  }
  for (const protocol::Operation& operation : protocol::kOperations) {
    for (std::string_view event : protocol::Set(operation.panelEvents)) {
      EXPECT_TRUE(protocol::FindNotification(event)) << operation.name << " sends " << event;
    }
    for (std::string_view request : protocol::Set(operation.answers)) {
      EXPECT_TRUE(Has(protocol::kRequests, request)) << operation.name << " answers " << request;
    }
    if (!operation.stationMessage.empty()) {
      EXPECT_NE(std::find(std::begin(protocol::kStationNotifications), std::end(protocol::kStationNotifications),
                          operation.stationMessage),
                std::end(protocol::kStationNotifications))
          << operation.name << " posts " << operation.stationMessage;
    }
  }
}

TEST(ProtocolDescription, EveryNotificationIsSentAndEveryStationNotificationPosted) {
  for (const protocol::Notification& notification : protocol::kNotifications) {
    const bool sent = std::any_of(protocol::kOperations.begin(), protocol::kOperations.end(), [&](const auto& op) {
      const auto events = protocol::Set(op.panelEvents);
      return std::find(events.begin(), events.end(), notification.name) != events.end();
    });
    const bool answers = std::any_of(protocol::kRequests.begin(), protocol::kRequests.end(),
                                     [&](const auto& request) { return request.answer == notification.name; });
    EXPECT_TRUE(sent || answers) << notification.name << " is neither sent by an operation nor an answer";
  }
  for (std::string_view station : protocol::kStationNotifications) {
    const bool posted = std::any_of(protocol::kOperations.begin(), protocol::kOperations.end(),
                                    [&](const auto& op) { return op.stationMessage == station; });
    EXPECT_TRUE(posted) << station;
  }
}

TEST(ProtocolDescription, NamesAreDistinctWithinTheirTable) {
  const auto distinct = [](const auto& rows, const char* table) {
    std::set<std::string_view> seen;
    for (const auto& row : rows) EXPECT_TRUE(seen.insert(row.name).second) << table << ": " << row.name;
  };
  distinct(protocol::kRequests, "requests");
  distinct(protocol::kNotifications, "notifications");
  distinct(protocol::kOperations, "operations");
  protocol::ForEachRecord([](auto tag) {
    using Record = typename decltype(tag)::type;
    std::set<std::string_view> json;
    for (const protocol::FieldInfo& info : protocol::FieldInfos<Record>()) {
      EXPECT_TRUE(json.insert(info.json).second) << protocol::Fields<Record>::kName << "." << info.json;
    }
  });
}

TEST(Describe, PrintsOneObjectWithEveryTable) {
  const HostRun run = RunHost({"describe"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json printed = Json::parse(run.out);
  EXPECT_EQ(printed, AC::tools::Describe());
  for (const char* key : {"records", "requests", "notifications", "operations", "stationMessages"}) {
    EXPECT_TRUE(printed.contains(key)) << key;
  }
  EXPECT_EQ(printed["requests"].size(), protocol::kRequests.size());
  EXPECT_EQ(printed["notifications"].size(), protocol::kNotifications.size());
  EXPECT_EQ(printed["operations"].size(), protocol::kOperations.size());
  for (const auto& [record, fields] : printed["records"].items()) {
    for (const Json& field : fields) {
      EXPECT_TRUE(field["name"].is_string()) << record;
      EXPECT_TRUE(field["xml"].is_string() || field["xml"].is_null()) << record;
      EXPECT_TRUE(field["json"].is_string()) << record;
    }
  }
  EXPECT_EQ(RunHost({"describe", "extra"}).status, 2);
}

// A field with code of its own says so, and what that code is; a field that the codec
// takes from its row alone has none.
TEST(Describe, EachFieldSaysWhetherTheCodecHasCodeOfItsOwnForIt) {
  const Json records = AC::tools::Describe()["records"];
  std::size_t own = 0;
  protocol::ForEachRecord([&](auto tag) {
    using Record = typename decltype(tag)::type;
    const Json& fields = records.at(std::string(protocol::Fields<Record>::kName));
    const auto infos = protocol::FieldInfos<Record>();
    ASSERT_EQ(fields.size(), infos.size()) << protocol::Fields<Record>::kName;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      const Json& printed = fields[i].at("own");
      if (infos[i].codec.empty()) {
        EXPECT_TRUE(printed.is_null()) << fields[i];
      } else {
        ++own;
        ASSERT_TRUE(printed.is_string()) << fields[i];
        EXPECT_EQ(printed.get<std::string>(), infos[i].codec) << fields[i];
      }
    }
  });
  EXPECT_GT(own, 0u);
}

// The checker of the panel reads these: each must be a record in the JSON form, with
// the notification's own fields set.
TEST(Describe, EachNotificationsExampleIsARecordWithItsFieldsSet) {
  const Json defaults = AC::tools::ToJson(AC::ACMessage());
  // Held by name: a range over a member of the temporary would outlive it.
  const Json described = AC::tools::Describe();
  for (const Json& notification : described["notifications"]) {
    const std::string name = notification["name"];
    const Json& example = notification["example"];
    AC::ACMessage read;
    AC::tools::FromJson(example, name, read);
    EXPECT_EQ(AC::tools::ToJson(read), example) << name;
    for (const Json& field : notification["fields"]) {
      EXPECT_NE(example[field.get<std::string>()], defaults[field.get<std::string>()]) << name << "." << field;
    }
  }
}

// The hostile examples: each reads back as a record, puts the same hostile text in
// every text and attribute, and keeps the typical header that answers are matched by.
TEST(Describe, EachNotificationsHostileExampleIsARecordWithHostileTextAndATypicalHeader) {
  const Json described = AC::tools::Describe();
  for (const Json& notification : described["notifications"]) {
    const std::string name = notification["name"];
    const Json& hostile = notification["hostileExample"];
    AC::ACMessage read;
    AC::tools::FromJson(hostile, name, read);
    EXPECT_EQ(AC::tools::ToJson(read), hostile) << name;
    for (const char* header : {"browserID", "taskID", "msgID"}) {
      EXPECT_EQ(hostile[header], notification["example"][header]) << name << "." << header;
    }
  }
}

// The console's catalogue is the description's own rows, in their order, each cut to
// keys the row has; the hostile examples, megabytes the page never reads, stay out.
// (The console's browser test fails when the page reads a key this cut lacks.)
TEST(Describe, TheConsoleCatalogueIsTheDescriptionCutToWhatThePageReads) {
  const Json described = AC::tools::Describe();
  const Json catalogue = AC::tools::ConsoleCatalogue();
  EXPECT_EQ(catalogue.size(), 2u);
  for (const char* table : {"notifications", "operations"}) {
    const Json& rows = catalogue.at(table);
    ASSERT_EQ(rows.size(), described[table].size()) << table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Json& whole = described[table][i];
      for (const auto& [key, value] : rows[i].items()) {
        ASSERT_TRUE(whole.contains(key)) << table << "." << key;
        EXPECT_EQ(value, whole[key]) << table << "[" << i << "]." << key;
      }
      for (const char* hostile : {"hostileExample", "hostileArguments"}) {
        EXPECT_FALSE(rows[i].contains(hostile)) << table << "[" << i << "]." << hostile;
      }
    }
  }
}

// Plays every operation that sends to the panel (but the exit, which waits for an
// answer) through the plug-in with the arguments under `key` of its description, a
// registered panel listening; returns each payload the panel got after registering.
struct Played {
  std::size_t sent = 0;
  std::vector<std::string> payloads;
};
Played PlayOnPanel(const Json& described, const char* key) {
  std::string scenario = R"({"action": "setting", "mediaCollection": false, "browser": true})"
                         "\n"
                         R"({"action": "initialize"})"
                         "\n"
                         R"({"action": "extension-manager", "message": "AddConduitListenerEvent"})"
                         "\n"
                         R"({"action": "deliver"})"
                         "\n"
                         R"({"action": "panel-event", "name": "com.norvik.browser.event.RegisterBrowser", "payload": )"
                         R"("<browserMessage><browserID ID=\"AssetPanel-1\"/></browserMessage>"})"
                         "\n"
                         R"({"action": "deliver"})"
                         "\n";
  Played played;
  for (const Json& operation : described["operations"]) {
    if (operation["panelEvents"].empty() || operation["name"] == "NotifyAppExit") continue;
    scenario += Json{{"action", "notify"}, {"operation", operation["name"]}, {"arguments", operation[key]}}.dump() +
                "\n" + R"({"action": "deliver"})" + "\n";
    ++played.sent;
  }
  Scratch scratch;
  const HostRun run =
      RunHost({"run", "--workdir", (scratch.Path() / "work").string(), scratch.Write("play.jsonl", scenario).string()});
  EXPECT_EQ(run.status, 0) << run.err;
  for (std::size_t start = 0, end; start < run.out.size(); start = end + 1) {
    end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const Json trace = Json::parse(run.out.substr(start, end - start));
    if (trace["trace"] != "panel" || trace["event"].get<std::string>().ends_with("RegisterBrowserStatus")) continue;
    played.payloads.push_back(trace["payload"]);
  }
  return played;
}

// Runs every operation that sends to the panel with its hostile arguments through the
// plug-in: each notification arrives, none says ERROR, and together they carry the
// table's character classes and markup, a prefixed property name and long lists.
TEST(Describe, HostileArgumentsReachThePanelWhole) {
  const Played played = PlayOnPanel(AC::tools::Describe(), "hostileArguments");
  std::string all;
  std::size_t longest = 0;
  for (const std::string& payload : played.payloads) {
    EXPECT_EQ(payload.find("<result>ERROR</result>"), std::string::npos) << payload.substr(0, 400);
    std::size_t entries = 0;
    for (std::size_t at = payload.find("<actionResult>"); at != std::string::npos;
         at = payload.find("<actionResult>", at + 1)) {
      ++entries;
    }
    longest = std::max(longest, entries);
    all += payload;
  }
  EXPECT_EQ(played.payloads.size(), played.sent);
  EXPECT_EQ(longest, AC::tools::kHostileListLength);
  EXPECT_NE(all.find("<dc:title"), std::string::npos) << "a prefixed property name";
  EXPECT_NE(all.find("&lt;script&gt;"), std::string::npos) << "markup, written as text";
  EXPECT_NE(all.find("smile \xF0\x9F\x98\x80"), std::string::npos) << "a character beyond the basic plane";
}

// The console fills its editors with the typical arguments: every operation's are
// taken by the host's notifier bindings, name every argument that carries text (a
// text argument at a typical value, not empty), and reach the operation with the IDs
// they hold.
TEST(Describe, TypicalArgumentsAreTakenByEveryNotifierOperation) {
  fakes::PlatformScope platform;
  const auto recorder = Relay::CreateComponent<fakes::RecordingNotifier>();
  const Json described = AC::tools::Describe();
  for (const Json& operation : described["operations"]) {
    const std::string name = operation["name"];
    const Json& typical = operation["typicalArguments"];
    SCOPED_TRACE(name);
    for (const Json& argument : operation["arguments"]) {
      if (argument == "timing") continue;  // carries no text: left to its default
      ASSERT_TRUE(typical.contains(argument)) << argument;
      if (typical[argument.get<std::string>()].is_string()) {
        EXPECT_NE(typical[argument.get<std::string>()], "") << argument;
      }
    }
    recorder->Clear();
    ASSERT_NO_THROW(AC::tools::CallNotifier(*recorder, name, typical, "typicalArguments"));
    ASSERT_EQ(recorder->Operations(), std::vector<std::string>{name});
    const fakes::RecordingNotifier::Record& record = recorder->Records().front();
    const auto guid = [](const Json& text) {
      kiln::utility::Guid read;
      AC::tools::FromJson(text, "guid", read);
      return read;
    };
    if (typical.contains("taskID")) {
      EXPECT_EQ(record.taskID, guid(typical["taskID"]));
    }
    if (typical.contains("msgID")) {
      EXPECT_EQ(record.msgID, guid(typical["msgID"]));
    }
    if (typical.contains("taskIDs")) {
      ASSERT_EQ(record.taskIDs.size(), 1u);
      EXPECT_EQ(record.taskIDs.front(), guid(typical["taskIDs"][0]));
    }
    if (typical.contains("result")) {
      EXPECT_EQ(record.status, typical["result"].get<int>());
    }
  }
}

// Sent through the plug-in, the typical arguments make every operation that sends to
// the panel send, and none reports an error.
TEST(Describe, TypicalArgumentsReachThePanel) {
  const Played played = PlayOnPanel(AC::tools::Describe(), "typicalArguments");
  EXPECT_EQ(played.payloads.size(), played.sent);
  for (const std::string& payload : played.payloads) {
    EXPECT_EQ(payload.find("<result>ERROR</result>"), std::string::npos) << payload.substr(0, 400);
  }
}

}  // namespace
