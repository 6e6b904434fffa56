// The canonical JSON form of the record: reading and writing it again gives the
// same text, a record given in part takes the defaults, and a field of the wrong
// type is reported with its path.
#include "RecordJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "JsonOracle.h"
#include "kiln/UTFConversion.h"

namespace {

using AC::tools::Json;
using namespace std::string_literals;

// Every field of the record set, in field order, with non-ASCII text (a character
// beyond the Basic Multilingual Plane included) wherever text is allowed.
const char kFullRecord[] = R"json({
  "browserID": "MediaCollection",
  "taskID": "6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F",
  "msgID": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
  "assetMediaInfoList": [
    {
      "AssetMediaInfoGUID": "11111111-2222-4333-8444-555555555555",
      "AssetMediaType": 1,
      "MediaPath": "clips/caf\u00e9 \u2600.mxf",
      "AliasName": "caf\u00e9",
      "RateNtsc": "TRUE",
      "RateTimeBase": "30000",
      "CreateTime": "2001-02-03T04:05:06Z",
      "LastModifyTime": "2002-03-04T05:06:07Z",
      "CustomMetadata": "<CustomMetadataContent Duration=\"1\"/>",
      "FileContent": "<roughCut>\ud834\udd1e</roughCut>",
      "ForceLoadFromLocalDisk": 1,
      "XMPString": "<x:xmpmeta>\u00e9t\u00e9 \ud834\udd1e</x:xmpmeta>",
      "NeedSavePreCheck": true
    },
    {
      "AssetMediaInfoGUID": "",
      "AssetMediaType": 3,
      "MediaPath": "",
      "AliasName": "",
      "RateNtsc": "",
      "RateTimeBase": "",
      "CreateTime": "",
      "LastModifyTime": "",
      "CustomMetadata": "",
      "FileContent": "",
      "ForceLoadFromLocalDisk": -1,
      "XMPString": null,
      "NeedSavePreCheck": false
    }
  ],
  "assetItemList": [
    {
      "AssetGUID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
      "ParentGUID": "C0FFEE00-1234-4567-89AB-CDEF01234568",
      "AssetMediaInfoGUID": "C0FFEE00-1234-4567-89AB-CDEF01234569",
      "AssetClipItemGuid": "C0FFEE00-1234-4567-89AB-CDEF0123456A",
      "AssetMarkerGuid": "C0FFEE00-1234-4567-89AB-CDEF0123456B",
      "AssetMediaType": 3,
      "AssetName": "Journal du soir \u2014 \u00e9t\u00e9",
      "MediaPath": "cuts/soir.rcut",
      "RelativePath": "cuts",
      "AssetMetadata": "<meta/>",
      "InPoint": null,
      "Duration": null,
      "SubAssetItemList": [
        {
          "AssetGUID": "AAAAAAAA-1111-4111-8111-111111111111",
          "ParentGUID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
          "AssetMediaInfoGUID": "",
          "AssetClipItemGuid": "AAAAAAAA-1111-4111-8111-111111111111",
          "AssetMarkerGuid": "",
          "AssetMediaType": 4,
          "AssetName": "\u65b0\u95fb",
          "MediaPath": "clips/anchor.mxf",
          "RelativePath": "",
          "AssetMetadata": "",
          "InPoint": -254016000000,
          "Duration": 9223372036854775807,
          "SubAssetItemList": []
        }
      ]
    }
  ],
  "filePath": "cuts/caf\u00e9.rcut",
  "taskItemID": "7E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2D",
  "errorInfo": "\u00c9chec",
  "fileContent": "<roughCut/>",
  "mediaUseLocalFile": 1,
  "roughCutUseLocalFile": 0,
  "deleteOnDisk": -1,
  "result": "UserCanceled",
  "ingestItemList": [
    {"path": "card/\u00e9t\u00e9.mxf", "aliasName": "Take \u2460"}
  ],
  "fileList": ["clips/a.mxf", "clips/\u00e9.mxf"],
  "percentage": 100,
  "thumbnailRequest": {
    "assetID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
    "clipPath": "clips/\u00e9.mxf",
    "thumbPath": "thumbs/\u00e9.jpg",
    "startTime": 508032000000
  },
  "allowExit": 0,
  "taskIDList": ["6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F", ""],
  "actionResultList": [
    {
      "assetID": "11111111-2222-4333-8444-555555555555",
      "path": "clips/\u00e9.mxf",
      "resultCode": -2147483648,
      "errorMessage": "disque plein \u2639",
      "createTime": "2001-02-03T04:05:06Z",
      "lastModifyTime": "2002-03-04T05:06:07Z"
    }
  ],
  "commandList": ["open", "fermer \u00e0 cl\u00e9"],
  "host": "h\u00f4te",
  "fileInfoList": [
    {"assetID": "11111111-2222-4333-8444-555555555555", "path": "clips/\u00e9.mxf", "lastModifyTime": "2002-03-04T05:06:07Z"}
  ],
  "customMetadata": {
    "stringSet": ["alpha", "beta", "\u00e9t\u00e9"],
    "minimumMetadata": {
      "namespaces": [
        {
          "uri": "http://purl.org/dc/elements/1.1/",
          "prefix": "dc",
          "properties": {"creator": "Z\u00f6e", "title": "\u65b0\u95fb \ud834\udd1e"}
        }
      ],
      "keywords": ["news", "\u00e9t\u00e9"],
      "storeEmptyInfo": true
    }
  },
  "event": {"eventType": "WARN", "eventString": "attention \u26a0", "showMessage": true},
  "unassociatedMetadataList": [{"key": "cl\u00e9", "value": "valeur"}],
  "unassociatedMetadataValue": -7
})json";

TEST(RecordJson, FullRecordRoundTrips) {
  const Json json = Json::parse(kFullRecord);
  AC::ACMessage record;
  AC::tools::FromJson(json, "record", record);
  EXPECT_EQ(AC::tools::ToJson(record).dump(1), json.dump(1));

  // Spot checks that the text really went through the record, not around it.
  ASSERT_EQ(record.assetItemList.size(), 1u);
  EXPECT_EQ(record.assetItemList.front()->GetSubAssetItemList().front()->GetAssetName(), u"\u65b0\u95fb");
  ASSERT_TRUE(record.assetMediaInfoList.front()->GetXMPString());
  EXPECT_EQ(*record.assetMediaInfoList.front()->GetXMPString(),
            "<x:xmpmeta>\xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E</x:xmpmeta>");
  EXPECT_FALSE(record.assetMediaInfoList.back()->GetXMPString());
  EXPECT_EQ(record.thumbnailRequest.startTime.GetTicks(), 508032000000);
  EXPECT_EQ(record.assetItemList.front()->GetInPoint(), kilnmedia::kTime_Invalid);
}

TEST(RecordJson, PartialRecordTakesTheDefaults) {
  AC::ACMessage record;
  AC::tools::FromJson(Json::parse(R"({"allowExit":1,"fileList":["a"]})"), "record", record);
  AC::ACMessage expected;
  expected.allowExit = 1;
  expected.fileList = {u"a"};
  EXPECT_EQ(AC::tools::ToJson(record), AC::tools::ToJson(expected));
}

struct BadField {
  std::string json;
  std::string field;
};

TEST(RecordJson, WrongTypesNameTheFieldPath) {
  const std::vector<BadField> cases = {
      {R"({"percentage":"full"})", "record.percentage"},
      {R"({"taskID":"not a guid"})", "record.taskID"},
      {R"({"taskID":7})", "record.taskID"},
      {R"({"fileList":"a"})", "record.fileList"},
      {R"({"fileList":["a",2]})", "record.fileList[1]"},
      {R"({"assetMediaInfoList":[{"XMPString":5}]})", "record.assetMediaInfoList[0].XMPString"},
      {R"({"assetItemList":[{"SubAssetItemList":[{"Duration":1.5}]}]})",
       "record.assetItemList[0].SubAssetItemList[0].Duration"},
      {R"({"thumbnailRequest":{"clipPath":null}})", "record.thumbnailRequest.clipPath"},
      {R"({"customMetadata":{"minimumMetadata":{"storeEmptyInfo":1}}})",
       "record.customMetadata.minimumMetadata.storeEmptyInfo"},
      {R"({"actionResultList":[{"resultCode":4294967296}]})", "record.actionResultList[0].resultCode"},
      {R"({"noSuchField":1})", "record.noSuchField"},
      // Beyond 64 bits a tick count would wrap (2^63 to the invalid time, 2^64 - 1 to -1).
      {R"({"assetItemList":[{"InPoint":9223372036854775808}]})", "record.assetItemList[0].InPoint"},
      {R"({"thumbnailRequest":{"startTime":18446744073709551615}})", "record.thumbnailRequest.startTime"},
  };
  for (const BadField& c : cases) {
    AC::ACMessage record;
    try {
      AC::tools::FromJson(Json::parse(c.json), "record", record);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const AC::tools::JsonFieldError& error) {
      EXPECT_EQ(error.Field(), c.field) << c.json;
    }
  }
}

std::string NestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

enum class Reading { kValue, kMalformed, kTooDeep };

// What ParseJson makes of the text: a value, or which refusal.
Reading ReaderOutcome(const std::string& text, int maxNesting) {
  try {
    AC::tools::ParseJson(text, maxNesting);
    return Reading::kValue;
  } catch (const AC::tools::JsonInputError& error) {
    return std::string(error.what()).find("nested deeper") != std::string::npos ? Reading::kTooDeep
                                                                                : Reading::kMalformed;
  }
}

constexpr int kTableNesting = 8;

// An object of 40 members in which 25 names repeat: large enough to be looked up
// through the builder's index.
std::string LargeObjectWithRepeats() {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
  return text + "\"last\":0}";
}

// The tools' reader and the library's own parser take and refuse the same texts and
// read the same values, number types and member order included; nesting beyond the
// limit is refused where the library would go on. Each row also says what the text
// is, so that both agreeing on a wrong reading fails too.
TEST(RecordJson, ParseJsonReadsWhatTheLibraryReads) {
  using enum Reading;
  const struct {
    std::string text;
    Reading reading;
  } cases[] = {
      // Documents and the order of members; a repeated name keeps its first place and
      // takes its last value, in a small object and in one looked up through an index.
      {kFullRecord, kValue},
      {R"({"b":1,"a":[true,false,null,-5,18446744073709551615,1.5,"\u00e9"],"c":{}})", kValue},
      {R"({"x":1,"y":2,"x":3})", kValue},
      {R"({"x":{"a":1},"x":[2]})", kValue},
      {LargeObjectWithRepeats(), kValue},
      {"true", kValue},
      {"null", kValue},
      {"\"\"", kValue},
      {"{}", kValue},
      {"[[],{},[{}]]", kValue},
      // Whitespace: the four kinds, and no other.
      {" \t\n\r[ 1 ,\t2 ]\r\n\t ", kValue},
      {"\f1", kMalformed},
      {"\v1", kMalformed},
      {"\xC2\xA0"
       "1",
       kMalformed},
      {"", kMalformed},
      {" \n", kMalformed},
      // A byte order mark at the start only.
      {"\xEF\xBB\xBF{}", kValue},
      {"\xEF\xBB\xBF", kMalformed},
      {"\xEF\xBB{}", kMalformed},
      {" \xEF\xBB\xBF{}", kMalformed},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", kMalformed},
      {"[\"\xEF\xBB\xBF\"]", kValue},
      // Every escape, and the \u forms: both cases of hexadecimal, NUL, the edges of
      // the surrogate ranges, a pair, and the ways a pair goes wrong.
      {R"("\" \\ \/ \b \f \n \r \t")", kValue},
      {R"("\u0041\u00e9\u20AC\uFFFF\u007f\u0080\u07FF\u0800")", kValue},
      {R"("a\u0000b")", kValue},
      {R"("\ud834\udd1e \uD800\uDC00 \uDBFF\uDFFF")", kValue},
      {R"("\uD7FF\uE000")", kValue},
      {R"("\ud834")", kMalformed},
      {R"("\ud834x")", kMalformed},
      {R"("\ud834\n")", kMalformed},
      {R"("\ud834\u0041")", kMalformed},
      {R"("\ud834\ud834")", kMalformed},
      {R"("\udd1e")", kMalformed},
      {R"("\udd1e\ud834")", kMalformed},
      {R"("\u12")", kMalformed},
      {R"("\u12G4")", kMalformed},
      {R"("\U0041")", kMalformed},
      {R"("\x41")", kMalformed},
      {R"("\')", kMalformed},
      {R"("\)", kMalformed},
      {"\"\\", kMalformed},
      // Raw bytes in strings: control characters refused (NUL, tab, newline, 0x1F),
      // DEL taken; UTF-8 at the edge of every range taken, and overlong forms, encoded
      // surrogates, beyond U+10FFFF, stray and missing continuation bytes refused.
      {"\"a\0b\""s, kMalformed},
      {"\"\t\"", kMalformed},
      {"\"\n\"", kMalformed},
      {"\"\x1F\"", kMalformed},
      {"\"\x7F\"", kValue},
      {"\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF\"", kValue},
      {"\"\xF0\x90\x80\x80 \xF3\xBF\xBF\xBF \xF4\x8F\xBF\xBF\"", kValue},
      {"\"\x80\"", kMalformed},
      {"\"\xBF\"", kMalformed},
      {"\"\xC0\x80\"", kMalformed},
      {"\"\xC1\xBF\"", kMalformed},
      {"\"\xE0\x80\x80\"", kMalformed},
      {"\"\xE0\x9F\xBF\"", kMalformed},
      {"\"\xED\xA0\x80\"", kMalformed},
      {"\"\xED\xBF\xBF\"", kMalformed},
      {"\"\xF0\x80\x80\x80\"", kMalformed},
      {"\"\xF0\x8F\xBF\xBF\"", kMalformed},
      {"\"\xF4\x90\x80\x80\"", kMalformed},
      {"\"\xF5\x80\x80\x80\"", kMalformed},
      {"\"\xF8\x88\x80\x80\x80\"", kMalformed},
      {"\"\xFE\"", kMalformed},
      {"\"\xFF\"", kMalformed},
      {"\"\xC2\"", kMalformed},
      {"\"\xE2\x82\"", kMalformed},
      {"\"\xE2\x82", kMalformed},
      {"\"\xC2\x41\"", kMalformed},
      {"\xC3\xA9", kMalformed},
      {"\"abc", kMalformed},
      // Numbers: integers as unsigned or signed while they fit in 64 bits, then
      // doubles; -0 an integer, -0.0 a double; beyond a double's range refused,
      // below it zero.
      {"[0, -0, 0.0, -0.0, 1, -1, 1.5, -1.5, 0.1, 1E2, 1e+2, 1e-2, 1.25e0]", kValue},
      {"[999999999999999999, -999999999999999999, 1000000000000000000, -1000000000000000000]", kValue},
      {"[9223372036854775807, 9223372036854775808, -9223372036854775808, -9223372036854775809]", kValue},
      {"[18446744073709551615, 18446744073709551616, 123456789012345678901234567890]", kValue},
      {"[1.7976931348623157e308, 2.2250738585072014e-308, 4.9e-324, 5e-325, 1e-400, -1e-400]", kValue},
      {"[0.30000000000000004, 3.141592653589793238462643383279, 1e0000000000000000000001]", kValue},
      {"1e400", kMalformed},
      {"-1e400", kMalformed},
      {"[1.7976931348623159e308]", kMalformed},
      {R"({"count":1e999})", kMalformed},
      {"01", kMalformed},
      {"-01", kMalformed},
      {"00", kMalformed},
      {"+1", kMalformed},
      {"-", kMalformed},
      {"--1", kMalformed},
      {"1.", kMalformed},
      {".5", kMalformed},
      {"1.e5", kMalformed},
      {"1e", kMalformed},
      {"1e+", kMalformed},
      {"0x10", kMalformed},
      {"NaN", kMalformed},
      {"Infinity", kMalformed},
      {"-Infinity", kMalformed},
      {"1 2", kMalformed},
      // Literals and structure.
      {"tru", kMalformed},
      {"True", kMalformed},
      {"nulll", kMalformed},
      {"[1,]", kMalformed},
      {"[,1]", kMalformed},
      {"[1 2]", kMalformed},
      {R"({"a":1,})", kMalformed},
      {"{,}", kMalformed},
      {R"({"a" 1})", kMalformed},
      {R"({"a":})", kMalformed},
      {"{a:1}", kMalformed},
      {"{'a':1}", kMalformed},
      {"{1:1}", kMalformed},
      {"[1]]", kMalformed},
      {R"({"a":1}})", kMalformed},
      {R"({"a":1])", kMalformed},
      {"[1} ", kMalformed},
      {"[1] x", kMalformed},
      // The library stops at a NUL as at the end of the text; the reader refuses
      // what follows the value, NUL or not.
      {"[1]\0"s, kMalformed},
      {"{\"a\":1}\0{\"host\":{}}"s, kMalformed},
      {"[1,\0"s, kMalformed},
      {"/*c*/1", kMalformed},
      {"1 // c", kMalformed},
      {"[", kMalformed},
      {"{", kMalformed},
      {R"({"a")", kMalformed},
      // Nesting: at the limit taken; one level beyond refused, though the library
      // takes it, and before any later fault; a fault before that level still malformed.
      {NestedArrays(kTableNesting), kValue},
      {R"({"a":[{"b":[{"c":[{"d":[]}]}]}]})", kValue},
      {NestedArrays(kTableNesting + 1), kTooDeep},
      {R"({"a":[{"b":[{"c":[{"d":[{}]}]}]}]})", kTooDeep},
      {std::string(kTableNesting + 1, '[') + "x", kTooDeep},
      {std::string(kTableNesting, '[') + "x[", kMalformed},
      {std::string(100000, '['), kTooDeep},
  };
  for (const auto& c : cases) {
    const std::string shown = Json(c.text.substr(0, 80)).dump(-1, ' ', true, Json::error_handler_t::replace);
    EXPECT_EQ(AC::tools::test::DifferenceFromLibrary(c.text, kTableNesting), "") << shown;
    EXPECT_EQ(ReaderOutcome(c.text, kTableNesting), c.reading) << shown;
  }
}

// Texts near valid ones, made by random edits with the bytes that matter to a JSON
// reader (quotes, backslashes, escapes' letters, brackets, digits and signs, control
// characters, UTF-8 lead and continuation bytes), read by both: they must agree on
// every one. Seeded, so that a failure repeats.
TEST(RecordJson, ParseJsonAgreesWithTheLibraryOnEditedTexts) {
  const std::vector<std::string> seeds = {
      kFullRecord,
      R"({"event":"com.example.x","payload":"<a b=\"1\">\u00e9\ud834\udd1e</a>\n"})",
      R"([0,-0.5e-3,18446744073709551615,-9223372036854775808,true,false,null,"\\\/\b\f\n\r\t"])",
      "\xEF\xBB\xBF{\"\xC3\xA9\":[[{\"\xF0\x9F\x98\x80\":\"\xE2\x82\xAC\"}]]}",
  };
  const std::string bytes = "\"\\/ubfnrtuDdCc0189AaEe+-.,:[]{} \t\r\nlsx\x7F"s +
                            "\0\x01\x1F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF"s;
  std::mt19937 random(20261214);
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::size_t read = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[pick(seeds.size())];
    for (std::size_t edits = 1 + pick(3); edits > 0 && !text.empty(); --edits) {
      const std::size_t at = pick(text.size());
      switch (pick(4)) {
        case 0:
          text[at] = bytes[pick(bytes.size())];
          break;
        case 1:
          text.insert(at, 1, bytes[pick(bytes.size())]);
          break;
        case 2:
          text.erase(at, 1 + pick(4));
          break;
        default:
          text.insert(at, text.substr(pick(text.size()), 1 + pick(8)));
          break;
      }
    }
    const std::string difference = AC::tools::test::DifferenceFromLibrary(text, kTableNesting);
    ASSERT_EQ(difference, "") << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
    read += ReaderOutcome(text, kTableNesting) == Reading::kValue;
  }
  // The edits leave some texts valid, or the test would only ever compare refusals.
  EXPECT_GT(read, 1000u);
}

TEST(RecordJson, ParseJsonRefusesBadTextWithAReason) {
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"{\"a\":", "malformed JSON"},
      {"{\"a\":1} trailing", "malformed JSON"},
      {"", "malformed JSON"},
      {"[1e999]", "malformed JSON"},  // a number out of range
      {"{\"a\":\"\xFF\"}", "malformed JSON"},
      {NestedArrays(65), "nested deeper than 64 levels"},
      {"{\"a\":" + NestedArrays(64) + "}", "nested deeper than 64 levels"},
      {NestedArrays(100000), "nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    try {
      AC::tools::ParseJson(c.text, 64);
      ADD_FAILURE() << c.text.substr(0, 80) << " was accepted";
    } catch (const AC::tools::JsonInputError& error) {
      EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(AC::tools::ParseJson(NestedArrays(64), 64).dump(), NestedArrays(64));
}

// A record that carries `count` texts, as the properties of a namespace (an object of
// `count` members) or as its keywords (an array of as many elements of the same size).
AC::ACMessage RecordWithTexts(std::size_t count, bool asProperties) {
  boost::shared_ptr<DK::NamespaceMetadata> space(new DK::NamespaceMetadata);
  space->uri = u"http://ns.example/large/";
  space->prefix = u"lg";
  AC::ACMessage record;
  for (std::size_t i = 0; i < count; ++i) {
    const kiln::UTF16String number = kiln::utility::UTF8to16(std::to_string(i));
    const kiln::UTF16String text = u"\u00e9t\u00e9 <&\"> " + number;
    if (asProperties) {
      space->properties[u"p" + number] = text;
    } else {
      record.customMetadata.minimumMetadata.keywords.insert(u"p" + number + u"=" + text);
    }
  }
  record.customMetadata.minimumMetadata.namespaces.push_back(space);
  return record;
}

struct Timings {
  double write = 1e9;  // the record to JSON text, the fastest run in seconds of this thread's CPU time
  double read = 1e9;   // JSON text to the record
  std::string text;
};

// The CPU time this thread spends on the work. Unlike the wall clock it does not
// count the time the thread waits while other processes run, which on a loaded
// machine can fall on one run and not on the other.
template <class Work>
double Seconds(Work&& work) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  const double start = now();
  work();
  return now() - start;
}

void TimeOnce(const AC::ACMessage& record, Timings& timings) {
  timings.write = std::min(timings.write, Seconds([&] { timings.text = AC::tools::ToJson(record).dump(2); }));
  AC::ACMessage read;
  timings.read = std::min(timings.read, Seconds([&] {
                            AC::tools::FromJson(AC::tools::ParseJson(timings.text, AC::tools::kMaxRecordJsonNesting),
                                                "record", read);
                          }));
  EXPECT_EQ(AC::tools::ToJson(read).dump(2), timings.text) << "the record did not come back";
}

// The two records timed in turn, the fastest of seven runs each: what the CPU
// time still feels of a load (caches, clock speed) slows both alike, and the
// fastest run is the one it disturbed least.
std::pair<Timings, Timings> TimeInTurn(const AC::ACMessage& first, const AC::ACMessage& second) {
  std::pair<Timings, Timings> timings;
  for (int run = 0; run < 7; ++run) {
    TimeOnce(first, timings.first);
    TimeOnce(second, timings.second);
  }
  return timings;
}

// AppendJsonString writes a text as the library's own writer does, invalid UTF-8
// replaced: every character that is escaped (each control character, the quote and
// the backslash) and every one that is not (slash, DEL, UTF-8 at the edge of each
// range), and each way a sequence goes wrong, alone, among others and at the end.
// It appends to what the string holds.
TEST(RecordJson, AppendJsonStringWritesWhatTheLibraryWrites) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  const std::string cases[] = {
      "",
      "plain text",
      controls,
      "\" \\ / \x7F \b\f\n\r\t end",
      "<xmp a=\"1\">\n  caf\xC3\xA9 \xE2\x82\xAC</xmp>\r\n",
      "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xEF\xBB\xBF",
      "\xF0\x90\x80\x80 \xF3\xBF\xBF\xBF \xF4\x8F\xBF\xBF",
      "\x80",
      "a\xBF"
      "b",
      "\xC0\x80 \xC1\xBF",
      "\xE0\x80\x80 \xE0\x9F\xBF",
      "\xED\xA0\x80 \xED\xBF\xBF",
      "\xF0\x80\x80\x80 \xF0\x8F\xBF\xBF \xF4\x90\x80\x80 \xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80 \xFE \xFF",
      "\xC2",
      "ab\xE2\x82",
      "\xE2\x82"
      "A\"\n",
      "\xF0\x9F\x98",
      "\xC2\x41 \xE2\x41\x82 \xF0\x9F\x41\x80",
      "\xC3\xA9\x80\xC3\xA9",
      "ok \"quoted\"\t\xE2\x82\xAC then bad \xFF and \x01 after",
  };
  for (const std::string& text : cases) {
    std::string out = "[";
    AC::tools::AppendJsonString(out, text);
    EXPECT_EQ(out, "[" + Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
        << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
}

// And on random texts of the bytes that matter to a writer, seeded so that a failure
// repeats: mostly valid ones, with a bad byte in some.
TEST(RecordJson, AppendJsonStringAgreesWithTheLibraryOnRandomTexts) {
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           " ",
                                           "\"",
                                           "\\",
                                           "/",
                                           "\x7F",
                                           "\n",
                                           "\t",
                                           "\x01",
                                           "\x1F",
                                           "\0"s,
                                           "<",
                                           "&",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xEF\xBB\xBF"};
  const std::string bad = "\x80\xBF\xC0\xC2\xE0\xED\xF0\xF4\xF5\xFF";
  std::mt19937 random(20261215);
  const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::size_t withBadBytes = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = pick(40); n > 0; --n) text += pieces[pick(pieces.size())];
    if (pick(4) == 0) {
      text.insert(pick(text.size() + 1), 1, bad[pick(bad.size())]);
      ++withBadBytes;
    }
    std::string out;
    AC::tools::AppendJsonString(out, text);
    ASSERT_EQ(out, Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
        << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
  EXPECT_GT(withBadBytes, 1000u);
}

// An object of n members is written and read in about the time of an array of n
// elements of the same texts, whose handling is linear: a look-up of each member
// among the members before it made the object's time grow with n squared (at this
// size, twenty to forty times the array's). The bound leaves a margin of twice the
// ratio a linear reading shows under load (under 4) and stays far below that fault.
TEST(RecordJson, ObjectsAreWrittenAndReadInLinearTime) {
  constexpr std::size_t kCount = 10000;
  const AC::ACMessage withProperties = RecordWithTexts(kCount, true);
  const auto [object, array] = TimeInTurn(withProperties, RecordWithTexts(kCount, false));
  EXPECT_LT(object.write / array.write, 8) << object.write << " s against " << array.write << " s";
  EXPECT_LT(object.read / array.read, 8) << object.read << " s against " << array.read << " s";

  // And exactly: every property, in order (the names are ASCII, so a map of UTF-8
  // names keeps the order of the UTF-16 ones).
  nlohmann::json expected = nlohmann::json::object();
  for (const auto& [name, value] : withProperties.customMetadata.minimumMetadata.namespaces.front()->properties) {
    expected[AC::tools::Utf8(name)] = AC::tools::Utf8(value);
  }
  const Json parsed = AC::tools::ParseJson(object.text, 64);
  const Json& properties = parsed["customMetadata"]["minimumMetadata"]["namespaces"][0]["properties"];
  ASSERT_EQ(properties.size(), kCount);
  EXPECT_EQ(properties.dump(), expected.dump());
}

}  // namespace
