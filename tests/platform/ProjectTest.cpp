/*
 * Checks the project singleton's registry of media infos and the file helpers of QVLibrarySupport.
 * The registry stores an info under its GUID, and the first one registered for a GUID stays in the
 * registry. Lookups go by GUID, and a refresh goes by media path. An observer hears every
 * registration, and ResetForTesting clears the registry, notifier and observer between tests.
 * Sidecar path rules are checked on strings alone. The file tests work in a fresh temporary
 * directory, where they read sidecar XMP, rough cuts and file times.
 */
#include "Deck/Project.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Relay/StringUtils.h"
#include "kiln/Guid.h"

namespace {

using DK::AssetMediaInfo;
using DK::QVLibrarySupport;
using DK::QVProject;
using DK::XMPPacket;
using kiln::UTF16String;
using kiln::utility::Guid;

// Two fixed, distinct, non-null GUIDs used as registry keys.
const Guid kGuidA(u"11111111-2222-4333-8444-555555555555");
const Guid kGuidB(u"66666666-7777-4888-9999-AAAAAAAAAAAA");

// A master clip info whose only distinguishing inputs are its GUID and media path.
boost::shared_ptr<AssetMediaInfo> MasterClip(const Guid& guid, const UTF16String& path) {
  return AssetMediaInfo::CreateMasterClipMediaInfo(guid, path, u"alias", XMPPacket(), u"", u"", u"");
}

// XMPPacket is pointer-like: tests dereference it for the text and test it for emptiness.
XMPPacket Packet(const std::string& text) { return XMPPacket(new std::string(text)); }

// Building the path from a u8string makes the bytes read as UTF-8 whatever the locale is.
std::filesystem::path FromUtf8(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

UTF16String ToUTF16(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return Relay::MakeString(std::string(utf8.begin(), utf8.end()));
}

// --- The project's registry of media infos ---------------------------------

class Project : public testing::Test {
 protected:
  // The project is a process-wide singleton, so each test clears it to keep registrations from
  // reaching the next test.
  void TearDown() override { QVProject::GetInstance()->ResetForTesting(); }

  boost::shared_ptr<QVProject> project = QVProject::GetInstance();
};

TEST_F(Project, IsOneInstance) { EXPECT_EQ(QVProject::GetInstance().get(), project.get()); }

TEST_F(Project, RegisteringAKnownGuidReturnsTheFirstInstance) {
  const auto first = MasterClip(kGuidA, u"/media/first.mxf");
  const auto second = MasterClip(kGuidA, u"/media/second.mxf");
  EXPECT_EQ(project->RegisterAssetMediaInfo(first), first);
  // A second info with a known GUID is not stored; the caller gets the first instance back.
  EXPECT_EQ(project->RegisterAssetMediaInfo(second), first);
  // The first info keeps its own path; the duplicate does not overwrite it.
  EXPECT_EQ(first->GetMediaPath(), u"/media/first.mxf");
  EXPECT_EQ(project->RegisteredMediaInfoCount(), 1u);
  EXPECT_EQ(project->FindAssetMediaInfo(kGuidA), first);
}

TEST_F(Project, NullGuidIsNotStored) {
  const auto anonymous = MasterClip(Guid(), u"/media/anonymous.mxf");
  // An info with the null GUID is returned as-is but not kept, so it cannot be found later.
  EXPECT_EQ(project->RegisterAssetMediaInfo(anonymous), anonymous);
  EXPECT_EQ(project->RegisteredMediaInfoCount(), 0u);
  EXPECT_FALSE(project->FindAssetMediaInfo(Guid()));
  // A null pointer comes back null and adds nothing.
  EXPECT_FALSE(project->RegisterAssetMediaInfo(nullptr));
  EXPECT_EQ(project->RegisteredMediaInfoCount(), 0u);
}

TEST_F(Project, RegistersEveryMediaInfoOfAList) {
  const auto a = MasterClip(kGuidA, u"/media/a.mxf");
  const auto b = MasterClip(kGuidB, u"/media/b.mxf");
  // The null-GUID entry in the list is skipped, leaving two stored.
  project->RegisterAssetMediaInfoList({a, b, MasterClip(Guid(), u"/media/none.mxf")});
  EXPECT_EQ(project->RegisteredMediaInfoCount(), 2u);
  EXPECT_EQ(project->FindAssetMediaInfo(kGuidA), a);
  EXPECT_EQ(project->FindAssetMediaInfo(kGuidB), b);
}

TEST_F(Project, RefreshGivesTheKnownMediaInfoOfThatPathThePacket) {
  const auto a = MasterClip(kGuidA, u"/media/a.mxf");
  const auto b = MasterClip(kGuidB, u"/media/b.mxf");
  project->RegisterAssetMediaInfoList({a, b});
  const XMPPacket packet = Packet("<x:xmpmeta/>");
  // The refresh finds the stored info by its media path and gives it the packet.
  EXPECT_TRUE(project->RefreshAssetMediaInfo(u"/media/a.mxf", packet));
  EXPECT_EQ(a->GetXMPString(), packet);
  // Only the info with that path changes; b still has no packet.
  EXPECT_FALSE(b->GetXMPString());
  // An unknown path returns false and leaves every stored info as it was.
  EXPECT_FALSE(project->RefreshAssetMediaInfo(u"/media/unknown.mxf", Packet("other")));
  EXPECT_EQ(a->GetXMPString(), packet);
}

TEST_F(Project, ObserverSeesEachRegistration) {
  std::vector<Guid> seen;
  project->SetRegistrationObserver(
      [&](const boost::shared_ptr<AssetMediaInfo>& info) { seen.push_back(info->GetAssetMediaInfoGUID()); });
  project->RegisterAssetMediaInfo(MasterClip(kGuidA, u"/a"));
  project->RegisterAssetMediaInfo(MasterClip(kGuidA, u"/a again"));
  project->RegisterAssetMediaInfo(MasterClip(Guid(), u"/none"));
  // The observer runs on every call, including the duplicate GUID and the null GUID that are not
  // stored.
  EXPECT_EQ(seen, (std::vector<Guid>{kGuidA, kGuidA, Guid()}));
}

TEST_F(Project, ResetForTestingForgetsMediaInfosNotifierAndObserver) {
  const std::int64_t liveBefore = AssetMediaInfo::LiveCount();
  int observed = 0;
  project->SetRegistrationObserver([&](const boost::shared_ptr<AssetMediaInfo>&) { ++observed; });
  project->RegisterAssetMediaInfo(MasterClip(kGuidA, u"/a"));
  project->SetAssetLibraryNotifier(reinterpret_cast<DK::IAssetLibraryNotifier*>(0x10));
  // The registry holds the only reference to the temporary info, so the live count rises by one.
  EXPECT_EQ(AssetMediaInfo::LiveCount(), liveBefore + 1);

  project->ResetForTesting();
  EXPECT_EQ(project->RegisteredMediaInfoCount(), 0u);
  EXPECT_FALSE(project->FindAssetMediaInfo(kGuidA));
  EXPECT_EQ(project->GetAssetLibraryNotifier(), nullptr);
  // Back to the earlier count shows that reset dropped the registry's reference and destroyed the
  // info.
  EXPECT_EQ(AssetMediaInfo::LiveCount(), liveBefore);
  project->RegisterAssetMediaInfo(MasterClip(kGuidB, u"/b"));
  // Still 1: the registration after the reset did not reach the old observer.
  EXPECT_EQ(observed, 1);
}

TEST(QVUtilities, NeedEnableMediaCollectionIsASetting) {
  const bool before = DK::QVUtilities::NeedEnableMediaCollection();
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  EXPECT_FALSE(DK::QVUtilities::NeedEnableMediaCollection());
  DK::QVUtilities::SetNeedEnableMediaCollection(true);
  EXPECT_TRUE(DK::QVUtilities::NeedEnableMediaCollection());
  // Restores the global setting so later tests see its earlier value.
  DK::QVUtilities::SetNeedEnableMediaCollection(before);
}

// --- Sidecar paths ----------------------------------------------------------

struct SidecarCase {
  const char* name;
  UTF16String mediaPath;
  UTF16String sidecar;
};

class SidecarPath : public testing::TestWithParam<SidecarCase> {};

TEST_P(SidecarPath, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(QVLibrarySupport::SidecarPath(GetParam().mediaPath), GetParam().sidecar);
}

INSTANTIATE_TEST_SUITE_P(
    QVLibrarySupport, SidecarPath,
    testing::Values(SidecarCase{"WithExtension", u"/media/clip.mxf", u"/media/clip.xmp"},
                    SidecarCase{"WithoutExtension", u"/media/clip", u"/media/clip.xmp"},
                    SidecarCase{"UpperCaseExtension", u"/media/clip.MXF", u"/media/clip.xmp"},
                    SidecarCase{"TwoExtensions", u"/media/clip.tar.mxf", u"/media/clip.tar.xmp"},
                    SidecarCase{"AlreadyXmp", u"/media/clip.xmp", u"/media/clip.xmp"},
                    SidecarCase{"DotInDirectoryNoExtension", u"/media.v2/clip", u"/media.v2/clip.xmp"},
                    SidecarCase{"DotInDirectoryWithExtension", u"/media.v2/clip.mov", u"/media.v2/clip.xmp"},
                    SidecarCase{"Backslashes", u"C:\\Media\\clip.mxf", u"C:\\Media\\clip.xmp"},
                    SidecarCase{"BackslashesDotInDirectory", u"C:\\Media.v2\\clip", u"C:\\Media.v2\\clip.xmp"},
                    SidecarCase{"MixedSeparators", u"C:\\Media.v2/sub\\clip", u"C:\\Media.v2/sub\\clip.xmp"},
                    SidecarCase{"FileNameOnly", u"clip.mxf", u"clip.xmp"},
                    SidecarCase{"FileNameOnlyNoExtension", u"clip", u"clip.xmp"},
                    SidecarCase{"TrailingDot", u"/media/clip.", u"/media/clip.xmp"},
                    SidecarCase{"HiddenFileInDirectory", u"/media/.clip", u"/media/.clip.xmp"},
                    SidecarCase{"HiddenFileNameOnly", u".clip", u".clip.xmp"},
                    SidecarCase{"NonAscii", u"/m\u00E9dia.d/\u7D20\u6750.mxf", u"/m\u00E9dia.d/\u7D20\u6750.xmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Files beside the media ---------------------------------------------------

class LibrarySupportFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and a fresh unique GUID keep concurrent runs and repeated tests from sharing
    // a directory.
    dir = std::filesystem::temp_directory_path() /
          ("platform_tests_" + std::to_string(::getpid()) + "_" + Guid::CreateUnique().AsStdString());
    // ASSERT stops the test if the directory already existed or could not be made.
    ASSERT_TRUE(std::filesystem::create_directory(dir));
  }
  void TearDown() override {
    // Clears the call observer, whose lambda may capture locals of a finished test.
    QVLibrarySupport::SetCallObserver({});
    QVProject::GetInstance()->ResetForTesting();
    std::error_code ignored;
    // Uses the error_code overload, so a failed cleanup does not throw out of TearDown.
    std::filesystem::remove_all(dir, ignored);
  }

  // Writes in binary mode so the bytes reach the file unchanged, including NULs and non-ASCII
  // bytes.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = dir / FromUtf8(name);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
  }
  // The UTF-16 form of a path below the directory.
  UTF16String Path(const std::string& name) const { return ToUTF16(dir / FromUtf8(name)); }

  std::filesystem::path dir;
};

TEST_F(LibrarySupportFiles, ReadXMPFromCacheReadsTheSidecarIntoThePacket) {
  // Bytes as they are: non-ASCII UTF-8 and a NUL survive.
  const std::string xmp = std::string("<x:xmpmeta>caf\xC3\xA9") + '\0' + "</x:xmpmeta>\n";
  Write("clip.xmp", xmp);
  Write("clip.mxf", "media");
  const XMPPacket packet = Packet("old");
  std::string error;
  // The sidecar is found from the media path by the sidecar rule, clip.mxf giving clip.xmp.
  EXPECT_TRUE(QVLibrarySupport::ReadXMPFromCache(Path("clip.mxf"), packet, error));
  // The packet's old text is replaced by the whole file, NUL included.
  EXPECT_EQ(*packet, xmp);
}

TEST_F(LibrarySupportFiles, ReadXMPFromCacheWorksInANonAsciiDirectory) {
  std::filesystem::create_directory(dir / FromUtf8("Sz\xC3\xA9ne.d"));
  Write("Sz\xC3\xA9ne.d/take.xmp", "<xmp/>");
  const XMPPacket packet = Packet("");
  std::string error;
  EXPECT_TRUE(QVLibrarySupport::ReadXMPFromCache(Path("Sz\xC3\xA9ne.d/take.mov"), packet, error));
  EXPECT_EQ(*packet, "<xmp/>");
}

TEST_F(LibrarySupportFiles, ReadXMPFromCacheLeavesThePacketWhenThereIsNoSidecar) {
  Write("clip.mxf", "media");
  const XMPPacket packet = Packet("old");
  std::string error;
  EXPECT_FALSE(QVLibrarySupport::ReadXMPFromCache(Path("clip.mxf"), packet, error));
  EXPECT_EQ(*packet, "old");
  // A failed read leaves a message in error.
  EXPECT_FALSE(error.empty());
  // An empty path also fails and leaves the packet alone.
  EXPECT_FALSE(QVLibrarySupport::ReadXMPFromCache(u"", packet, error));
  EXPECT_EQ(*packet, "old");
}

TEST_F(LibrarySupportFiles, ReadXMPFromCacheLeavesThePacketWhenTheSidecarIsADirectory) {
  // A directory named like the sidecar must not be read as one.
  std::filesystem::create_directory(dir / "clip.xmp");
  const XMPPacket packet = Packet("old");
  std::string error;
  EXPECT_FALSE(QVLibrarySupport::ReadXMPFromCache(Path("clip.mxf"), packet, error));
  EXPECT_EQ(*packet, "old");
}

TEST_F(LibrarySupportFiles, ReadXMPFromCacheWithoutAPacketDoesNotCrash) {
  Write("clip.xmp", "<xmp/>");
  std::string error;
  // Reading still reports success when there is no packet to fill.
  EXPECT_TRUE(QVLibrarySupport::ReadXMPFromCache(Path("clip.mxf"), XMPPacket(), error));
}

TEST_F(LibrarySupportFiles, CallObserverSeesTheFileHelpers) {
  std::vector<std::string> seen;
  QVLibrarySupport::SetCallObserver([&](const char* operation, const UTF16String& path) {
    seen.push_back(std::string(operation) + " " + Relay::MakeStdString(path));
  });
  std::string error;
  QVLibrarySupport::ReadXMPFromCache(u"/nowhere/a.mxf", Packet(""), error);
  QVLibrarySupport::GetFileCreateTime(u"/nowhere/b");
  QVLibrarySupport::GetFileModifyTime(u"/nowhere/c");
  // The observer gets each helper's name and path in call order, even for paths that do not exist.
  EXPECT_EQ(seen, (std::vector<std::string>{"ReadXMPFromCache /nowhere/a.mxf", "GetFileCreateTime /nowhere/b",
                                            "GetFileModifyTime /nowhere/c"}));
}

TEST_F(LibrarySupportFiles, LoadRoughCutGivesTheFileTextOrNothing) {
  const std::string text = "<RoughCut name=\"Sz\xC3\xA9ne \xE2\x82\xAC \xF0\x9F\x8E\xAC\"/>\n";
  Write("cut.arcut", text);
  // UTF-8 is decoded to UTF-16; the 4-byte sequence becomes the surrogate pair for U+1F3AC.
  EXPECT_EQ(DK::LoadRoughCut(Path("cut.arcut")), u"<RoughCut name=\"Sz\u00E9ne \u20AC \U0001F3AC\"/>\n");
  EXPECT_EQ(DK::LoadRoughCut(Path("missing.arcut")), u"");
  EXPECT_EQ(DK::LoadRoughCut(u""), u"");
  // A directory path gives empty text, as does a missing or empty file.
  EXPECT_EQ(DK::LoadRoughCut(ToUTF16(dir)), u"");
  Write("empty.arcut", "");
  EXPECT_EQ(DK::LoadRoughCut(Path("empty.arcut")), u"");
  // Bytes that are not UTF-8 show as replacement characters rather than vanish.
  Write("latin1.arcut", "Sz\xE9ne");
  EXPECT_EQ(DK::LoadRoughCut(Path("latin1.arcut")), u"Sz\uFFFDne");
}

TEST_F(LibrarySupportFiles, SyncRoughCutFileContentLoadsTheFileIntoTheKnownMediaInfo) {
  Write("cut.arcut", "<RoughCut/>");
  const auto info = AssetMediaInfo::CreateRoughCutMediaInfo(kGuidA, Path("cut.arcut"), u"stale", u"", u"", u"", u"");
  QVProject::GetInstance()->RegisterAssetMediaInfo(info);
  auto item = boost::shared_ptr<DK::AssetItem>(
      new DK::AssetItem(DK::kAssetMediaType_RoughCut, Path("cut.arcut"), kGuidB, Guid(), kGuidA, u"cut", u"",
                        kilnmedia::TickTime(), kilnmedia::TickTime(), Guid(), Guid(), u""));
  QVLibrarySupport::SyncRoughCutFileContent(item);
  // The file text replaces the info's "stale" content.
  EXPECT_EQ(info->GetFileContent(), u"<RoughCut/>");

  boost::shared_ptr<DK::AssetItem> none;
  // A null item is accepted without throwing.
  EXPECT_NO_THROW(QVLibrarySupport::SyncRoughCutFileContent(none));
}

TEST_F(LibrarySupportFiles, FileTimesOfAnExistingFileAreUtcText) {
  const std::filesystem::path file = Write("clip.mxf", "media");
  // UTC text down to whole seconds: date, T, time, then Z.
  const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
  const std::string created = Relay::MakeStdString(QVLibrarySupport::GetFileCreateTime(Path("clip.mxf")));
  const std::string modified = Relay::MakeStdString(QVLibrarySupport::GetFileModifyTime(Path("clip.mxf")));
  EXPECT_TRUE(std::regex_match(created, form)) << created;
  EXPECT_TRUE(std::regex_match(modified, form)) << modified;

  // A known modification time, 2021-03-04T05:06:07Z, reads back exactly.
  std::tm when{};
  // tm_year counts from 1900, and tm_mon counts from 0, so 2 is March.
  when.tm_year = 2021 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 7;
  // timegm reads the fields as UTC; the first entry sets the access time and the second the
  // modification time.
  const timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // An exact match shows the time is written in UTC rather than local time.
  EXPECT_EQ(QVLibrarySupport::GetFileModifyTime(Path("clip.mxf")), u"2021-03-04T05:06:07Z");
}

TEST_F(LibrarySupportFiles, FileTimesOfAMissingFileAreEmpty) {
  EXPECT_EQ(QVLibrarySupport::GetFileCreateTime(Path("missing.mxf")), u"");
  EXPECT_EQ(QVLibrarySupport::GetFileModifyTime(Path("missing.mxf")), u"");
  // An empty path gives empty text too, not an error.
  EXPECT_EQ(QVLibrarySupport::GetFileCreateTime(u""), u"");
  EXPECT_EQ(QVLibrarySupport::GetFileModifyTime(u""), u"");
}

}  // namespace
