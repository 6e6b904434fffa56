// Request text comes from a panel, outside the host's trust. None of these may make
// the decoder crash, hang, leak, read a file, open a connection or read a partial
// document; each gives false or a well-defined record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <xercesc/util/XMLString.hpp>

#include "Codec/XMLUtilities.h"
#include "CodecTestSupport.h"
#include "Deck/Project.h"
#include "MessageEquality.h"

namespace {

using codec_test::Decode;
using codec_test::Differences;
using codec_test::Narrow;
using kiln::UTF16String;

// Converts UTF-8 to the decoder's UTF-16 text, for building inputs from std::string paths, URLs
// and numbers.
UTF16String Wide(const std::string& text) { return kiln::utility::UTF8to16(text); }

// A file whose every opening is seen.
class WatchedFile {
 public:
  // The process id in the name keeps test processes running at once from sharing one file.
  explicit WatchedFile(const std::string& content) {
    mPath = std::filesystem::temp_directory_path() / ("codec-hostile-" + std::to_string(::getpid()) + ".dtd");
    // The temporary stream is flushed and closed at the end of this statement, before the watch
    // exists, so writing the file is not reported as an opening.
    std::ofstream(mPath) << content;
    // Non-blocking, so WasOpened's read returns -1 at once when no event is queued instead of
    // waiting.
    mNotify = ::inotify_init1(IN_NONBLOCK);
    ::inotify_add_watch(mNotify, mPath.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~WatchedFile() {
    ::close(mNotify);
    std::filesystem::remove(mPath);
  }
  std::string Url() const { return "file://" + mPath.string(); }
  std::string Path() const { return mPath.string(); }
  // Reads and so discards all queued open and access events; each call reports only what happened
  // since the previous call, which lets a loop judge each input separately.
  bool WasOpened() const {
    char buffer[4096];
    return ::read(mNotify, buffer, sizeof buffer) > 0;
  }

 private:
  std::filesystem::path mPath;
  int mNotify = -1;
};

// A loopback listener that counts the connections made to it.
class Listener {
 public:
  Listener() {
    // Non-blocking, so WasConnected's accept returns -1 at once when nothing is pending.
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the zero initialisation, so bind lets the kernel choose a free port,
    // read back by getsockname below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(mSocket, 8);
    socklen_t length = sizeof address;
    ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
  }
  ~Listener() { ::close(mSocket); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/x.dtd"; }
  // A connection the kernel completed waits in the backlog even if the client sends nothing, so
  // one accept shows whether any attempt reached the listener; each call takes at most one
  // connection.
  bool WasConnected() const {
    const int connection = ::accept(mSocket, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  int mSocket = -1;
  int mPort = 0;
};

// Decodes into a message that already holds values and checks the outcome: false
// with the message untouched, or true.
void ExpectRejected(const UTF16String& text) {
  // The message is filled before decoding so that any field a refused decode wrote, even partly,
  // shows up as a difference from the copy.
  AC::ACMessage message;
  message.result = u"untouched";
  message.fileList = {u"/kept"};
  const AC::ACMessage before = message;
  // Only the first 200 code units are printed, since some inputs run to hundreds of thousands.
  EXPECT_FALSE(AC::ACMessageDecoder::DecodeXMLString(text, message)) << Narrow(text.substr(0, 200));
  EXPECT_EQ(Differences::Between(before, message), "") << Narrow(text.substr(0, 200));
}

// Both the decoder's parser and a plain Xerces parser handed to GetDOMDocument.
void ExpectParseRefusedByBothWalls(const UTF16String& text) {
  ExpectRejected(text);
  // A parser with its default settings checks that GetDOMDocument refuses the document type
  // itself, not only through the decoder's own parser setup.
  xercesc::XercesDOMParser plain;
  xercesc::DOMDocument* document = nullptr;
  std::string why;
  EXPECT_FALSE(DK::XMLUtilities::GetDOMDocument(plain, text, &document, &why)) << Narrow(text.substr(0, 200));
  // On refusal the out parameter must stay null, so callers never get a partly built document.
  EXPECT_EQ(document, nullptr);
}

TEST(HostileInput, DocumentTypesAreRefused) {
  // A bare document type, one with an internal entity, and one whose ATTLIST would supply a
  // default path attribute; each is refused though it names no external resource.
  ExpectParseRefusedByBothWalls(u"<!DOCTYPE browserMessage><browserMessage/>");
  ExpectParseRefusedByBothWalls(
      u"<!DOCTYPE browserMessage [<!ENTITY r \"OK\">]><browserMessage><result>&r;</result></browserMessage>");
  ExpectParseRefusedByBothWalls(
      u"<!DOCTYPE browserMessage [<!ATTLIST filePath path CDATA \"/etc/passwd\">]>"
      u"<browserMessage><filePath/></browserMessage>");
}

TEST(HostileInput, ExternalFilesAreNeverOpened) {
  // If the file were loaded, its entity would put text into result.
  WatchedFile file("<!ENTITY secret \"from the file\">");
  // The file reached as a SYSTEM URL, as a plain path, as a PUBLIC identifier, through a parameter
  // entity and through an external general entity.
  const UTF16String texts[] = {
      Wide("<!DOCTYPE browserMessage SYSTEM \"" + file.Url() +
           "\"><browserMessage><result>&secret;</result>"
           "</browserMessage>"),
      Wide("<!DOCTYPE browserMessage SYSTEM \"" + file.Path() + "\"><browserMessage/>"),
      Wide("<!DOCTYPE browserMessage PUBLIC \"-//x//y\" \"" + file.Url() + "\"><browserMessage/>"),
      Wide("<!DOCTYPE browserMessage [<!ENTITY % p SYSTEM \"" + file.Url() + "\"> %p;]><browserMessage/>"),
      Wide("<!DOCTYPE browserMessage [<!ENTITY e SYSTEM \"" + file.Url() +
           "\">]><browserMessage><result>&e;</result></browserMessage>"),
  };
  for (const UTF16String& text : texts) {
    ExpectParseRefusedByBothWalls(text);
    // Checked after each text; WasOpened drains its events, so each text is judged alone.
    EXPECT_FALSE(file.WasOpened()) << Narrow(text);
  }
  // XInclude is not processed: the element is an unknown element like any other.
  const auto message = Decode(Wide("<browserMessage xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" +
                                   file.Url() + "\" parse=\"text\"/><result>OK</result></browserMessage>"));
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->result, u"OK");
  EXPECT_FALSE(file.WasOpened());
}

TEST(HostileInput, NoConnectionIsOpened) {
  Listener listener;
  // The last two point at port 1, which this listener does not watch; for them only the refusal is
  // checked.
  const UTF16String texts[] = {
      Wide("<!DOCTYPE browserMessage SYSTEM \"" + listener.Url() + "\"><browserMessage/>"),
      Wide("<!DOCTYPE browserMessage [<!ENTITY e SYSTEM \"" + listener.Url() +
           "\">]><browserMessage><result>&e;</result></browserMessage>"),
      u"<!DOCTYPE browserMessage SYSTEM \"http://127.0.0.1:1/x\"><browserMessage/>",
      u"<!DOCTYPE browserMessage [<!ENTITY e SYSTEM \"http://127.0.0.1:1/x\">]><browserMessage>&e;</browserMessage>",
  };
  for (const UTF16String& text : texts) {
    ExpectParseRefusedByBothWalls(text);
    EXPECT_FALSE(listener.WasConnected()) << Narrow(text);
  }
  // A stylesheet processing instruction does not stop decoding, but its href must not be fetched.
  const auto message = Decode(Wide("<?xml-stylesheet href=\"" + listener.Url() + "\"?><browserMessage/>"));
  EXPECT_TRUE(message.has_value());
  EXPECT_FALSE(listener.WasConnected());
}

TEST(HostileInput, EntityExpansionIsBoundedEvenWithoutTheDoctypeWall) {
  // Each lolN holds ten references to lol(N-1), so lol9 expands to 10^9 copies of "lol", three
  // billion characters.
  UTF16String laughs = u"<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    // For i = 4 this is "&lol3;".
    const UTF16String previous = u"&lol" + Wide(std::to_string(i - 1)) + u";";
    UTF16String value;
    for (int j = 0; j < 10; ++j) value += previous;
    laughs += u"<!ENTITY lol" + Wide(std::to_string(i)) + u" \"" + value + u"\">";
  }
  laughs += u"]><lolz>&lol9;</lolz>";
  const auto start = std::chrono::steady_clock::now();
  ExpectParseRefusedByBothWalls(laughs);
  // A parser that expanded the entities before refusing would take far longer than this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(HostileInput, PredefinedReferencesAreNotExpansions) {
  UTF16String text = u"<browserMessage><errorInfo>";
  // Each round adds three references, each decoding to one character ("<", "&", "A"), so 20000
  // rounds give 60000 code units; they must not be caught by a limit on entity expansion.
  for (int i = 0; i < 20000; ++i) text += u"&lt;&amp;&#x41;";
  text += u"</errorInfo></browserMessage>";
  const auto message = Decode(text);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->errorInfo.size(), 60000u);
}

// Builds depth copies of open around middle inside the root; reserving first avoids repeated
// reallocation at 100000 levels, with 64 spare units for the root tags and a short middle.
UTF16String Nested(const UTF16String& open, const UTF16String& close, int depth, const UTF16String& middle = {}) {
  UTF16String text = u"<browserMessage>";
  text.reserve((open.size() + close.size()) * depth + 64);
  for (int i = 0; i < depth; ++i) text += open;
  text += middle;
  for (int i = 0; i < depth; ++i) text += close;
  return text + u"</browserMessage>";
}

TEST(HostileInput, DeepNestingIsRefusedNotRecursed) {
  // Deep unknown elements, deep item lists, and item lists one level beyond the item limit must
  // all be refused.
  ExpectRejected(Nested(u"<a>", u"</a>", 100000));
  ExpectRejected(Nested(u"<assetItemList><assetItem>", u"</assetItem></assetItemList>", 100000));
  ExpectRejected(Nested(u"<assetItemList><assetItem>", u"</assetItem></assetItemList>", AC::kMaxAssetItemNesting + 1));

  // The deepest tree the encoder may write: 256 levels of items, each with a child.
  const auto deepest = Decode(Nested(u"<assetItemList><assetItem><name>n</name>", u"</assetItem></assetItemList>",
                                     AC::kMaxAssetItemNesting, u"<assetItemList/>"));
  ASSERT_TRUE(deepest.has_value());
  int levels = 0;
  // Follows the first item of each list down until a list is empty, counting the levels that hold
  // an item.
  for (const DK::AssetItemList* list = &deepest->assetItemList; !list->empty();
       list = &list->front()->GetSubAssetItemList()) {
    ++levels;
  }
  EXPECT_EQ(levels, AC::kMaxAssetItemNesting);
  // One element deeper anywhere is refused.
  ExpectRejected(Nested(u"<assetItemList><assetItem>", u"</assetItem></assetItemList>", AC::kMaxAssetItemNesting,
                        u"<name><b/></name>"));
}

TEST(HostileInput, MalformedAndPartialTextIsRefused) {
  // Empty and BOM-only text, cut-off tags, content after the root, mismatched and duplicate names,
  // undefined or forbidden references and characters, unclosed sections, unquoted values, bad
  // names, a declaration alone, versions other than 1.0, a misplaced declaration, text before the
  // root, and lone surrogates or U+FFFF.
  const UTF16String texts[] = {
      u"",
      u"\uFEFF",
      u"<",
      u"<browserMessage",
      u"<browserMessage><result>OK</result><fileList><filePath path='/a'/></fileList><bad",
      u"<browserMessage><result>OK</result></browserMessage><trailing/>",
      u"<browserMessage><result>OK</result></browserMessage>garbage",
      u"<browserMessage><result>OK</wrong></browserMessage>",
      u"<browserMessage><result a='1' a='2'>OK</result></browserMessage>",
      u"<browserMessage><result>&nosuch;</result></browserMessage>",
      u"<browserMessage><result>&#0;</result></browserMessage>",
      u"<browserMessage><result>\u0007</result></browserMessage>",
      u"<browserMessage><![CDATA[x</browserMessage>",
      u"<browserMessage><!-- unclosed </browserMessage>",
      u"<browserMessage attr=unquoted/>",
      u"<1root/>",
      u"<?xml version='1.0'?>",
      u"<?xml version='9.0'?><browserMessage/>",
      u"<?xml version='1.1'?><browserMessage><result>&#1;</result></browserMessage>",
      u"<?xml version='1.1'?><browserMessage/>",
      u"<browserMessage/><?xml version='1.0'?>",
      u"text before<browserMessage/>",
      UTF16String(u"<browserMessage>\0</browserMessage>", 34),
      UTF16String(1, char16_t(0xD800)) + u"<browserMessage/>",
      u"<browserMessage>" + UTF16String(1, char16_t(0xDC00)) + u"</browserMessage>",
      u"<browserMessage><result>\uFFFF</result></browserMessage>",
      // Byte-swapped UTF-16: every code unit is out of place.
      u"\u3C00\u6200\u2F00\u3E00",
  };
  for (const UTF16String& text : texts) ExpectRejected(text);
}

TEST(HostileInput, DeclaredEncodingsAreIgnored) {
  // The text is already UTF-16, so the declared name, known or not, must not change how it is
  // read: é and 中 come back unchanged for each.
  for (const char16_t* encoding : {u"UTF-8", u"ISO-8859-1", u"UTF-16BE", u"EBCDIC-CP-US", u"no-such-encoding"}) {
    const auto message = Decode(u"<?xml version='1.0' encoding='" + UTF16String(encoding) +
                                u"'?><browserMessage><result>\u00e9\u4e2d</result></browserMessage>");
    ASSERT_TRUE(message.has_value()) << Narrow(encoding);
    EXPECT_EQ(message->result, u"\u00e9\u4e2d") << Narrow(encoding);
  }
  // UTF-8 bytes widened one by one are Latin-1 text: read as such, not reinterpreted.
  const std::string utf8 = "<browserMessage><result>\xC3\xA9</result></browserMessage>";
  UTF16String bytes;
  // Each byte becomes one code unit, so the two bytes C3 A9 of é arrive as U+00C3 U+00A9.
  for (unsigned char byte : utf8) bytes.push_back(byte);
  const auto widened = Decode(bytes);
  ASSERT_TRUE(widened.has_value());
  EXPECT_EQ(widened->result, u"\u00c3\u00a9");
}

TEST(HostileInput, ValuesInTheWrongPlaceAreNotRead) {
  // Each value is given as an attribute, child or element the decoder does not read that field
  // from, and the expectations below show each field keeping its default.
  const auto message = Decode(
      u"<browserMessage browserID='attr' result='OK'>"
      u"<fileList path='/l'><filePath>/text</filePath></fileList>"
      u"<taskIDList><taskID>11111111-2222-3333-4444-555555555555</taskID></taskIDList>"
      u"<commandList><command><ID>open</ID></command></commandList>"
      u"<assetItemList><assetItem><order>1</order><filePath>/p</filePath><type ID='roughCut'/></assetItem>"
      u"</assetItemList>"
      u"<percentage value='5'/><msgID>11111111-2222-3333-4444-555555555555</msgID>"
      u"<errorInfo ID='e'/><mediaUseLocalFile value='true'/></browserMessage>");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->browserID, u"");
  EXPECT_EQ(message->result, u"");
  EXPECT_TRUE(message->fileList.empty());
  EXPECT_TRUE(message->taskIDList.empty());
  EXPECT_TRUE(message->commandList.empty());
  // One item is still created, but its child filePath and its type attribute are not read, leaving
  // an empty media path and an unknown type.
  ASSERT_EQ(message->assetItemList.size(), 1u);
  EXPECT_EQ(message->assetItemList.front()->GetMediaPath(), u"");
  EXPECT_EQ(message->assetItemList.front()->GetAssetMediaType(), DK::kAssetMediaType_Unknown);
  EXPECT_EQ(message->percentage, -1);
  EXPECT_TRUE(message->msgID.IsNull());
  EXPECT_EQ(message->errorInfo, u"");
  EXPECT_EQ(message->mediaUseLocalFile, AC::kACMessage_False);
}

// --- Limits checked before parsing --------------------------------------------
// Each limit is refused one step beyond it, with its reason, and met exactly a
// request still decodes. Texts are made by the row, when it runs.

struct LimitCase {
  // Used as the test name, so each must be unique and hold only letters, digits or underscores.
  const char* name;
  // A function rather than a string, so the largest texts are built only while their row runs.
  UTF16String (*text)();
  const char* why;             // a part of the reason; null when the text decodes
  std::size_t properties = 0;  // when it decodes: the properties of its namespace
};

// Lets gtest print a row by its name instead of dumping the struct's bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

UTF16String Number(std::size_t n) { return Wide(std::to_string(n)); }

// The smallest request expected to decode, with result OK.
constexpr char16_t kRequest[] = u"<browserMessage><result>OK</result></browserMessage>";

// Builds the text from views so the NUL is kept, e.g. ("ab", "c") gives a, b, NUL, c: four code
// units.
UTF16String WithNul(std::u16string_view before, std::u16string_view after) {
  UTF16String text(before);
  text.push_back(u'\0');
  return text + UTF16String(after);
}

// The request, padded with white space after its root to length code units.
UTF16String PaddedTo(std::size_t length) {
  // Trailing white space after the root is allowed, so the only reason to refuse the padded text
  // is its length; length must be at least the request's own size.
  UTF16String text = kRequest;
  text.resize(length, u' ');
  return text;
}

// The root, result and the given number of other distinct names, as elements or
// as attributes of one element "x" (which then counts as a name too).
UTF16String WithNames(int names, bool asAttributes) {
  UTF16String text = u"<browserMessage><result>OK</result>";
  if (asAttributes) {
    // Attributes are spread over several x elements so the per-element attribute limit is never
    // hit first; with a limit of 32 and names = 70, a0 to a68 go to three elements: a0 to a31, a32
    // to a63, a64 to a68.
    for (int i = 0; i < names - 1; i += AC::kMaxAttributesPerElement) {
      text += u"<x";
      for (int j = i; j < std::min(names - 1, i + AC::kMaxAttributesPerElement); ++j)
        text += u" a" + Number(j) + u"=''";
      text += u"/>";
    }
  } else {
    for (int i = 0; i < names; ++i) text += u"<n" + Number(i) + u"/>";
  }
  return text + u"</browserMessage>";
}

// The path attribute counts as the first, so count = 33 gives path plus a1 to a32.
UTF16String WithAttributes(int count) {
  UTF16String text = u"<browserMessage><result>OK</result><filePath path='/p'";
  for (int i = 1; i < count; ++i) text += u" a" + Number(i) + u"='v'";
  return text + u"/></browserMessage>";
}

// Namespaces under the root's customMetadata/minimumMetadata holding the given
// numbers of properties, all with distinct names.
UTF16String WithProperties(std::vector<int> perNamespace, const UTF16String& path = u"customMetadata") {
  UTF16String text = u"<browserMessage><result>OK</result><" + path + u"><minimumMetadata>";
  // Numbering runs on across namespaces, so every property name in the text is distinct.
  int name = 0;
  for (int count : perNamespace) {
    text += u"<namespace URI='u' prefix='p'>";
    for (int i = 0; i < count; ++i, ++name) text += u"<p" + Number(name) + u">v</p" + Number(name) + u">";
    text += u"</namespace>";
  }
  return text + u"</minimumMetadata></" + path + u"></browserMessage>";
}

// Distinct names whose XMLString::hash modulo chains is the same, and not the
// chain of any name in avoid: names chosen to collide in one of the parser's
// tables.
std::vector<UTF16String> Colliding(std::size_t count, std::size_t chains, std::vector<UTF16String> avoid,
                                   const UTF16String& prefix = u"c") {
  std::vector<std::size_t> taken;
  // The chain each avoided name falls in is taken, so the colliding names do not share a chain
  // with the names every request already uses.
  for (const UTF16String& name : avoid) taken.push_back(xercesc::XMLString::hash(name.c_str(), chains));
  std::size_t target = 0;
  while (std::find(taken.begin(), taken.end(), target) != taken.end()) ++target;
  std::vector<UTF16String> names;
  // Tries prefix100000, prefix100001 and so on, keeping only those that hash to the target, until
  // count are found.
  for (std::size_t i = 0; names.size() < count; ++i) {
    UTF16String name = prefix + Number(100000 + i);  // all of one length
    if (xercesc::XMLString::hash(name.c_str(), chains) == target) names.push_back(std::move(name));
  }
  return names;
}

// Element names that share one chain of the scanner's element table. With the
// root and up to 88 names it has grown to 119 chains (29, 59, 119: it grows when
// an insertion finds it three quarters full).
UTF16String WithCollidingElementNames(std::size_t count) {
  UTF16String text = u"<browserMessage><result>OK</result>";
  // With 119 chains the element table has grown to its last size for these counts, so all the
  // names collide there, per the comment above; 64 is accepted and 65 refused.
  for (const UTF16String& name : Colliding(count, 119, {u"browserMessage", u"result"})) text += u"<" + name + u"/>";
  return text + u"</browserMessage>";
}

// Attribute names that share one chain of the DOM's name pool (257 chains).
UTF16String WithCollidingAttributeNames(std::size_t count) {
  UTF16String text = u"<browserMessage><result>OK</result>";
  const std::vector<UTF16String> names = Colliding(count, 257, {u"browserMessage", u"result", u"x"});
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Every kMaxAttributesPerElement names start a new x, closing the previous one first, so no
    // element passes the per-element limit.
    if (i % AC::kMaxAttributesPerElement == 0) text += i == 0 ? u"<x" : u"/><x";
    text += u" " + names[i] + u"=''";
  }
  // With no names, no x was opened, so there is nothing to close.
  return text + (names.empty() ? u"" : u"/>") + u"</browserMessage>";
}

// Long attribute names that agree but for their last characters, in one chain of
// the name pool, then the last of them used again uses times: each use compares
// it with all the others, character by character.
UTF16String WithNearlyEqualNames(int uses) {
  // Each name is 200 q characters followed by six digits, so a comparison must pass the shared 200
  // before finding a difference.
  const std::vector<UTF16String> names =
      Colliding(64, 257, {u"browserMessage", u"result", u"x"}, UTF16String(200, u'q'));
  UTF16String text = u"<browserMessage><result>OK</result>";
  for (const UTF16String& name : names) text += u"<x " + name + u"=''/>";
  // Repeating only the last name makes each use walk a full chain of near-equal names; 2000 uses
  // are refused and 50 accepted.
  for (int i = 0; i < uses; ++i) text += u"<x " + names.back() + u"=''/>";
  return text + u"</browserMessage>";
}

const LimitCase kLimitCases[] = {
    {"NulAtTheStart", [] { return WithNul(u"", kRequest); }, "NUL"},
    {"NulInTheMiddle", [] { return WithNul(u"<browserMessage><result>O", u"K</result></browserMessage>"); }, "NUL"},
    {"NulAfterTheRoot", [] { return WithNul(kRequest, u"<result>ERROR</result>"); }, "NUL"},
    {"NulBeforeADoctype",
     [] { return WithNul(kRequest, u"<!DOCTYPE browserMessage [<!ENTITY e 'x'>]><browserMessage/>"); }, "NUL"},
    {"BeyondTheLength", [] { return PaddedTo(AC::kMaxMessageTextLength + 1); }, "code units long"},
    {"AtTheLength", [] { return PaddedTo(AC::kMaxMessageTextLength); }, nullptr},
    {"BeyondTheNames", [] { return WithNames(AC::kMaxMessageNames - 1, false); }, "distinct element and attribute"},
    {"AtTheNames", [] { return WithNames(AC::kMaxMessageNames - 2, false); }, nullptr},
    {"BeyondTheNamesAsAttributes", [] { return WithNames(AC::kMaxMessageNames - 1, true); },
     "distinct element and attribute"},
    {"AtTheNamesAsAttributes", [] { return WithNames(AC::kMaxMessageNames - 2, true); }, nullptr},
    {"BeyondTheAttributes", [] { return WithAttributes(AC::kMaxAttributesPerElement + 1); }, "more than 32 attributes"},
    {"AtTheAttributes", [] { return WithAttributes(AC::kMaxAttributesPerElement); }, nullptr},
    {"BeyondThePropertyNames", [] { return WithProperties({AC::kMaxNamespacePropertyNames + 1}); }, "property names"},
    {"BeyondThePropertyNamesOfTwoNamespaces",
     [] {
       // Neither namespace alone is beyond the limit; refusal is expected from their combined
       // count.
       return WithProperties({AC::kMaxNamespacePropertyNames / 2, AC::kMaxNamespacePropertyNames / 2 + 1});
     },
     "property names"},
    {"AtThePropertyNames", [] { return WithProperties({AC::kMaxNamespacePropertyNames}); }, nullptr,
     AC::kMaxNamespacePropertyNames},
    // Elements named like properties, but not where properties stand.
    {"PropertiesOutOfPlaceAreNames", [] { return WithProperties({AC::kMaxMessageNames}, u"other"); },
     "distinct element and attribute"},
    {"BeyondAnElementChain", [] { return WithCollidingElementNames(65); }, "element table"},
    {"AtAnElementChain", [] { return WithCollidingElementNames(64); }, nullptr},
    {"BeyondAPoolChain", [] { return WithCollidingAttributeNames(193); }, "name pool"},
    {"AtAPoolChain", [] { return WithCollidingAttributeNames(192); }, nullptr},
    {"NearlyEqualNamesUsedOften", [] { return WithNearlyEqualNames(2000); }, "characters per code unit"},
    {"NearlyEqualNamesUsedSeldom", [] { return WithNearlyEqualNames(50); }, nullptr},
};

class HostileLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(HostileLimits, RefusesBeyondAndDecodesAtTheLimit) {
  const LimitCase& c = GetParam();
  const UTF16String text = c.text();
  AC::ACMessage message;
  message.result = u"untouched";
  const AC::ACMessage before = message;
  std::string why;
  // why receives the reason for a refusal, which the row matches by substring.
  const bool decoded = AC::ACMessageDecoder::DecodeXMLString(text, message, &why);
  if (c.why) {
    EXPECT_FALSE(decoded);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // A refusal for a limit must also leave the message as it was.
    EXPECT_EQ(Differences::Between(before, message), "");
    return;
  }
  ASSERT_TRUE(decoded) << why;
  EXPECT_EQ(message.result, u"OK");
  // Rows with a zero count skip the property check.
  if (c.properties) {
    ASSERT_EQ(message.customMetadata.minimumMetadata.namespaces.size(), 1u);
    EXPECT_EQ(message.customMetadata.minimumMetadata.namespaces.front()->properties.size(), c.properties);
  }
}

// Names each instantiated test after its row instead of an index.
INSTANTIATE_TEST_SUITE_P(Requests, HostileLimits, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// Tags inside comments, CDATA sections and processing instructions are not
// elements, and their names are not counted.
TEST(HostileLimits, TagsThatAreNotElementsAreNotCounted) {
  UTF16String text = u"<browserMessage><result>OK</result>";
  for (int i = 0; i < AC::kMaxMessageNames; ++i) {
    // Each round places one tag name in a comment, one in a CDATA section and one in a processing
    // instruction, kMaxMessageNames rounds in all; as elements they would far exceed the name
    // limit.
    text += u"<!-- <c" + Number(i) + u"/> --><![CDATA[<d" + Number(i) + u"/>]]><?e" + Number(i) + u" <f/>?>";
  }
  const auto message = Decode(text + u"</browserMessage>");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->result, u"OK");
}

TEST(HostileInput, ANamespaceWithManyPropertiesKeepsTheFirstTextOfEachName) {
  constexpr int kProperties = 10000;
  UTF16String text = u"<browserMessage><customMetadata><minimumMetadata><namespace URI='u' prefix='p'>";
  // Properties are written in descending order, p9999 first, then ten thousand <same> elements
  // holding 0 to 9999.
  for (int i = kProperties - 1; i >= 0; --i) {
    text += u"<p" + Wide(std::to_string(i)) + u">v" + Wide(std::to_string(i)) + u"</p" + Wide(std::to_string(i)) + u">";
  }
  for (int i = 0; i < kProperties; ++i) text += u"<same>" + Wide(std::to_string(i)) + u"</same>";
  text += u"</namespace></minimumMetadata></customMetadata></browserMessage>";
  const auto message = Decode(text);
  ASSERT_TRUE(message.has_value());
  const auto& properties = message->customMetadata.minimumMetadata.namespaces.front()->properties;
  // One entry per distinct name: 10000 p-names plus same.
  EXPECT_EQ(properties.size(), static_cast<std::size_t>(kProperties + 1));
  // The first text of a repeated name wins; later ones do not overwrite it.
  EXPECT_EQ(properties.at(u"same"), u"0");
  EXPECT_EQ(properties.at(u"p1234"), u"v1234");
}

TEST(HostileInput, AHugeItemListDecodesWithoutHostCallsForUnforcedInfos) {
  constexpr int kItems = 20000;
  UTF16String text = u"<browserMessage><assetItemList>";
  // Each item has only an order attribute, descending from 20000 to 1.
  for (int i = 0; i < kItems; ++i) text += u"<assetItem order='" + Wide(std::to_string(kItems - i)) + u"'/>";
  text += u"</assetItemList></browserMessage>";
  const auto message = Decode(text);
  ASSERT_TRUE(message.has_value());
  // All 20000 items are kept, one list entry per element.
  EXPECT_EQ(message->assetItemList.size(), static_cast<std::size_t>(kItems));
}

}  // namespace
