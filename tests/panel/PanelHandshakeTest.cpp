// The start-up handshake (extension identifier, directories, the Java runtime
// search and its one-time warning, the document, escaped) and the exit handshake
// with and without a panel.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AC/AssetConnector.h"
#include "PanelTestSupport.h"
#include "Relay/PathUtils.h"
#include "kiln/XMLEscaping.h"

namespace {

using namespace paneltest;

const String kNorvikKey = u"Software\\Norvik\\NorvikJRE\\1.6.0.16";
const String kNorvikWowKey = u"Software\\Wow6432Node\\Norvik\\NorvikJRE\\1.6.0.16";
const String kJavaSoftKey = u"Software\\JavaSoft\\Java Runtime Environment";
const String kJavaSoftWowKey = u"Software\\Wow6432Node\\JavaSoft\\Java Runtime Environment";
const std::string kWarningText =
    "Couldn't find any installed Java Runtime Environment(JRE). Please install the latest JRE and relaunch Tessel.";
const std::string kWarningCaption = "Couldn't find JRE";

void SetMachineValue(const String& key, const String& name, const String& value) {
  Relay::RegistryKey::SetStringValueForTesting(Relay::RegistryRootKeys::kLocalMachine, key, name, value);
}

// The start-up document as the panel reads it.
struct InitInfo {
  bool parsed = false;
  std::string why;
  std::vector<std::string> children;
  std::string id;
  std::string preferences;
  std::string application;
  std::string java;
};

// Read as a browser's parser reads it: from UTF-8, with namespaces.
InitInfo ReadInitInfo(const std::string& payload) {
  NamespaceParsed document(payload);
  InitInfo info;
  info.parsed = document.Ok();
  info.why = document.Why();
  if (!info.parsed) return info;
  EXPECT_EQ(U8(String(document.Root()->getNodeName())), "hostNotification");
  info.children = ChildNames(document.Root());
  info.id = TextContent(Child(document.Root(), "Id"));
  info.preferences = Attribute(Child(document.Root(), "preferences"), "directory");
  info.application = Attribute(Child(document.Root(), "application"), "directory");
  info.java = Attribute(Child(document.Root(), "java"), "homePath");
  return info;
}

const std::vector<std::string> kInitChildren = {"Id", "preferences", "application", "java"};

class StartupTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    mDirectory = MakeTempDirectory("startup");
    kiln::filesupport::Dir::SetPrefDir(u"/home/me/.config/Tessel/Preferences");
    kiln::filesupport::Dir::SetAppDir(u"/opt/tessel/bin");
  }
  void TearDown() override {
    PanelTest::TearDown();
    std::filesystem::remove_all(mDirectory);
  }

  // A Java home under the test's directory whose bin directory ("\bin\" appended,
  // as the search appends it) exists on disk.
  String RuntimeOnDisk(const std::string& name) {
    const std::string home = (mDirectory / name).string();
    std::filesystem::create_directory(home);
    std::filesystem::create_directory(home + "\\bin\\");
    return U16(home);
  }

  // One requestInitInfo; the payload of the one answer.
  std::string AskInitInfo(const String& data) {
    const std::size_t before = mEvents.size();
    Send(kRequestInitInfo, data);
    EXPECT_EQ(mEvents.size(), before + 1);
    if (mEvents.size() != before + 1) return {};
    EXPECT_EQ(mEvents.back().name, kRequestInitInfoStatus);
    return mEvents.back().payload;
  }

  // The boxes expected from a search that fails now: the one warning, unless an
  // earlier failed search in this process has shown it.
  static std::size_t BoxesForAFailedSearch() { return RuntimeWarning::AlreadyShown() ? 0 : 1; }

  std::filesystem::path mDirectory;
};

// --- Extension identifier.

struct IdCase {
  std::string label;
  std::string data;
  std::string id;
};
void PrintTo(const IdCase& c, std::ostream* out) { *out << c.label; }

class ExtensionIdTest : public StartupTest, public testing::WithParamInterface<IdCase> {};

TEST_P(ExtensionIdTest, IsTheTextBetweenTheFirstTags) {
  SetMachineValue(kNorvikKey, u"JavaHome", RuntimeOnDisk("jre"));
  const InitInfo info = ReadInitInfo(AskInitInfo(U16(GetParam().data)));
  ASSERT_TRUE(info.parsed) << info.why;
  EXPECT_EQ(info.children, kInitChildren);
  EXPECT_EQ(info.id, GetParam().id);
  EXPECT_TRUE(VK::ShownMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExtensionIdTest,
    testing::Values(IdCase{"Alone", "<extensionID>com.example.panel</extensionID>", "com.example.panel"},
                    IdCase{"InARequest",
                           "<browserMessage><browserID ID=\"b\"/><extensionID>com.example.a</extensionID>"
                           "<x/></browserMessage>",
                           "com.example.a"},
                    IdCase{"FirstOfTwo", "<extensionID>one</extensionID><extensionID>two</extensionID>", "one"},
                    IdCase{"NonAscii", "<extensionID>com.\xC3\xA9xample</extensionID>", "com.\xC3\xA9xample"},
                    IdCase{"MarkupInsideIsText", "<extensionID>a<b/>c&amp;</extensionID>", "a<b/>c&amp;"},
                    IdCase{"Empty", "<extensionID></extensionID>", ""},
                    IdCase{"NoClosingTag", "<extensionID>com.example.panel", ""},
                    IdCase{"NoOpeningTag", "com.example.panel</extensionID>", ""},
                    IdCase{"ClosingTagFirst", "</extensionID>x<extensionID>y", ""},
                    IdCase{"ClosingTagFirstThenBoth", "</extensionID><extensionID>y</extensionID>", ""},
                    IdCase{"OtherLetterCase", "<ExtensionID>x</ExtensionID>", ""},
                    IdCase{"WithAttribute", "<extensionID a=\"1\">x</extensionID>", ""}, IdCase{"NoData", "", ""}),
    [](const testing::TestParamInfo<IdCase>& info) { return info.param.label; });

// --- Directories.

struct DirectoryCase {
  std::string label;
  String prefDir;
  String appDir;
  std::string preferences;
  std::string application;
};
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.label; }

class DirectoryTest : public StartupTest, public testing::WithParamInterface<DirectoryCase> {};

TEST_P(DirectoryTest, PreferencesAreTwoLevelsUpThenRadAndTheApplicationDirectoryAsItStands) {
  const DirectoryCase& c = GetParam();
  kiln::filesupport::Dir::SetPrefDir(c.prefDir);
  kiln::filesupport::Dir::SetAppDir(c.appDir);
  SetMachineValue(kNorvikKey, u"JavaHome", RuntimeOnDisk("jre"));

  EXPECT_EQ(U8(Connector().GetPanelPreferencesDirectory()), c.preferences);
  const InitInfo info = ReadInitInfo(AskInitInfo(u"<extensionID>x</extensionID>"));
  ASSERT_TRUE(info.parsed) << info.why;
  EXPECT_EQ(info.preferences, c.preferences);
  EXPECT_EQ(info.application, c.application);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, DirectoryTest,
    testing::Values(DirectoryCase{"Posix", u"/home/me/.config/Tessel/Preferences", u"/opt/tessel/bin",
                                  "/home/me/.config/RAD", "/opt/tessel/bin"},
                    DirectoryCase{"TrailingSeparators", u"/home/me/.config/Tessel/Preferences/", u"/opt/tessel/bin/",
                                  "/home/me/.config/RAD", "/opt/tessel/bin"},
                    DirectoryCase{"Windows", u"C:\\Users\\me\\AppData\\Roaming\\Tessel\\Preferences\\",
                                  u"C:\\Program Files\\Tessel\\", "C:\\Users\\me\\AppData\\Roaming\\RAD",
                                  "C:\\Program Files\\Tessel"},
                    DirectoryCase{"NearTheRoot", u"/Tessel/Preferences", u"/", "/RAD", "/"},
                    DirectoryCase{"NonAscii", u"/home/j\u00f6rg/.config/Tessel/Preferences", u"/opt/t\u00e9ssel",
                                  "/home/j\xC3\xB6rg/.config/RAD", "/opt/t\xC3\xA9ssel"}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return info.param.label; });

// --- The Java runtime search, with runtimes that exist on disk (no box).

struct RegistryCase {
  std::string label;
  // (key, value name, runtime directory name or literal value starting with '=')
  std::vector<std::tuple<String, String, std::string>> values;
  std::string expected;  // the runtime directory name whose "\bin\" is found
};
void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.label; }

class RegistryTest : public StartupTest, public testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryTest, TheFirstKeyThatNamesARuntimeWins) {
  const RegistryCase& c = GetParam();
  for (const auto& [key, name, value] : c.values) {
    SetMachineValue(key, name, value.front() == '=' ? U16(value.substr(1)) : RuntimeOnDisk(value));
  }
  const std::string expected = (mDirectory / c.expected).string() + "\\bin\\";
  EXPECT_EQ(U8(Connector().FindJavaBinDirectory()), expected);
  const InitInfo info = ReadInitInfo(AskInitInfo(u"<extensionID>x</extensionID>"));
  ASSERT_TRUE(info.parsed) << info.why;
  EXPECT_EQ(info.java, expected);
  EXPECT_TRUE(VK::ShownMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RegistryTest,
    testing::Values(
        RegistryCase{"NorvikOnly", {{kNorvikKey, u"JavaHome", "a"}}, "a"},
        RegistryCase{"NorvikWowOnly", {{kNorvikWowKey, u"JavaHome", "b"}}, "b"},
        RegistryCase{"NorvikBeforeWow", {{kNorvikKey, u"JavaHome", "a"}, {kNorvikWowKey, u"JavaHome", "b"}}, "a"},
        RegistryCase{"NorvikBeforeJavaSoft",
                     {{kNorvikKey, u"JavaHome", "a"},
                      {kJavaSoftKey, u"CurrentVersion", "=1.8"},
                      {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"}},
                     "a"},
        RegistryCase{"NorvikWowBeforeJavaSoft",
                     {{kNorvikWowKey, u"JavaHome", "b"},
                      {kJavaSoftKey, u"CurrentVersion", "=1.8"},
                      {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"}},
                     "b"},
        RegistryCase{"JavaSoftCurrentVersion",
                     {{kJavaSoftKey, u"CurrentVersion", "=1.8"}, {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"}},
                     "c"},
        RegistryCase{"JavaSoftBeforeItsWow",
                     {{kJavaSoftKey, u"CurrentVersion", "=1.8"},
                      {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"},
                      {kJavaSoftWowKey, u"CurrentVersion", "=11"},
                      {kJavaSoftWowKey + u"\\11", u"JavaHome", "d"}},
                     "c"},
        RegistryCase{"JavaSoftWowOnly",
                     {{kJavaSoftWowKey, u"CurrentVersion", "=11"}, {kJavaSoftWowKey + u"\\11", u"JavaHome", "d"}},
                     "d"},
        // The version names a subkey that is missing: on to the next key.
        RegistryCase{"JavaSoftVersionWithoutSubkey",
                     {{kJavaSoftKey, u"CurrentVersion", "=1.9"},
                      {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"},
                      {kJavaSoftWowKey, u"CurrentVersion", "=11"},
                      {kJavaSoftWowKey + u"\\11", u"JavaHome", "d"}},
                     "d"},
        // A Norvik key whose JavaHome is empty was read: its Wow twin is not
        // consulted, and the empty result moves the search to the runtime keys.
        RegistryCase{"EmptyNorvikValueSkipsItsWowTwin",
                     {{kNorvikKey, u"JavaHome", "="},
                      {kNorvikWowKey, u"JavaHome", "b"},
                      {kJavaSoftKey, u"CurrentVersion", "=1.8"},
                      {kJavaSoftKey + u"\\1.8", u"JavaHome", "c"}},
                     "c"},
        // A value of another name in the right key does not count.
        RegistryCase{
            "OtherValueNamesDoNotCount", {{kNorvikKey, u"Home", "a"}, {kNorvikWowKey, u"JavaHome", "b"}}, "b"}),
    [](const testing::TestParamInfo<RegistryCase>& info) { return info.param.label; });

// --- The one-time warning. The flag is the process's: each of these tests expects
// the box only if no failed search ran before it in this process, and notes its
// own failed search, so they pass in any order, alone or together.

TEST_F(StartupTest, WithoutARuntimeTheWarningIsShownOnceAndTheAnswerStillGoesOut) {
  const std::size_t expectedBoxes = BoxesForAFailedSearch();
  const InitInfo first = ReadInitInfo(AskInitInfo(u"<extensionID>x</extensionID>"));
  RuntimeWarning::NoteFailedSearch();
  ASSERT_TRUE(first.parsed) << first.why;
  EXPECT_EQ(first.java, "");
  const std::vector<VK::MessageBoxRecord> boxes = VK::ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), expectedBoxes);
  if (!boxes.empty()) {
    EXPECT_EQ(U8(boxes[0].text), kWarningText);
    EXPECT_EQ(U8(boxes[0].caption), kWarningCaption);
  }

  const InitInfo second = ReadInitInfo(AskInitInfo(u"<extensionID>x</extensionID>"));
  ASSERT_TRUE(second.parsed) << second.why;
  EXPECT_EQ(second.java, "");
  EXPECT_EQ(VK::ShownMessageBoxes().size(), expectedBoxes) << "the warning came a second time";
}

// A registry entry whose directory is not on disk is reported as it stands, with
// the warning (once).
TEST_F(StartupTest, ARuntimeThatIsNotOnDiskStillGoesOutWithTheWarning) {
  const std::string missing = (mDirectory / "gone").string();
  SetMachineValue(kNorvikKey, u"JavaHome", U16(missing));
  const std::size_t expectedBoxes = BoxesForAFailedSearch();
  const InitInfo info = ReadInitInfo(AskInitInfo(u""));
  RuntimeWarning::NoteFailedSearch();
  ASSERT_TRUE(info.parsed) << info.why;
  EXPECT_EQ(info.java, missing + "\\bin\\");
  EXPECT_EQ(VK::ShownMessageBoxes().size(), expectedBoxes);
}

// The keys are machine-wide: the same values under another root are not read.
TEST_F(StartupTest, ValuesUnderAnotherRootAreNotRead) {
  const String home = RuntimeOnDisk("user");
  Relay::RegistryKey::SetStringValueForTesting(Relay::RegistryRootKeys::kCurrentUser, kNorvikKey, u"JavaHome", home);
  const std::size_t expectedBoxes = BoxesForAFailedSearch();
  const InitInfo info = ReadInitInfo(AskInitInfo(u""));
  RuntimeWarning::NoteFailedSearch();
  ASSERT_TRUE(info.parsed) << info.why;
  EXPECT_EQ(info.java, "");
  EXPECT_EQ(VK::ShownMessageBoxes().size(), expectedBoxes);
}

// After a failed search a runtime that appears is found and reported, still
// without a box.
TEST_F(StartupTest, TheSearchRunsOnEveryRequest) {
  const InitInfo before = ReadInitInfo(AskInitInfo(u""));
  RuntimeWarning::NoteFailedSearch();
  VK::ResetMessageBoxesForTesting();
  EXPECT_EQ(before.java, "");
  const String home = RuntimeOnDisk("late");
  SetMachineValue(kNorvikKey, u"JavaHome", home);
  const InitInfo after = ReadInitInfo(AskInitInfo(u""));
  EXPECT_EQ(after.java, U8(home) + "\\bin\\");
  EXPECT_TRUE(VK::ShownMessageBoxes().empty());
}

// --- The document.

// Values without reserved characters give the document exactly as the panel knows
// it.
TEST_F(StartupTest, PlainValuesGiveTheDocumentExactly) {
  const String home = RuntimeOnDisk("jre");
  SetMachineValue(kNorvikKey, u"JavaHome", home);
  const std::string payload = AskInitInfo(u"<extensionID>com.example.panel</extensionID>");
  EXPECT_EQ(payload,
            "<hostNotification><Id>com.example.panel</Id><preferences directory=\"/home/me/.config/RAD\"/>"
            "<application directory=\"/opt/tessel/bin\"/><java homePath=\"" +
                U8(home) + "\\bin\\\"/></hostNotification>");
}

struct HostileCase {
  std::string label;
  std::string id;
  String prefDir;  // its grandparent plus "/RAD" is sent
  String appDir;
  std::string runtime;  // a directory name made under the test's directory
  std::string preferences;
};
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }

class HostileStartupTest : public StartupTest, public testing::WithParamInterface<HostileCase> {};

// A quote, an ampersand or a less-than sign in any value neither breaks the
// document nor adds to it: the panel reads back each value exactly.
TEST_P(HostileStartupTest, ValuesAreEscapedAndReadBackExactly) {
  const HostileCase& c = GetParam();
  kiln::filesupport::Dir::SetPrefDir(c.prefDir);
  kiln::filesupport::Dir::SetAppDir(c.appDir);
  const String home = RuntimeOnDisk(c.runtime);
  SetMachineValue(kNorvikKey, u"JavaHome", home);

  const std::string payload = AskInitInfo(U16("<extensionID>" + c.id + "</extensionID>"));
  const InitInfo info = ReadInitInfo(payload);
  ASSERT_TRUE(info.parsed) << info.why << "\n" << payload;
  EXPECT_EQ(info.children, kInitChildren) << payload;
  EXPECT_EQ(info.id, c.id);
  EXPECT_EQ(info.preferences, c.preferences);
  EXPECT_EQ(info.application, U8(kiln::filesupport::Dir(c.appDir).FullPath()));
  EXPECT_EQ(info.java, U8(home) + "\\bin\\");
  EXPECT_TRUE(VK::ShownMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileStartupTest,
    testing::Values(
        HostileCase{"Quote", "com.\"example\"", u"/home/\"me\"/x/Preferences", u"/opt/\"t\"", "j\"re",
                    "/home/\"me\"/RAD"},
        HostileCase{"Ampersand", "a&b&amp;", u"/home/a&b/x/Preferences", u"/opt/R&D", "j&re", "/home/a&b/RAD"},
        HostileCase{"LessThan", "a<b", u"/home/a<b/x/Preferences", u"/opt/<t>", "j<re>", "/home/a<b/RAD"},
        HostileCase{"ElementsAndAttributes", "x</Id><evil/><Id>y", u"/p\"/><evil a=\"/x/Preferences",
                    u"/a\"/><java homePath=\"/evil", "j\"><evil x=\"", "/p\"/><evil a=\"/RAD"},
        HostileCase{"Apostrophe", "it's", u"/home/o'neil/x/Preferences", u"/opt/'t'", "j're", "/home/o'neil/RAD"},
        HostileCase{"WhiteSpace", "a\tb\r\nc\rd\n", u"/home/a\tb\r\n/x/Preferences", u"/opt/t\rx\n", "j\tr\re\n",
                    "/home/a\tb\r\n/RAD"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.label; });

// A character that XML cannot carry arrives as U+FFFD; the document still parses
// and the other characters read back.
TEST_F(StartupTest, CharactersXMLCannotCarryArriveAsTheReplacementCharacter) {
  kiln::filesupport::Dir::SetPrefDir(String(u"/home/a") + u'\x01' + u"b/x/Preferences");
  kiln::filesupport::Dir::SetAppDir(String(u"/opt/t") + char16_t(0xD800) + u"\uFFFF");
  SetMachineValue(kNorvikKey, u"JavaHome", RuntimeOnDisk("jre"));
  const std::string payload = AskInitInfo(String(u"<extensionID>a") + u'\0' + u"\rb</extensionID>");
  const InitInfo info = ReadInitInfo(payload);
  ASSERT_TRUE(info.parsed) << info.why << "\n" << payload;
  EXPECT_EQ(info.children, kInitChildren);
  EXPECT_EQ(info.id, "a\xEF\xBF\xBD\rb");
  EXPECT_EQ(info.preferences,
            "/home/a\xEF\xBF\xBD"
            "b/RAD");
  EXPECT_EQ(info.application, "/opt/t\xEF\xBF\xBD\xEF\xBF\xBD");
}

// --- The exit handshake.

class ExitTest : public PanelTest {
 protected:
  std::vector<std::string> ExitStatuses() const {
    std::vector<std::string> statuses;
    for (const SHD::DispatcherCall& call : CallsOf("ExitApp")) statuses.push_back(Describe(call["status"]));
    return statuses;
  }
};

TEST_F(ExitTest, WithoutAPanelTheConnectorAnswersItselfOnDelivery) {
  PanexManager::SetHasBrowser(false);
  Notifier().NotifyAppExit(kTask, kMsg);
  EXPECT_TRUE(mEvents.empty());
  EXPECT_TRUE(mCalls.empty()) << "the answer came inside the notifier call";
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 1u);

  Deliver();
  EXPECT_EQ(ExitStatuses(), std::vector<std::string>{"0"});
  EXPECT_EQ(mCalls.size(), 1u);
  Deliver();
  EXPECT_EQ(mCalls.size(), 1u);
  EXPECT_TRUE(mEvents.empty());
}

TEST_F(ExitTest, WithAPanelOneAppExitEventAsksIt) {
  PanexManager::SetHasBrowser(true);
  PanexManager::SetBrowserID(kBrowser);
  Notifier().NotifyAppExit(kTask, kMsg);
  Deliver();

  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + "AppExit");
  ParsedDocument parsed(mEvents[0].payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  EXPECT_EQ(ChildNames(parsed.Root()), (std::vector<std::string>{"browserID", "msgID", "taskID"}));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "browserID"), "ID"), kBrowser);
  EXPECT_EQ(Attribute(Child(parsed.Root(), "taskID"), "ID"), U8(kTask.AsString()));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "msgID"), "ID"), U8(kMsg.AsString()));
  EXPECT_TRUE(mCalls.empty()) << "the exit was answered before the panel spoke";

  Send(kPanel + "ExitApp", Request("<allowExit>true</allowExit>"));
  EXPECT_EQ(ExitStatuses(), std::vector<std::string>{"0"});
  EXPECT_EQ(mEvents.size(), 1u);
}

struct ExitAnswer {
  std::string label;
  std::string body;
  std::vector<std::string> statuses;
};
void PrintTo(const ExitAnswer& c, std::ostream* out) { *out << c.label; }

class ExitAnswerTest : public ExitTest, public testing::WithParamInterface<ExitAnswer> {};

// A refusal, or an answer without a decision, is passed on as a failure so that the
// host is never left waiting; an answer that does not decode passes nothing.
TEST_P(ExitAnswerTest, TheDispatcherHearsTheDecision) {
  PanexManager::SetHasBrowser(true);
  Notifier().NotifyAppExit(kTask, kMsg);
  Send(kPanel + "ExitApp", U16(GetParam().body));
  EXPECT_EQ(ExitStatuses(), GetParam().statuses);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitAnswerTest,
    testing::Values(
        ExitAnswer{"Allowed", "<browserMessage><allowExit>true</allowExit></browserMessage>", {"0"}},
        ExitAnswer{"Refused", "<browserMessage><allowExit>false</allowExit></browserMessage>", {"-2147483648"}},
        ExitAnswer{"NoDecision", "<browserMessage/>", {"-2147483648"}},
        ExitAnswer{"NotAFlag", "<browserMessage><allowExit>yes</allowExit></browserMessage>", {"-2147483648"}},
        ExitAnswer{"OtherRoot", "<anything><allowExit>true</allowExit></anything>", {"0"}},
        ExitAnswer{"NotWellFormed", "<browserMessage><allowExit>true</allowExit>", {}}, ExitAnswer{"Empty", "", {}}),
    [](const testing::TestParamInfo<ExitAnswer>& info) { return info.param.label; });

// The host as it runs: AC::Initialize builds the panel connector when the media
// collection is off, against the working dispatcher, and the handshake without a
// panel ends in the working dispatcher's exit.
TEST_F(ExitTest, ThroughTheEntryPointsWithoutAPanel) {
  mConnector = {};
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  AC::Initialize();
  DK::IAssetLibraryNotifier* notifier = DK::QVProject::GetInstance()->GetAssetLibraryNotifier();
  ASSERT_NE(dynamic_cast<AC::GlintLibraryConnector*>(notifier), nullptr);
  notifier->NotifyAppExit(kTask, kMsg);
  EXPECT_TRUE(mCalls.empty());
  Deliver();
  ASSERT_EQ(mCalls.size(), 1u);
  EXPECT_EQ(mCalls[0].dispatcher, "working");
  EXPECT_EQ(Describe(mCalls[0]), "ExitApp(status=0)");
  EXPECT_TRUE(mEvents.empty());
  AC::Terminate();
}

}  // namespace
