/*
 * Writes trace entries either as compact one-line JSON or, with pretty set, as a header line of
 * short scalar values followed by indented texts and pretty-printed structured members. Structured
 * members are trimmed by Essential before printing. A member named "record" also loses its
 * top-level fields that equal those of a default ACMessage, which is converted once and cached.
 */
#include "Trace.h"

#include <sstream>
#include <string>

namespace AC::tools {
namespace {

// Invalid UTF-8 in a string is replaced instead of making dump throw, so one bad byte in a payload
// does not stop the trace.
constexpr auto kReplaceInvalid = nlohmann::detail::error_handler_t::replace;

// Each line of text gets the indent; a last line without a line end still gets one, and an empty
// text writes nothing.
void Indented(std::ostream& out, const std::string& text, const char* indent) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) out << indent << line << '\n';
}

// For a person: a record shows only what is set. Top-level fields at the record's
// defaults go, and so do empty texts, lists and objects and null values inside.
Json Essential(const Json& value, const Json* defaults) {
  if (value.is_array()) {
    Json array = Json::array();
    // Array entries are never dropped, so positions stay as they were: [null, "a"] stays [null,
    // "a"].
    for (const Json& entry : value) array.push_back(Essential(entry, nullptr));
    return array;
  }
  if (!value.is_object()) return value;
  Json object = Json::object();
  for (const auto& [key, field] : value.items()) {
    if (defaults && defaults->contains(key) && (*defaults)[key] == field) continue;
    Json kept = Essential(field, nullptr);
    if (kept.is_null() || (kept.is_string() && kept.get_ref<const std::string&>().empty()) ||
        (kept.is_structured() && kept.empty())) {
      continue;
    }
    AppendMember(object, key, std::move(kept));
  }
  return object;
}

const Json& DefaultRecord() {
  // Built on first use and kept for the process.
  static const Json sDefault = ToJson(ACMessage());
  return sDefault;
}

}  // namespace

void Trace::Emit(const Json& entry) {
  if (!mOut) return;
  std::ostream& out = *mOut;
  if (!mPretty) {
    out << entry.dump(-1, ' ', false, kReplaceInvalid) << '\n';
    return;
  }
  // An entry without a "trace" key is headed "?".
  const std::string kind = entry.value("trace", std::string("?"));
  out << kind;
  // Short values on the header line; texts and documents below it.
  for (const char* key : {"line", "action", "operation", "class", "station", "dispatcher", "event", "eventType", "name",
                          "message", "count", "path", "exists", "browserID", "caption", "what"}) {
    const auto found = entry.find(key);
    if (found != entry.end() && !found->is_structured()) {
      // Strings print without quotes and other scalars as JSON, for example count=3 or
      // exists=true; structured values are left to the last loop.
      out << "  " << key << '=' << (found->is_string() ? found->get<std::string>() : found->dump());
    }
  }
  out << '\n';
  for (const char* key : {"text", "payload", "eventData"}) {
    const auto found = entry.find(key);
    // Only a string goes here; a structured "payload" is shown by the loop below instead.
    if (found != entry.end() && found->is_string()) {
      out << "    " << key << ":\n";
      Indented(out, found->get<std::string>(), "      ");
    }
  }
  for (const auto& [key, value] : entry.items()) {
    if (value.is_structured()) {
      const Json shown = Essential(value, key == "record" ? &DefaultRecord() : nullptr);
      // A record whose every field matches the default prints "record: (defaults only)" and
      // nothing beneath it.
      out << "    " << key << ": " << (shown.empty() ? "(defaults only)" : "") << "\n";
      if (!shown.empty()) Indented(out, shown.dump(2, ' ', false, kReplaceInvalid), "      ");
    }
  }
}

}  // namespace AC::tools
