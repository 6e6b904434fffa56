/*
 * Builds the protocol's description as JSON from the protocol tables: each record's fields, the
 * requests, notifications, operations and station messages, along with the event prefixes.
 * Notifications and station messages are linked to other entries by scanning kOperations and
 * kRequests, so each entry lists the operations that send or post it and the requests it answers.
 * Examples come from ExampleMessage and OperationArguments. ConsoleCatalogue builds the full
 * description and then keeps only a few keys of two of its tables.
 */
#include "Describe.h"

#include <initializer_list>
#include <string>
#include <type_traits>

#include "Protocol/Events.h"
#include "Protocol/Records.h"

namespace AC::tools {
namespace {

Json Text(std::string_view text) { return std::string(text); }
// A null pointer becomes JSON null instead of being read as text.
Json TextOrNull(const char* text) { return text ? Json(text) : Json(); }
// An empty view becomes null, so "answer" and "own" read null where a request has no answer or a
// field has no codec.
Json NonEmptyOrNull(std::string_view text) { return text.empty() ? Json() : Text(text); }

Json Names(std::span<const std::string_view> names) {
  Json array = Json::array();
  for (std::string_view name : names) array.push_back(Text(name));
  return array;
}

Json FieldJson(const protocol::FieldInfo& info) {
  Json field = Json::object();
  field["name"] = Text(info.member);
  field["xml"] = TextOrNull(info.xml);
  field["json"] = Text(info.json);
  field["form"] = Text(protocol::Name(info.form));
  field["attribute"] = TextOrNull(info.attribute);
  field["direction"] = Text(protocol::Name(info.direction));
  // The default is kept as text in the field table and parsed here, so a malformed default throws
  // JsonInputError out of Describe.
  field["default"] = ParseJson(info.defaultValue, kMaxRecordJsonNesting);
  field["own"] = NonEmptyOrNull(info.codec);
  return field;
}

Json Records() {
  Json records = Json::object();
  protocol::ForEachRecord([&](auto tag) {
    using Record = typename decltype(tag)::type;
    Json fields = Json::array();
    for (const protocol::FieldInfo& info : protocol::FieldInfos<Record>()) fields.push_back(FieldJson(info));
    // Records are keyed by their kName, so two records sharing a name would leave only the later
    // one's fields.
    records[std::string(protocol::Fields<Record>::kName)] = std::move(fields);
  });
  return records;
}

Json Requests() {
  Json requests = Json::array();
  for (const protocol::Request& request : protocol::kRequests) {
    requests.push_back(
        Json{{"name", Text(request.name)}, {"event", Text(request.event)}, {"answer", NonEmptyOrNull(request.answer)}});
  }
  return requests;
}

Json Notifications() {
  Json notifications = Json::array();
  for (const protocol::Notification& notification : protocol::kNotifications) {
    Json sentBy = Json::array();
    for (const protocol::Operation& operation : protocol::kOperations) {
      // A notification's senders are the operations whose panelEvents list its name, found by a
      // full scan of the operations for each notification.
      for (std::string_view event : protocol::Set(operation.panelEvents)) {
        if (event == notification.name) sentBy.push_back(Text(operation.name));
      }
    }
    Json answers = Json::array();
    for (const protocol::Request& request : protocol::kRequests) {
      // Its answers are the requests whose answer field names it.
      if (request.answer == notification.name) answers.push_back(Text(request.name));
    }
    // Computed once and used for the field names and both examples, so the three agree.
    const auto fields = protocol::Set(notification.fields);
    notifications.push_back(Json{{"name", Text(notification.name)},
                                 {"event", Text(notification.event)},
                                 {"form", Text(protocol::Name(notification.form))},
                                 {"fields", Names(fields)},
                                 {"sentBy", std::move(sentBy)},
                                 {"answers", std::move(answers)},
                                 {"example", ExampleMessage(fields)},
                                 {"hostileExample", ExampleMessage(fields, Values::kHostile)}});
  }
  return notifications;
}

Json Operations() {
  Json operations = Json::array();
  // Slots count up from 4 in the order of kOperations: the first operation gets 4, the third gets
  // 6.
  int slot = 4;
  for (const protocol::Operation& operation : protocol::kOperations) {
    operations.push_back(Json{{"name", Text(operation.name)},
                              {"slot", slot++},
                              {"arguments", Names(protocol::Set(operation.arguments))},
                              {"typicalArguments", OperationArguments(operation.name, Values::kTypical)},
                              {"hostileArguments", OperationArguments(operation.name, Values::kHostile)},
                              {"answers", Names(protocol::Set(operation.answers))},
                              {"thread", Text(protocol::Name(operation.thread))},
                              {"panelEvents", Names(protocol::Set(operation.panelEvents))},
                              {"stationMessage", NonEmptyOrNull(operation.stationMessage)}});
  }
  return operations;
}

Json StationMessages() {
  Json notifications = Json::array();
  for (std::string_view name : protocol::kStationNotifications) {
    Json postedBy = Json::array();
    for (const protocol::Operation& operation : protocol::kOperations) {
      // Each station notification lists the operations whose stationMessage names it; one posted
      // by no operation gets an empty array.
      if (operation.stationMessage == name) postedBy.push_back(Text(operation.name));
    }
    notifications.push_back(Json{{"name", Text(name)}, {"postedBy", std::move(postedBy)}});
  }
  return Json{{"notifications", std::move(notifications)}, {"requests", Names(protocol::kStationRequests)}};
}

// The rows of a table with only the keys named, in the order of the rows.
Json Select(const Json& rows, std::initializer_list<const char*> keys) {
  Json selected = Json::array();
  for (const Json& row : rows) {
    Json kept = Json::object();
    // at throws when a row lacks a key, so every key asked for must be one that Describe writes
    // for that table.
    for (const char* key : keys) kept[key] = row.at(key);
    selected.push_back(std::move(kept));
  }
  return selected;
}

}  // namespace

Json Describe() {
  Json description = Json::object();
  description["eventPrefixes"] = Json{{"request", Text(protocol::kRequestPrefix)},
                                      {"notification", Text(protocol::kNotificationPrefix)},
                                      {"initInfo", Text(protocol::kInitInfoEvent)},
                                      {"initInfoStatus", Text(protocol::kInitInfoStatusEvent)}};
  description["records"] = Records();
  description["requests"] = Requests();
  description["notifications"] = Notifications();
  description["operations"] = Operations();
  description["stationMessages"] = StationMessages();
  return description;
}

Json ConsoleCatalogue() {
  // The whole description, hostile examples included, is still built here and then cut down; the
  // saving is only in what the caller receives, not in the work of building it.
  const Json description = Describe();
  return Json{
      {"notifications", Select(description.at("notifications"), {"name", "event", "sentBy", "answers", "example"})},
      {"operations", Select(description.at("operations"), {"name", "arguments", "typicalArguments"})}};
}

}  // namespace AC::tools
