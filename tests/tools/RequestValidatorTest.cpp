// The schema check of `ac-host serve --validate`: requests that the schema takes and
// ones it refuses (with where and why), payloads that try to bring a grammar, an
// entity or a DOCTYPE of their own, and the grammar loaded once, from its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "HostRunSupport.h"
#include "RequestValidator.h"

namespace {

using AC::tools::RequestValidator;

const std::string kTask = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D";

std::string Request(const std::string& body) {
  return "<browserMessage><browserID ID=\"Panel-1\"/><taskID ID=\"" + kTask + "\"/>" + body + "</browserMessage>";
}

std::string Nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<assetItemList><assetItem>";
    close = "</assetItem></assetItemList>" + close;
  }
  return Request(open + close);
}

struct Case {
  const char* label;
  std::string payload;
  bool valid;
  std::size_t line;      // where the fault is reported; 0: not looked at
  const char* mentions;  // a word of the message
};

// Written after a parser's messages as they read; each row fails for one reason.
const Case kCases[] = {
    {"a registration", Request("<msgID ID=\"{" + kTask + "}\"/>"), true, 0, ""},
    {"the start-up request", "<request><extensionID>com.example.panel</extensionID></request>", true, 0, ""},
    {"an exit answer with white space around its flag", Request("<allowExit> true </allowExit>"), true, 0, ""},
    {"children in any order", "<browserMessage><allowExit>false</allowExit><browserID ID=\"P\"/></browserMessage>",
     true, 0, ""},
    {"a declaration naming another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Request(""), true, 0, ""},
    {"an unknown element", Request("<colour>blue</colour>"), false, 1, "colour"},
    {"an unknown element on line 3", "<browserMessage>\n  <browserID ID=\"P\"/>\n  <colour/>\n</browserMessage>", false,
     3, "colour"},
    {"a repeated element", Request("<allowExit>true</allowExit><allowExit>false</allowExit>"), false, 1, "allowExit"},
    {"a flag that is no flag", Request("<allowExit>yes</allowExit>"), false, 1, "yes"},
    {"a GUID that is no GUID", Request("<msgID ID=\"not-a-guid\"/>"), false, 1, "not-a-guid"},
    {"another root", "<message><browserID ID=\"P\"/></message>", false, 1, "message"},
    {"not well-formed", "<browserMessage><browserID ID=\"P\"></browserMessage>", false, 1, ""},
    {"empty", "", false, 0, ""},
    {"a DOCTYPE", "<!DOCTYPE browserMessage [<!ENTITY e \"x\">]>" + Request(""), false, 1, "document type"},
    {"nested deeper than the host reads", Nested(400), false, 1, "deeper"},
    {"the first fault, before one that would stop the parser",
     "<browserMessage>\n<colour/>\n" + Nested(400).substr(std::string("<browserMessage>").size()), false, 2, "colour"},
};

class RequestValidatorTest : public ::testing::Test {
 protected:
  // The repository's schema, copied so that a test can take the files away.
  void CopySchema() {
    for (const auto& entry : fs::directory_iterator(AC_SCHEMA_DIR)) {
      fs::copy_file(entry.path(), mScratch.Path() / entry.path().filename());
    }
  }
  fs::path SchemaFile() const { return mScratch.Path() / "browserMessage.xsd"; }

  static void ExpectCases(RequestValidator& validator) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.label);
      const RequestValidator::Finding finding = validator.Check(c.payload);
      EXPECT_EQ(finding.valid, c.valid) << finding.message;
      if (c.valid) {
        EXPECT_TRUE(finding.message.empty()) << finding.message;
        continue;
      }
      EXPECT_FALSE(finding.message.empty());
      if (c.line) {
        EXPECT_EQ(finding.line, c.line) << finding.message;
      }
      EXPECT_NE(finding.message.find(c.mentions), std::string::npos) << finding.message;
    }
  }

  Scratch mScratch;
};

TEST_F(RequestValidatorTest, RequestsAgainstTheSchema) {
  CopySchema();
  RequestValidator validator(SchemaFile().string());
  ExpectCases(validator);
}

// The grammar is read once: with the files gone, every case still gets its answer,
// also after payloads that stopped the parser before its end (the DOCTYPE, the depth).
TEST_F(RequestValidatorTest, TheGrammarIsLoadedOnce) {
  CopySchema();
  RequestValidator validator(SchemaFile().string());
  for (const auto& entry : fs::directory_iterator(mScratch.Path())) fs::remove(entry.path());
  ExpectCases(validator);
  ExpectCases(validator);
}

// A payload's own schema location is never loaded: a permissive schema beside the
// payload would make the unknown element valid.
TEST_F(RequestValidatorTest, APayloadBringsNoGrammarOrEntityOfItsOwn) {
  CopySchema();
  const fs::path permissive = mScratch.Write("anything.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="browserMessage"><xs:complexType><xs:sequence>
    <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element></xs:schema>)");
  const fs::path secret = mScratch.Write("secret.txt", "the secret");
  RequestValidator validator(SchemaFile().string());
  const std::string xsi = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  const std::string payloads[] = {
      "<browserMessage " + xsi + " xsi:noNamespaceSchemaLocation=\"" + permissive.string() +
          "\"><colour/></browserMessage>",
      "<!DOCTYPE browserMessage SYSTEM \"" + secret.string() + "\"><browserMessage/>",
      "<!DOCTYPE browserMessage [<!ENTITY s SYSTEM \"" + secret.string() +
          "\">]><browserMessage><errorInfo>&s;</errorInfo></browserMessage>",
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    const RequestValidator::Finding finding = validator.Check(payload);
    EXPECT_FALSE(finding.valid);
    EXPECT_EQ(finding.message.find("the secret"), std::string::npos) << finding.message;
  }
  EXPECT_TRUE(validator.Check(Request("")).valid);
}

// The text of a payload as the host reads it, UTF-8: every character whatever its
// length and wherever it falls, and every malformed sequence refused. Each text is
// tried after every length of ASCII up to two blocks of the check's own reading, so
// that it starts at every place within one; a fault of the schema after it is still
// found where it lies.
TEST_F(RequestValidatorTest, ThePayloadIsReadAsUTF8) {
  CopySchema();
  RequestValidator validator(SchemaFile().string());
  const struct {
    const char* label;
    std::string text;
    bool valid;
  } kTexts[] = {
      {"ASCII", "plain", true},
      {"two bytes", "caf\xC3\xA9", true},
      {"three bytes", "\xE2\x82\xAC 5", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"a byte order mark", "\xEF\xBB\xBF", true},
      {"the replacement character itself", "\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD", true},
      {"characters of every length in a row", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9", true},
      {"a lone continuation byte", "a\x80z", false},
      {"a sequence cut short by ASCII", "\xE2\x82z", false},
      {"a sequence cut short at the end of the text", "\xE2\x82", false},
      {"an overlong form", "\xC0\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"a fault beside the replacement character", "\xEF\xBF\xBD\x80", false},
      {"a character that XML does not allow", "\xEF\xBF\xBE", false},
      {"a NUL byte", std::string("a\0z", 3), false},
  };
  for (const auto& text : kTexts) {
    for (std::size_t lead = 0; lead <= 33; ++lead) {
      SCOPED_TRACE(std::string(text.label) + " after " + std::to_string(lead) + " bytes");
      const std::string element = "<errorInfo>" + std::string(lead, 'x') + text.text + "</errorInfo>";
      const RequestValidator::Finding finding = validator.Check("<browserMessage>\n" + element + "\n</browserMessage>");
      EXPECT_EQ(finding.valid, text.valid) << finding.message;
      EXPECT_EQ(finding.message.empty(), text.valid) << finding.message;
      if (!text.valid) continue;
      const RequestValidator::Finding unknown =
          validator.Check("<browserMessage>\n" + element + "<colour/>\n</browserMessage>");
      EXPECT_FALSE(unknown.valid);
      EXPECT_EQ(unknown.line, 2u) << unknown.message;
      EXPECT_NE(unknown.message.find("colour"), std::string::npos) << unknown.message;
    }
  }
}

TEST_F(RequestValidatorTest, ASchemaThatDoesNotLoadIsNamed) {
  CopySchema();
  mScratch.Write("outside.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>)");
  fs::create_directory(mScratch.Path() / "inner");
  const struct {
    const char* label;
    const char* file;
    const char* text;  // null: the file is not written
    const char* mentions;
  } kBroken[] = {
      {"a missing file", "inner/none.xsd", nullptr, "none.xsd"},
      {"not XML", "inner/broken.xsd", "<xs:schema", "broken.xsd"},
      {"an include out of its folder", "inner/climbs.xsd",
       R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:include schemaLocation="../outside.xsd"/></xs:schema>)",
       "climbs.xsd"},
  };
  for (const auto& broken : kBroken) {
    SCOPED_TRACE(broken.label);
    if (broken.text) mScratch.Write(broken.file, broken.text);
    try {
      RequestValidator validator((mScratch.Path() / broken.file).string());
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(broken.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace
