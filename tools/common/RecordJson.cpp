#include "RecordJson.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Protocol/Operations.h"
#include "Protocol/Records.h"
#include "Relay/StringUtils.h"
#include "TrickyValues.inc"
#include "kiln/UTFConversion.h"

namespace AC::tools {
namespace {

using Guid = kiln::utility::Guid;
using String = kiln::UTF16String;

// The overloads below would hide the public ones declared in the header.
using AC::tools::FromJson;
using AC::tools::ToJson;

Json ToJson(const UTF16StringSet& set) {
  Json array = Json::array();
  for (const String& entry : set) array.push_back(Utf8(entry));
  return array;
}
Json ToJson(const std::map<String, String>& map) {
  Json object = Json::object();
  for (const auto& [name, value] : map) AppendMember(object, Utf8(name), Utf8(value));
  return object;
}

// Builds the ordered form of a JSON text as JsonReader reads it. An object's names
// are looked up through a hash index once it has more than a few members: a linear
// search of an ordered object for every name would make an object of n members cost
// n squared.
class OrderedBuilder {
 public:
  OrderedBuilder(Json& root, int maxNesting) : mRoot(root), mMaxNesting(maxNesting) {}

  void Null() { Put(nullptr); }
  void Boolean(bool value) { Put(value); }
  void Integer(Json::number_integer_t value) { Put(value); }
  void Unsigned(Json::number_unsigned_t value) { Put(value); }
  void Float(Json::number_float_t value) { Put(value); }
  void String(std::string&& value) { Put(std::move(value)); }
  void StartObject() { Open(Json::object()); }
  void StartArray() { Open(Json::array()); }
  void Close() { mOpen.pop_back(); }

  // The name of the open object's next member: a repeated name keeps its first place
  // and takes the value that follows it.
  void Key(std::string&& name) {
    OpenValue& object = mOpen.back();
    Json::object_t& members = object.value->get_ref<Json::object_t&>();
    if (members.size() < kIndexFrom) {
      for (auto& member : members) {
        if (member.first == name) {
          mSlot = &member.second;
          return;
        }
      }
    } else {
      if (object.index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) object.index.emplace(members.begin()[i].first, i);
      }
      const auto found = object.index.find(name);
      if (found != object.index.end()) {
        mSlot = &members.begin()[found->second].second;
        return;
      }
      object.index.emplace(name, members.size());
    }
    members.emplace_back(std::move(name), nullptr);
    mSlot = &members.back().second;
  }

 private:
  static constexpr std::size_t kIndexFrom = 16;

  struct OpenValue {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // of an object's names, once it is large
  };

  // Where a value goes: the root, the end of the open array, or the slot of the
  // object's last name. A container stays where it was put while it is open, since
  // nothing is added to its parent until it closes.
  Json* Put(Json&& value) {
    if (mOpen.empty()) {
      mRoot = std::move(value);
      return &mRoot;
    }
    Json& parent = *mOpen.back().value;
    if (parent.is_array()) {
      Json::array_t& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *mSlot = std::move(value);
    return mSlot;
  }

  void Open(Json&& container) {
    if (mOpen.size() >= static_cast<std::size_t>(mMaxNesting)) {
      throw JsonInputError("JSON nested deeper than " + std::to_string(mMaxNesting) + " levels of arrays and objects");
    }
    mOpen.push_back({Put(std::move(container)), {}});
  }

  Json& mRoot;
  const int mMaxNesting;
  std::vector<OpenValue> mOpen;
  Json* mSlot = nullptr;
};

// Bytes that stand for themselves in a JSON string, read or written: neither quote,
// backslash, control character nor part of a multi-byte character.
constexpr std::array<bool, 256> kPlainInString = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// The length of the well-formed UTF-8 character of two to four bytes at `at`, or 0
// for none: an overlong form, a surrogate, beyond U+10FFFF, a stray or missing
// continuation byte.
std::size_t Utf8CharacterLength(const char* at, const char* end) {
  const auto byte = [at](std::ptrdiff_t i) { return static_cast<unsigned char>(at[i]); };
  const unsigned char lead = byte(0);
  std::ptrdiff_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (end - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::ptrdiff_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return static_cast<std::size_t>(length);
}

// Reads JSON text into the builder, strictly: one value with nothing after it but
// whitespace, no comments, no trailing commas, a UTF-8 byte order mark allowed at the
// start. It takes and refuses what the JSON library's own parser does and gives the
// same values (the tests compare the two): strings must be valid UTF-8 without raw
// control characters, with a \u escape of a high surrogate followed by one of a low
// surrogate; a number without fraction or exponent is an integer, unsigned unless
// negative, while it fits in 64 bits, otherwise a double, and one beyond a double's
// range is refused.
//
// Strings are scanned a run of plain bytes at a time and copied whole; only escapes
// and bytes from 0x80 are looked at on their own. The open arrays and objects are a
// stack of the reader's rather than its recursion, so that no depth of text reaches
// the call stack; the builder refuses nesting beyond its limit.
class JsonReader {
 public:
  JsonReader(std::string_view text, OrderedBuilder& builder)
      : mBegin(text.data()), mAt(text.data()), mEnd(text.data() + text.size()), mBuilder(builder) {}

  void Read() {
    if (mEnd - mAt >= 3 && std::memcmp(mAt, "\xEF\xBB\xBF", 3) == 0) mAt += 3;
    std::vector<bool> open;  // the open arrays and objects, innermost last: true for an object
    for (;;) {
      SkipWhitespace();
      if (mAt == mEnd) Fail("a value expected");
      switch (*mAt) {
        case '{':
          ++mAt;
          mBuilder.StartObject();
          if (Closes('}')) break;
          open.push_back(true);
          Name();
          continue;
        case '[':
          ++mAt;
          mBuilder.StartArray();
          if (Closes(']')) break;
          open.push_back(false);
          continue;
        case '"': {
          ++mAt;
          std::string text;
          ReadString(text);
          mBuilder.String(std::move(text));
          break;
        }
        case 't':
          Literal("true");
          mBuilder.Boolean(true);
          break;
        case 'f':
          Literal("false");
          mBuilder.Boolean(false);
          break;
        case 'n':
          Literal("null");
          mBuilder.Null();
          break;
        default:
          Number();
          break;
      }
      // After a value: close what ends with it, then go on to the next element or member.
      for (;;) {
        SkipWhitespace();
        if (open.empty()) {
          if (mAt != mEnd) Fail("text after the value");
          return;
        }
        const bool object = open.back();
        if (mAt != mEnd && *mAt == ',') {
          ++mAt;
          if (object) Name();
          break;
        }
        if (mAt == mEnd || *mAt != (object ? '}' : ']')) Fail(object ? "',' or '}' expected" : "',' or ']' expected");
        ++mAt;
        open.pop_back();
        mBuilder.Close();
      }
    }
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw JsonInputError(std::string("malformed JSON: ") + what + " at byte " + std::to_string(mAt - mBegin));
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  void SkipWhitespace() {
    while (mAt != mEnd && (*mAt == ' ' || *mAt == '\n' || *mAt == '\r' || *mAt == '\t')) ++mAt;
  }

  // Whether the container just opened closes at once; then it is closed.
  bool Closes(char close) {
    SkipWhitespace();
    if (mAt == mEnd || *mAt != close) return false;
    ++mAt;
    mBuilder.Close();
    return true;
  }

  // A member's name and its colon.
  void Name() {
    SkipWhitespace();
    if (mAt == mEnd || *mAt != '"') Fail("a member name expected");
    ++mAt;
    std::string name;
    ReadString(name);
    mBuilder.Key(std::move(name));
    SkipWhitespace();
    if (mAt == mEnd || *mAt != ':') Fail("':' expected");
    ++mAt;
  }

  void Literal(std::string_view word) {
    if (static_cast<std::size_t>(mEnd - mAt) < word.size() || std::memcmp(mAt, word.data(), word.size()) != 0) {
      Fail("a value expected");
    }
    mAt += word.size();
  }

  void SkipDigits() {
    while (mAt != mEnd && IsDigit(*mAt)) ++mAt;
  }

  void Number() {
    const char* start = mAt;
    const bool negative = *mAt == '-';
    if (negative) ++mAt;
    if (mAt == mEnd || !IsDigit(*mAt)) Fail("a value expected");
    // No leading zeros: a 0 ends the integer part.
    if (*mAt == '0') {
      ++mAt;
    } else {
      SkipDigits();
    }
    const char* integerEnd = mAt;
    if (mAt != mEnd && *mAt == '.') {
      ++mAt;
      if (mAt == mEnd || !IsDigit(*mAt)) Fail("a digit expected after '.'");
      SkipDigits();
    }
    if (mAt != mEnd && (*mAt == 'e' || *mAt == 'E')) {
      ++mAt;
      if (mAt != mEnd && (*mAt == '+' || *mAt == '-')) ++mAt;
      if (mAt == mEnd || !IsDigit(*mAt)) Fail("a digit expected in the exponent");
      SkipDigits();
    }
    const bool integral = integerEnd == mAt;
    const char* digits = negative ? start + 1 : start;
    // Up to 18 digits fit either integer type; longer ones are left to the library's
    // conversions below, which say when they do not.
    if (integral && integerEnd - digits <= 18) {
      std::uint64_t value = 0;
      for (const char* d = digits; d != integerEnd; ++d) value = value * 10 + static_cast<std::uint64_t>(*d - '0');
      if (negative) {
        mBuilder.Integer(-static_cast<std::int64_t>(value));
      } else {
        mBuilder.Unsigned(value);
      }
      return;
    }
    // The conversions of the C library, as the JSON library calls them: they read the
    // locale's decimal point and need the text terminated.
    std::string token(start, mAt);
    if (!integral) {
      const char point = *std::localeconv()->decimal_point;
      if (point != '\0') std::replace(token.begin(), token.end(), '.', point);
    }
    errno = 0;
    if (integral && !negative) {
      const unsigned long long value = std::strtoull(token.c_str(), nullptr, 10);
      if (errno == 0) {
        mBuilder.Unsigned(value);
        return;
      }
    } else if (integral) {
      const long long value = std::strtoll(token.c_str(), nullptr, 10);
      if (errno == 0) {
        mBuilder.Integer(value);
        return;
      }
    }
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) {
      mAt = start;
      Fail("a number out of range");
    }
    mBuilder.Float(value);
  }

  // A string's characters up to and past its closing quote, unescaped.
  void ReadString(std::string& out) {
    const char* run = mAt;
    for (;;) {
      while (mAt != mEnd && kPlainInString[static_cast<unsigned char>(*mAt)]) ++mAt;
      if (mAt == mEnd) Fail("a string not closed");
      const auto c = static_cast<unsigned char>(*mAt);
      if (c >= 0x80) {
        SkipCharacter();
        continue;
      }
      out.append(run, mAt);
      if (c == '"') {
        ++mAt;
        return;
      }
      if (c != '\\') Fail("a control character in a string");
      ++mAt;
      Unescape(out);
      run = mAt;
    }
  }

  void SkipCharacter() {
    const std::size_t length = Utf8CharacterLength(mAt, mEnd);
    if (!length) Fail("invalid UTF-8");
    mAt += length;
  }

  // The escape after a backslash, appended as UTF-8.
  void Unescape(std::string& out) {
    if (mAt == mEnd) Fail("a string not closed");
    switch (*mAt++) {
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case '/':
        out += '/';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        --mAt;
        Fail("an unknown escape");
    }
    std::uint32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Fail("a low surrogate without a high one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (mEnd - mAt < 2 || mAt[0] != '\\' || mAt[1] != 'u') Fail("a high surrogate without a low one");
      mAt += 2;
      const std::uint32_t second = Hex4();
      if (second < 0xDC00 || second > 0xDFFF) Fail("a high surrogate without a low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }
    AppendUtf8(out, code);
  }

  std::uint32_t Hex4() {
    if (mEnd - mAt < 4) Fail("four hexadecimal digits expected");
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i, ++mAt) {
      const char c = *mAt;
      std::uint32_t digit = 0;
      if (IsDigit(c)) {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        Fail("four hexadecimal digits expected");
      }
      code = code * 16 + digit;
    }
    return code;
  }

  static void AppendUtf8(std::string& out, std::uint32_t code) {
    const auto put = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }

  const char* const mBegin;
  const char* mAt;
  const char* const mEnd;
  OrderedBuilder& mBuilder;
};

// A record's fields as the protocol describes them, for writing and reading alike:
// f(JSON name, the member of this record).
template <class Described>
constexpr auto kDescribed = [](auto& record, auto&& f) {
  protocol::ForEachField<Described>(
      [&](const protocol::FieldInfo& info, auto member) { f(info.json.data(), record.*member); });
};

Json ToJson(const DK::XMPPacket& xmp) {
  if (!xmp) return nullptr;
  return Utf8(Relay::MakeString(*xmp));
}
template <class T>
Json ToJson(const std::vector<T>& entries) {
  return SequenceToJson(entries);
}
template <class T>
void FromJson(const Json& json, const std::string& field, std::vector<T>& out) {
  SequenceFromJson(json, field, out);
}

template <class R, class Fields>
Json WriteObject(const R& record, Fields fields) {
  Json object = Json::object();
  fields(record, [&](const char* name, const auto& value) { object[name] = ToJson(value); });
  return object;
}

void ReadSet(const Json& json, const std::string& field, UTF16StringSet& out) {
  if (!json.is_array()) throw JsonFieldError(field, "expected an array of strings");
  out.clear();
  for (std::size_t i = 0; i < json.size(); ++i) {
    String entry;
    FromJson(json[i], field + "[" + std::to_string(i) + "]", entry);
    out.insert(entry);
  }
}
void ReadMap(const Json& json, const std::string& field, std::map<String, String>& out) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object of strings");
  out.clear();
  for (const auto& [name, value] : json.items()) {
    String text;
    FromJson(value, field + "." + name, text);
    out[kiln::utility::UTF8to16(name)] = text;
  }
}
void ReadAny(const Json& j, const std::string& f, UTF16StringSet& out) { ReadSet(j, f, out); }
void ReadAny(const Json& j, const std::string& f, std::map<String, String>& out) { ReadMap(j, f, out); }
template <class T>
void ReadAny(const Json& j, const std::string& f, T& out) {
  FromJson(j, f, out);
}

// Reads the fields that the object names; any name that is not a field is an error.
template <class R, class Fields>
void ReadObject(const Json& json, const std::string& field, R& record, Fields fields) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object");
  std::size_t known = 0;
  fields(record, [&](const char* name, auto& value) {
    const auto found = json.find(name);
    if (found == json.end()) return;
    ++known;
    ReadAny(*found, field + "." + name, value);
  });
  if (known != json.size()) {
    for (const auto& member : json.items()) {
      // A named variable, not a structured binding: clang before 16 lets no lambda capture one.
      const std::string& name = member.key();
      bool isField = false;
      fields(record, [&](const char* candidate, auto&) { isField = isField || name == candidate; });
      if (!isField) throw JsonFieldError(field + "." + name, "unknown field");
    }
  }
}

template <class R, class Fields>
boost::shared_ptr<R> ReadShared(const Json& json, const std::string& field, Fields fields) {
  boost::shared_ptr<R> record(new R);
  ReadObject(json, field, *record, fields);
  return record;
}

}  // namespace

Json ParseJson(std::string_view text, int maxNesting) {
  Json root;
  OrderedBuilder builder(root, maxNesting);
  JsonReader(text, builder).Read();
  return root;
}

void AppendMember(Json& object, std::string name, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(std::move(name), std::move(value));
}

void AppendJson(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

void AppendJsonString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.reserve(start + text.size() + text.size() / 8 + 2);
  out += '"';
  const char* at = text.data();
  const char* const end = at + text.size();
  const char* run = at;
  while (at != end) {
    const auto c = static_cast<unsigned char>(*at);
    if (kPlainInString[c]) {
      ++at;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = Utf8CharacterLength(at, end);
      if (!length) {
        // How the library replaces a bad sequence (which bytes it takes back and
        // reads again) is its own; its writer writes such a text whole.
        out.resize(start);
        AppendJson(out, Json(std::string(text)));
        return;
      }
      at += length;
      continue;
    }
    out.append(run, at);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
    run = ++at;
  }
  out.append(run, end);
  out += '"';
}

std::string Utf8(const String& text) { return kiln::utility::UTF16to8(text); }

Json ToJson(std::int32_t value) { return value; }
Json ToJson(bool value) { return value; }

Json ToJson(const String& text) { return Utf8(text); }
Json ToJson(const Guid& guid) { return guid.AsStdString(); }
Json ToJson(kilnmedia::TickTime time) {
  if (time == kilnmedia::kTime_Invalid) return nullptr;
  return time.GetTicks();
}
Json ToJson(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  if (!info) return nullptr;
  return WriteObject(protocol::AssetMediaInfoValues::Of(*info), kDescribed<protocol::AssetMediaInfoValues>);
}
Json ToJson(const boost::shared_ptr<DK::AssetItem>& item) {
  if (!item) return nullptr;
  return WriteObject(protocol::AssetItemValues::Of(*item), kDescribed<protocol::AssetItemValues>);
}
Json ToJson(const boost::shared_ptr<DK::IngestItem>& r) {
  return r ? WriteObject(*r, kDescribed<DK::IngestItem>) : Json();
}
Json ToJson(const boost::shared_ptr<DK::ActionResult>& r) {
  return r ? WriteObject(*r, kDescribed<DK::ActionResult>) : Json();
}
Json ToJson(const boost::shared_ptr<DK::FileInfo>& r) { return r ? WriteObject(*r, kDescribed<DK::FileInfo>) : Json(); }
Json ToJson(const boost::shared_ptr<DK::UnassociatedMetadata>& r) {
  return r ? WriteObject(*r, kDescribed<DK::UnassociatedMetadata>) : Json();
}
Json ToJson(const boost::shared_ptr<DK::NamespaceMetadata>& r) {
  return r ? WriteObject(*r, kDescribed<DK::NamespaceMetadata>) : Json();
}
Json ToJson(const CustomMetadataInfo& metadata) { return WriteObject(metadata, kDescribed<CustomMetadataInfo>); }
Json ToJson(const MinimumMetadataInfo& metadata) { return WriteObject(metadata, kDescribed<MinimumMetadataInfo>); }
Json ToJson(const ThumbnailRequest& request) { return WriteObject(request, kDescribed<ThumbnailRequest>); }
Json ToJson(const EventInfo& event) { return WriteObject(event, kDescribed<EventInfo>); }
// The frame rate is its ticks per frame: the one field here with a form of its own.
Json ToJson(const DK::MediaTimingInfo& timing) {
  Json object = Json::object();
  object["frameRate"] = timing.frameRate.GetTicksPerFrame();
  object["dropFrame"] = timing.dropFrame;
  object["duration"] = ToJson(timing.duration);
  object["mediaStart"] = ToJson(timing.mediaStart);
  return object;
}
Json ToJson(const DK::RoughCutClipRecord& clip) { return WriteObject(clip, kDescribed<DK::RoughCutClipRecord>); }
Json ToJson(const DK::RoughCutClipList& list) { return WriteObject(list, kDescribed<DK::RoughCutClipList>); }
Json ToJson(const ACMessage& message) { return WriteObject(message, kDescribed<ACMessage>); }

void FromJson(const Json& json, const std::string& field, String& out) {
  if (!json.is_string()) throw JsonFieldError(field, "expected a string");
  out = kiln::utility::UTF8to16(json.get_ref<const std::string&>());
}
void FromJson(const Json& json, const std::string& field, Guid& out) {
  String text;
  FromJson(json, field, text);
  out = Guid(text);
  // Text that is not a GUID would silently become the null GUID; say so instead.
  if (out.IsNull() && text.find_first_not_of(u"0-{}") != String::npos) {
    throw JsonFieldError(field, "not a GUID: " + Utf8(text));
  }
}

namespace {

// A 64-bit count; JSON integers beyond it would otherwise wrap to another value
// (2^63 to the invalid time).
std::int64_t ReadInt64(const Json& json, const std::string& field, const char* expected) {
  if (!json.is_number_integer()) throw JsonFieldError(field, expected);
  if (json.is_number_unsigned() &&
      json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw JsonFieldError(field, "integer out of 64-bit range");
  }
  return json.get<std::int64_t>();
}

}  // namespace

void FromJson(const Json& json, const std::string& field, kilnmedia::TickTime& out) {
  if (json.is_null()) {
    out = kilnmedia::kTime_Invalid;
    return;
  }
  out = kilnmedia::TickTime::TicksToTime(ReadInt64(json, field, "expected an integer tick count or null"));
}
void FromJson(const Json& json, const std::string& field, std::int32_t& out) {
  if (!json.is_number_integer()) throw JsonFieldError(field, "expected an integer");
  const std::int64_t value = json.get<std::int64_t>();
  // Status codes are often written as unsigned hexadecimal values (0x80000000).
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max()) {
    throw JsonFieldError(field, "integer out of 32-bit range");
  }
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
void FromJson(const Json& json, const std::string& field, bool& out) {
  if (!json.is_boolean()) throw JsonFieldError(field, "expected true or false");
  out = json.get<bool>();
}
void FromJson(const Json& json, const std::string& field, DK::XMPPacket& out) {
  if (json.is_null()) {
    out.reset();
    return;
  }
  if (!json.is_string()) throw JsonFieldError(field, "expected a string or null");
  out.reset(new std::string(json.get<std::string>()));
}
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetMediaInfo>& out) {
  protocol::AssetMediaInfoValues v;
  ReadObject(json, field, v, kDescribed<protocol::AssetMediaInfoValues>);
  out = v.Make();
}
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetItem>& out) {
  protocol::AssetItemValues v;
  ReadObject(json, field, v, kDescribed<protocol::AssetItemValues>);
  out = v.Make();
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::IngestItem>& out) {
  out = ReadShared<DK::IngestItem>(j, f, kDescribed<DK::IngestItem>);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::ActionResult>& out) {
  out = ReadShared<DK::ActionResult>(j, f, kDescribed<DK::ActionResult>);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::FileInfo>& out) {
  out = ReadShared<DK::FileInfo>(j, f, kDescribed<DK::FileInfo>);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::UnassociatedMetadata>& out) {
  out = ReadShared<DK::UnassociatedMetadata>(j, f, kDescribed<DK::UnassociatedMetadata>);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::NamespaceMetadata>& out) {
  out = ReadShared<DK::NamespaceMetadata>(j, f, kDescribed<DK::NamespaceMetadata>);
}
void FromJson(const Json& json, const std::string& field, CustomMetadataInfo& out) {
  ReadObject(json, field, out, kDescribed<CustomMetadataInfo>);
}
void FromJson(const Json& json, const std::string& field, MinimumMetadataInfo& out) {
  ReadObject(json, field, out, kDescribed<MinimumMetadataInfo>);
}
void FromJson(const Json& json, const std::string& field, ThumbnailRequest& out) {
  ReadObject(json, field, out, kDescribed<ThumbnailRequest>);
}
void FromJson(const Json& json, const std::string& field, EventInfo& out) {
  ReadObject(json, field, out, kDescribed<EventInfo>);
}
void FromJson(const Json& json, const std::string& field, DK::MediaTimingInfo& out) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object");
  for (const auto& [name, value] : json.items()) {
    const std::string path = field + "." + name;
    if (name == "frameRate") {
      out.frameRate = kilnmedia::FrameRate::Create(ReadInt64(value, path, "expected ticks per frame"));
    } else if (name == "dropFrame") {
      FromJson(value, path, out.dropFrame);
    } else if (name == "duration") {
      FromJson(value, path, out.duration);
    } else if (name == "mediaStart") {
      FromJson(value, path, out.mediaStart);
    } else {
      throw JsonFieldError(path, "unknown field");
    }
  }
}
void FromJson(const Json& json, const std::string& field, DK::RoughCutClipRecord& out) {
  ReadObject(json, field, out, kDescribed<DK::RoughCutClipRecord>);
}
void FromJson(const Json& json, const std::string& field, DK::RoughCutClipList& out) {
  ReadObject(json, field, out, kDescribed<DK::RoughCutClipList>);
}
void FromJson(const Json& json, const std::string& field, ACMessage& out) {
  ReadObject(json, field, out, kDescribed<ACMessage>);
}

}  // namespace AC::tools

namespace AC::tools {
namespace {

// The described record that a field's value holds, itself or as list entries.
template <class T>
struct EntryRecord {
  using type = T;
};
template <class T>
struct EntryRecord<std::list<T>> : EntryRecord<T> {};
template <class T>
struct EntryRecord<std::vector<T>> : EntryRecord<T> {};
template <class T>
struct EntryRecord<boost::shared_ptr<T>> : EntryRecord<T> {};
template <>
struct EntryRecord<DK::AssetMediaInfo> {
  using type = protocol::AssetMediaInfoValues;
};
template <>
struct EntryRecord<DK::AssetItem> {
  using type = protocol::AssetItemValues;
};

// The hostile values: every character class that XML carries exactly and the markup
// values of the tests' table of tricky values in one text, a packet of that text, and
// namespaces whose properties carry the table's prefixed names.
struct HostileValues {
  std::string text;
  std::string packet;
  Json namespaces = Json::array();
};

const HostileValues& Hostile() {
  static const HostileValues sValues = [] {
    const Json table = ParseJson(kTrickyValuesJson, 8);
    HostileValues values;
    for (const Json& item : table["characters"]) {
      // Only what arrives as it was sent: the rest is lost visibly, which is no legal value.
      if (item["packet"] == true && item.contains("text") && item["text"] == item["reads"]) {
        values.text += item["text"].get<std::string>() + " | ";
      }
    }
    for (const Json& markup : table["markup"]) values.text += markup.get<std::string>() + " | ";
    // A large packet, as a clip with a long description and a long edit history carries.
    values.packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
    while (values.packet.size() < kHostilePacketBytes) values.packet += values.text;
    values.packet += "</x:xmpmeta>";
    for (const Json& name : table["propertyNames"]) {
      if (name["carried"] != true) continue;
      values.namespaces.push_back(Json{{"uri", name["uri"]},
                                       {"prefix", name["prefix"]},
                                       {"properties", Json{{name["name"].get<std::string>(), values.text}}}});
    }
    return values;
  }();
  return sValues;
}

// A distinct GUID for the n-th entry of a hostile list.
std::string NthGuid(std::size_t n) {
  char text[37];
  std::snprintf(text, sizeof text, "%08zx-0000-4000-8000-000000000000", n);
  return text;
}

template <class Record>
Json ExampleObject(std::span<const std::string_view> only, bool limited, Values values, bool inEntry);

// A hostile list of Value: long where it stands in a record or as an argument, empty
// within a list's entry (a tree of long lists is no realistic payload); namespaces are
// the ones of the table's prefixed names. Of a list of records the first entry is
// hostile and the others typical: a long list of ordinary entries with one strange
// one, which keeps the examples to some hundred kilobytes.
template <class Value>
Json HostileList(bool inEntry) {
  using Entry = typename EntryRecord<Value>::type;
  Json list = Json::array();
  if constexpr (std::is_same_v<Entry, DK::NamespaceMetadata>) {
    return Hostile().namespaces;
  } else {
    if (inEntry) return list;
    for (std::size_t n = 0; n < kHostileListLength; ++n) {
      if constexpr (protocol::kIsDescribed<Entry>) {
        list.push_back(ExampleObject<Entry>({}, false, n == 0 ? Values::kHostile : Values::kTypical, true));
      } else if constexpr (std::is_same_v<typename Value::value_type, Guid>) {
        list.push_back(NthGuid(n));
      } else {
        // Distinct: some of these lists are sets.
        list.push_back(Hostile().text + std::to_string(n));
      }
    }
  }
  return list;
}

// The record's fields at their example values, those that hold records filled the
// same way ("{}" a record, "[{}]" a list of one). When limited, only the fields of
// those JSON names; otherwise every field that message XML writes. Hostile values
// take the place of the typical ones in every text, attribute and packet, and in
// every list (HostileList).
template <class Record>
Json ExampleObject(std::span<const std::string_view> only, bool limited, Values values, bool inEntry) {
  Json object = Json::object();
  protocol::ForEachField<Record>([&](const protocol::FieldInfo& info, auto member) {
    if (limited && std::find(only.begin(), only.end(), info.json) == only.end()) return;
    // A notification's nested records hold what the panel can be sent.
    if (!limited &&
        (info.direction == protocol::XmlDirection::kNone || info.direction == protocol::XmlDirection::kReadOnly)) {
      return;
    }
    using Value = std::decay_t<decltype(std::declval<Record&>().*member)>;
    using Entry = typename EntryRecord<Value>::type;
    using F = protocol::XmlForm;
    Json value;
    if (values == Values::kHostile &&
        (info.form == F::kText || info.form == F::kAttribute || info.form == F::kEscapedText)) {
      value = Hostile().text;
    } else if (values == Values::kHostile && info.form == F::kXmpPacket) {
      value = Hostile().packet;
    } else if (values == Values::kHostile && info.form == F::kList) {
      if constexpr (requires { typename Value::value_type; }) value = HostileList<Value>(inEntry);
    } else if constexpr (protocol::kIsDescribed<Entry>) {
      if (info.example == "{}") {
        value = ExampleObject<Entry>({}, false, values, inEntry);
      } else if (info.example == "[{}]") {
        value = Json::array({ExampleObject<Entry>({}, false, values, true)});
      } else {
        value = ParseJson(info.example, kMaxRecordJsonNesting);
      }
    } else {
      value = ParseJson(info.example, kMaxRecordJsonNesting);
    }
    object[std::string(info.json)] = std::move(value);
  });
  return object;
}

// The described field whose typical value an argument of a notifier operation takes:
// the field of the same name, case aside (the first in the order of the records, the
// message first), or where the argument is named otherwise than the field it fills,
// the field this table names.
constexpr std::pair<std::string_view, std::string_view> kArgumentFields[] = {
    {"thumbnailPath", "thumbPath"},          {"errorText", "errorInfo"}, {"roughCutPath", "filePath"},
    {"mediaInfoGUID", "AssetMediaInfoGUID"}, {"xmp", "XMPString"},       {"taskIDs", "taskIDList"},
};

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The typical value of that argument's field as JSON; null when no field is found.
Json ArgumentExample(std::string_view argument) {
  std::string_view name = argument;
  for (const auto& [from, to] : kArgumentFields) {
    if (from == argument) name = to;
  }
  Json example;
  protocol::ForEachRecord([&](auto tag) {
    using Record = typename decltype(tag)::type;
    for (const protocol::FieldInfo& info : protocol::FieldInfos<Record>()) {
      if (example.is_null() && SameName(info.json, name)) {
        example = ParseJson(info.example, kMaxRecordJsonNesting);
      }
    }
  });
  return example;
}

// An argument of a notifier operation at typical or hostile values, by its type (a
// text, GUID or packet also by the field it fills); null for a type that carries no
// text (a timing), which keeps its default. A typical list holds one typical entry.
template <class T>
Json ExampleArgument(std::string_view name, Values values) {
  using Entry = typename EntryRecord<T>::type;
  const bool hostile = values == Values::kHostile;
  if constexpr (std::is_same_v<T, String>) {
    return hostile ? Json(Hostile().text) : ArgumentExample(name);
  } else if constexpr (std::is_same_v<T, DK::XMPPacket>) {
    return hostile ? Json(Hostile().packet) : ArgumentExample(name);
  } else if constexpr (std::is_same_v<T, Guid>) {
    const Json typical = hostile ? Json() : ArgumentExample(name);
    return typical.is_string() ? typical : Json(NthGuid(1));
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return 0;
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
    return std::int64_t{254016000000};
  } else if constexpr (requires { typename T::value_type; }) {
    if (hostile) return HostileList<T>(false);
    const Json typical = ArgumentExample(name);
    if (typical.is_array() && !typical.empty() && !typical[0].is_object()) return typical;
    return Json::array({ExampleArgument<typename T::value_type>(name, values)});
  } else if constexpr (protocol::kIsDescribed<Entry>) {
    // A single item stands as a list's entry does.
    return ExampleObject<Entry>({}, false, values, !std::is_same_v<T, Entry>);
  } else {
    return nullptr;
  }
}

}  // namespace

Json ExampleMessage(std::span<const std::string_view> fields, Values values) {
  std::vector<std::string_view> named = {"browserID", "taskID", "msgID"};
  named.insert(named.end(), fields.begin(), fields.end());
  // The header stays typical: the panel matches answers by it.
  Json partial = ExampleObject<ACMessage>(named, true, values, false);
  if (values == Values::kHostile) {
    const Json header = ExampleObject<ACMessage>(std::vector<std::string_view>{"browserID", "taskID", "msgID"}, true,
                                                 Values::kTypical, false);
    for (const auto& [name, value] : header.items()) partial[name] = value;
  }
  ACMessage message;
  // What FromJson and ToJson do, called by name: clang before 16 takes the
  // using-declarations above for other functions and finds those calls ambiguous.
  ReadObject(partial, "example", message, kDescribed<ACMessage>);
  return WriteObject(message, kDescribed<ACMessage>);
}

}  // namespace AC::tools

namespace AC::tools {

Json OperationArguments(std::string_view operation, Values values) {
  Json arguments = Json::object();
  protocol::ForEachOperation(
      [&]<class... P>(const protocol::Operation& row, void (DK::IAssetLibraryNotifier::*)(P...)) {
        if (row.name != operation) return;
        const auto names = protocol::Set(row.arguments);
        std::size_t i = 0;
        (
            (void)[&] {
              Json value = ExampleArgument<std::decay_t<P>>(names[i], values);
              if (!value.is_null()) arguments[std::string(names[i])] = std::move(value);
              ++i;
            }(),
            ...);
      });
  return arguments;
}

}  // namespace AC::tools
