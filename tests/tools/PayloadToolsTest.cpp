// ac-host decode and encode: payloads for panel authors, in the record's JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "AC/ACMessageLimits.h"
#include "HostRunSupport.h"
#include "RecordJson.h"
#include "kiln/UTFConversion.h"

namespace {

using Json = nlohmann::json;

// The taskID goes in lower case and comes back in upper case. The UTF-8 bytes of the path pass
// through to the JSON unchanged.
TEST(PayloadTools, DecodePrintsTheRecordAsJson) {
  const Scratch scratch;
  const fs::path document =
      scratch.Write("request.xml",
                    "<browserMessage><taskID ID=\"5b1d9c2e-7a3f-4e8b-9c1d-2e3f4a5b6c7d\"/><allowExit>true</allowExit>"
                    "<fileList><filePath path=\"clips/\xC3\xBC.mxf\"/></fileList></browserMessage>");
  // RunHost gives the exit status and the captured standard output and standard error. Every test
  // below checks the status before it reads the output.
  const HostRun run = RunHost({"decode", document.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Json::parse throws if the tool printed anything other than one JSON value, so a stray line on
  // standard output fails the test here.
  const Json record = Json::parse(run.out);
  EXPECT_EQ(record["taskID"], "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D");
  EXPECT_EQ(record["allowExit"], 1);
  EXPECT_EQ(record["deleteOnDisk"], 0);  // absent flags read as false
  // No percentage element was given, so the field keeps -1 rather than the 0 that the absent flags
  // read as.
  EXPECT_EQ(record["percentage"], -1);
  EXPECT_EQ(record["fileList"], Json::array({"clips/\xC3\xBC.mxf"}));
}

TEST(PayloadTools, DecodeSaysWhyTextDoesNotDecode) {
  const Scratch scratch;
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"<a><b></a>", "line 1, column"},
      {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "document type"},
      // Refused before parsing, with the decoder's own reason.
      {"<a b0='' b1='' b2='' b3='' b4='' b5='' b6='' b7='' b8='' b9='' c0='' c1='' c2='' c3='' c4='' c5='' c6='' c7=''"
       " c8='' c9='' d0='' d1='' d2='' d3='' d4='' d5='' d6='' d7='' d8='' d9='' e0='' e1='' e2=''/>",
       "more than 32 attributes"},
      {"", ""},
  };
  // Every refusal must exit with 1, leave standard output empty, and carry both the general
  // message and the case's own reason.
  for (const auto& c : cases) {
    // The attributes case holds b0 to e2: 10 + 10 + 10 + 3 = 33 names, one more than the decoder's
    // bound.
    const HostRun run = RunHost({"decode", scratch.Write("bad.xml", c.text).string()});
    EXPECT_EQ(run.status, 1) << c.text;
    EXPECT_TRUE(run.out.empty()) << c.text;
    EXPECT_NE(run.err.find("not a message document"), std::string::npos) << run.err;
    // For the empty document, why is "". find("") returns 0 and never npos, so only the general
    // message is checked in that case.
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
}

TEST(PayloadTools, EncodeWritesTheDocumentUnderTheRootAsked) {
  const Scratch scratch;
  const fs::path record = scratch.Write(
      "record.json", R"({"taskID":"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D","result":"OK","fileList":["x & y"]})");
  const HostRun plain = RunHost({"encode", record.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The record lists fileList before result, yet fileList is written first, so element order
  // follows the encoder and not the JSON. The & is escaped as &amp;, and a newline ends the
  // output.
  EXPECT_EQ(plain.out,
            "<hostNotification><taskID ID=\"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D\"/><fileList><filePath "
            "path=\"x &amp; y\"/></fileList><result>OK</result></hostNotification>\n");
  const HostRun rooted = RunHost({"encode", "--root", "browserMessage", record.string()});
  ASSERT_EQ(rooted.status, 0) << rooted.err;
  // rfind with position 0 only matches at the start, so this checks that the output begins with
  // the asked root.
  EXPECT_EQ(rooted.out.rfind("<browserMessage>", 0), 0u) << rooted.out;
}

TEST(PayloadTools, EncodeThenDecodeGivesTheRecordBack) {
  const Scratch scratch;
  const std::string text =
      R"({"browserID":"Panel","taskID":"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D","assetItemList":[{"AssetGUID":"A0000000-0000-4000-8000-000000000001","AssetMediaType":1,"AssetName":"Caf\u00e9","InPoint":0,"Duration":100}],"percentage":42,"allowExit":1})";
  const HostRun encoded = RunHost({"encode", scratch.Write("record.json", text).string()});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  const HostRun decoded = RunHost({"decode", scratch.Write("document.xml", encoded.out).string()});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const Json record = Json::parse(decoded.out);
  const Json given = Json::parse(text);
  EXPECT_EQ(record["browserID"], given["browserID"]);
  EXPECT_EQ(record["percentage"], 42);
  EXPECT_EQ(record["allowExit"], 1);
  ASSERT_EQ(record["assetItemList"].size(), 1u);
  EXPECT_EQ(record["assetItemList"][0]["AssetName"], "Caf\xC3\xA9");
  EXPECT_EQ(record["assetItemList"][0]["Duration"], 100);
}

// Faults in the JSON input (malformed text, or a field of the wrong type named by its path) exit
// with 2. A record the encoder cannot write, here a root that is not an element name, exits with
// 1.
TEST(PayloadTools, EncodeRefusesBadInput) {
  const Scratch scratch;
  const HostRun malformed = RunHost({"encode", scratch.Write("a.json", "{\"result\":").string()});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_NE(malformed.err.find("malformed JSON"), std::string::npos) << malformed.err;
  const HostRun wrongType = RunHost({"encode", scratch.Write("b.json", "{\"result\":5}").string()});
  EXPECT_EQ(wrongType.status, 2);
  EXPECT_NE(wrongType.err.find("record.result"), std::string::npos) << wrongType.err;
  const HostRun badRoot = RunHost({"encode", "--root", "not a name", scratch.Write("c.json", "{}").string()});
  EXPECT_EQ(badRoot.status, 1);
  EXPECT_NE(badRoot.err.find("cannot encode"), std::string::npos) << badRoot.err;
}

// A record whose asset items nest `levels` deep, each item's sub-items one level further.
std::string NestedItems(int levels) {
  // For levels = 2 this gives
  // {"assetItemList":[{"AssetName":"i","SubAssetItemList":[{"AssetName":"i","SubAssetItemList":[]}]}]}.
  // The loops open and close levels - 1 items, and the innermost item's list is empty.
  std::string text = R"({"assetItemList":)";
  for (int i = 1; i < levels; ++i) text += R"([{"AssetName":"i","SubAssetItemList":)";
  text += R"([{"AssetName":"i","SubAssetItemList":[]}])";
  for (int i = 1; i < levels; ++i) text += "}]";
  return text + "}";
}

// Nesting is bounded while the JSON is parsed: text nested far deeper than a record
// can be is refused with a message, never a stack overflow; the deepest record the
// encoder writes is read, and one level more reaches the encoder, which refuses it.
TEST(PayloadTools, EncodeBoundsNesting) {
  const Scratch scratch;
  const struct {
    const char* label;
    std::string json;
    int status;
    const char* message;
  } cases[] = {
      {"arrays", std::string(8000, '[') + std::string(8000, ']'), 2, "nested deeper than"},
      {"objects",
       [] {
         std::string text;
         for (int i = 0; i < 100000; ++i) text += "{\"a\":";
         return text + "1" + std::string(100000, '}');
       }(),
       2, "nested deeper than"},
      {"items far too deep", NestedItems(20000), 2, "nested deeper than"},
      {"items one level beyond the encoder's JSON", NestedItems(AC::kMaxAssetItemNesting + 2), 2, "nested deeper than"},
      {"items one level beyond the encoder's limit", NestedItems(AC::kMaxAssetItemNesting + 1), 1, "cannot encode"},
      {"items at the encoder's limit", NestedItems(AC::kMaxAssetItemNesting), 0, ""},
  };
  for (const auto& c : cases) {
    const HostRun run = RunHost({"encode", scratch.Write("deep.json", c.json).string()});
    // Standard error is cut to 300 bytes, so a failure on a deep case still prints a short
    // message.
    EXPECT_EQ(run.status, c.status) << c.label << ": " << run.err.substr(0, 300);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << ": " << run.err.substr(0, 300);
    // Standard output is checked for emptiness only on refusals. The accepted case prints the
    // encoded document.
    if (c.status != 0) {
      EXPECT_TRUE(run.out.empty()) << c.label;
    }
  }
}

// A namespace of as many properties as the decoder takes decodes to every property,
// in order, with its text.
TEST(PayloadTools, DecodeOfALargeNamespaceIsExact) {
  // The count sits exactly at the decoder's bound, so one more property would be refused.
  constexpr int kProperties = AC::kMaxNamespacePropertyNames;
  std::string document =
      "<browserMessage><customMetadata><minimumMetadata><namespace URI=\"http://ns.example/n/\" prefix=\"n\">";
  boost::shared_ptr<DK::NamespaceMetadata> space(new DK::NamespaceMetadata);
  space->uri = u"http://ns.example/n/";
  space->prefix = u"n";
  for (int i = 0; i < kProperties; ++i) {
    const std::string name = "p" + std::to_string(i);
    // The entities in the element text decode to <&">, which is the same text the expected value
    // builds in UTF-16 on the next line.
    document += "<" + name + ">\xC3\xA9t\xC3\xA9 &lt;&amp;&quot;&gt; " + std::to_string(i) + "</" + name + ">";
    space->properties[kiln::utility::UTF8to16(name)] =
        u"\u00e9t\u00e9 <&\"> " + kiln::utility::UTF8to16(std::to_string(i));
  }
  document += "</namespace></minimumMetadata></customMetadata></browserMessage>";
  AC::ACMessage expected;
  expected.customMetadata.minimumMetadata.namespaces.push_back(space);
  // Absent flags read as false.
  expected.mediaUseLocalFile = expected.roughCutUseLocalFile = expected.deleteOnDisk = expected.allowExit = 0;

  const Scratch scratch;
  const HostRun run = RunHost({"decode", scratch.Write("large.xml", document).string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared without printing both whole texts, which would take longer than the run.
  const std::string want = AC::tools::ToJson(expected).dump(2) + "\n";
  // mismatch with both ends stops at the shorter text. If one text is a prefix of the other, at is
  // the prefix's length.
  const auto differ = std::mismatch(want.begin(), want.end(), run.out.begin(), run.out.end());
  const std::size_t at = static_cast<std::size_t>(differ.first - want.begin());
  // The window spans 160 bytes starting 80 before the first difference, or from 0 when at < 80.
  // For example, at = 500 shows bytes 420 to 579 of each text.
  EXPECT_TRUE(run.out == want) << "first difference at byte " << at << ": expected \""
                               << want.substr(at < 80 ? 0 : at - 80, 160) << "\", got \""
                               << run.out.substr(at < 80 ? 0 : at - 80, 160) << "\"";
}

}  // namespace
