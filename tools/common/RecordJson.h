// The canonical JSON form of the message record and the host records, shared by
// the reference host's scenarios and traces and by the payload tools.
//
// ACMessage: every field under its field name, in field order, the header's three
// fields first at the top level. GUIDs as their text ("" for the null GUID); tick
// times as integers, kTime_Invalid as null; tri-states and integers as numbers;
// ordered sets as arrays in order; ordered maps as objects. Media infos and asset
// items are objects keyed by their getter names without "Get" (MediaPath,
// AssetMediaType, XMPString, InPoint, SubAssetItemList, ...); the host records by
// their field names.
//
// Reading accepts a record given in part: missing fields take their defaults. A
// field of the wrong type throws JsonFieldError naming the field's path.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "AC/ACMessage.h"
#include "AC/ACMessageLimits.h"
#include "Deck/HostRecords.h"

namespace AC::tools {

using Json = nlohmann::ordered_json;

class JsonFieldError : public std::runtime_error {
 public:
  JsonFieldError(const std::string& field, const std::string& what)
      : std::runtime_error(field + ": " + what), mField(field), mMessage(what) {}
  const std::string& Field() const { return mField; }
  // What is wrong with the field, without its name.
  const std::string& Message() const { return mMessage; }

 private:
  std::string mField;
  std::string mMessage;
};

// JSON text that the tools refuse: malformed, or nested deeper than the reader allows.
// what() says which, for a person.
class JsonInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects in a record given as JSON: the record, then
// an array and an object per level of asset items, one level beyond the encoder's limit
// so that the encoder, not the reader, names that fault, and the last item's own list.
inline constexpr int kMaxRecordJsonNesting = 1 + 2 * (kMaxAssetItemNesting + 1) + 1;

// Parses JSON text in time linear in its size, however many members an object has:
// members keep their order, and a repeated name keeps its first place and takes its
// last value. Arrays and objects nested deeper than maxNesting levels are refused while
// parsing, before anything that recurses (reading, copying, printing) meets them.
// Throws JsonInputError.
Json ParseJson(std::string_view text, int maxNesting);

// Appends text as a JSON string, quotes and all, byte for byte as the library writes
// it (compact, characters from U+0080 as they are, invalid UTF-8 replaced by U+FFFD),
// without first copying the text into a JSON value.
void AppendJsonString(std::string& out, std::string_view text);

// Appends value compact, as dump() writes it with invalid UTF-8 replaced by U+FFFD:
// the form of every frame the bridge sends.
void AppendJson(std::string& out, const Json& value);

// Adds a member at the end of an object, without looking for the name first: for
// names known to be distinct (the keys of a map), so that building an object of n
// members takes time linear in n.
void AppendMember(Json& object, std::string name, Json value);

std::string Utf8(const kiln::UTF16String& text);

Json ToJson(std::int32_t value);
Json ToJson(bool value);
Json ToJson(const kiln::UTF16String& text);
Json ToJson(const kiln::utility::Guid& guid);
Json ToJson(kilnmedia::TickTime time);
Json ToJson(const boost::shared_ptr<DK::AssetMediaInfo>& info);
Json ToJson(const boost::shared_ptr<DK::AssetItem>& item);
Json ToJson(const boost::shared_ptr<DK::IngestItem>& record);
Json ToJson(const boost::shared_ptr<DK::ActionResult>& record);
Json ToJson(const boost::shared_ptr<DK::FileInfo>& record);
Json ToJson(const boost::shared_ptr<DK::NamespaceMetadata>& record);
Json ToJson(const boost::shared_ptr<DK::UnassociatedMetadata>& record);
Json ToJson(const CustomMetadataInfo& metadata);
Json ToJson(const MinimumMetadataInfo& metadata);
Json ToJson(const ThumbnailRequest& request);
Json ToJson(const EventInfo& event);
Json ToJson(const DK::MediaTimingInfo& timing);
Json ToJson(const DK::RoughCutClipRecord& clip);
Json ToJson(const DK::RoughCutClipList& clips);
Json ToJson(const ACMessage& message);

// A list or a vector, as an array of its entries.
template <class Sequence>
Json SequenceToJson(const Sequence& entries) {
  Json array = Json::array();
  for (const auto& entry : entries) array.push_back(ToJson(entry));
  return array;
}
template <class T>
Json ToJson(const std::list<T>& list) {
  return SequenceToJson(list);
}

// Readers: `field` is the path used in error messages ("record.assetItemList[2].InPoint").
void FromJson(const Json& json, const std::string& field, kiln::UTF16String& out);
void FromJson(const Json& json, const std::string& field, kiln::utility::Guid& out);
void FromJson(const Json& json, const std::string& field, kilnmedia::TickTime& out);
void FromJson(const Json& json, const std::string& field, std::int32_t& out);
void FromJson(const Json& json, const std::string& field, bool& out);
void FromJson(const Json& json, const std::string& field, DK::XMPPacket& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetMediaInfo>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetItem>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::IngestItem>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::ActionResult>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::FileInfo>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::NamespaceMetadata>& out);
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::UnassociatedMetadata>& out);
void FromJson(const Json& json, const std::string& field, CustomMetadataInfo& out);
void FromJson(const Json& json, const std::string& field, MinimumMetadataInfo& out);
void FromJson(const Json& json, const std::string& field, ThumbnailRequest& out);
void FromJson(const Json& json, const std::string& field, EventInfo& out);
void FromJson(const Json& json, const std::string& field, DK::MediaTimingInfo& out);
void FromJson(const Json& json, const std::string& field, DK::RoughCutClipRecord& out);
void FromJson(const Json& json, const std::string& field, DK::RoughCutClipList& out);
void FromJson(const Json& json, const std::string& field, ACMessage& out);

// Which values an example holds: the typical values of the fields' rows, or hostile
// but legal ones (every character class that XML carries exactly and markup in every
// text, attribute and packet; packets of kHostilePacketBytes; lists of
// kHostileListLength entries, the first of a list of records hostile and the others
// typical, and empty lists within entries; namespaces with prefixed property names),
// taken from the tests' table of tricky values.
enum class Values { kTypical, kHostile };
inline constexpr std::size_t kHostileListLength = 250;
inline constexpr std::size_t kHostilePacketBytes = 64 * 1024;

// An example message in the JSON form, every field listed: the header and the named
// fields (JSON names) at the example values of their rows (within them, the fields
// that message XML writes), every other field at its default. The header is typical
// in both. Throws JsonFieldError when an example does not fit its field.
Json ExampleMessage(std::span<const std::string_view> fields, Values values = Values::kTypical);

// Arguments of the notifier operation of that name, keyed as the operation's row
// names them (the arguments of scenarios' notify lines). Typical: a text, GUID or
// packet holds the typical value of the record field it fills, a status 0, a list one
// typical entry. Hostile: hostile values by type, as in ExampleMessage. An argument
// that carries no text (a timing) is left out.
Json OperationArguments(std::string_view operation, Values values);

// A list or a vector from an array of its entries.
template <class Sequence>
void SequenceFromJson(const Json& json, const std::string& field, Sequence& out) {
  if (!json.is_array()) throw JsonFieldError(field, "expected an array");
  out.clear();
  for (std::size_t i = 0; i < json.size(); ++i) {
    typename Sequence::value_type entry{};
    FromJson(json[i], field + "[" + std::to_string(i) + "]", entry);
    out.push_back(std::move(entry));
  }
}
template <class T>
void FromJson(const Json& json, const std::string& field, std::list<T>& out) {
  SequenceFromJson(json, field, out);
}

}  // namespace AC::tools
