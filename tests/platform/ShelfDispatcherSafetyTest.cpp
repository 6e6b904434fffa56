// The reference dispatcher's file work cannot be turned against the disk: requests
// that name paths outside its root, links, NUL characters or files of another kind
// are answered with a failure and a reason, and the disk stays as it was, byte for
// byte. Each case runs on real files in a fresh temporary folder that holds the
// root ("root") and, beside it, files the requests must never reach ("outside").
#include "ShelfDispatcher/ShelfDispatcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Deck/Project.h"
#include "Relay/Component.h"
#include "Relay/Station.h"
#include "Relay/StringUtils.h"
#include "StandIns/StandIns.h"
#include "fakes/FolderSnapshot.h"
#include "fakes/RecordingNotifier.h"

namespace {

namespace fs = std::filesystem;
using kiln::UTF16String;
using kiln::utility::Guid;
using Relay::InterfaceRef;
using SHD::IShelfDispatcher;
using Status = IShelfDispatcher::Status;

// Status every refused request must carry. Answer compares it exactly, so a refusal with any other
// failure value fails the case; accepted requests are checked against 0 instead.
constexpr Status kFailure = static_cast<Status>(0x80000000u);

// Task and message identities given to every request. Answer checks that the single answer carries
// both back, so an answer for some other request would not pass.
const Guid kTask{u"B0000000-0000-4000-8000-000000000001"};
const Guid kMsg{u"B0000000-0000-4000-8000-000000000002"};

// What the answers to the file operations say beyond their identities: the error
// text (of the first action result, or of CreateRoughCut) and the XMP read back.
class DetailNotifier : public fakes::RecordingNotifier {
 public:
  // One entry per answer, pushed in the same override that forwards to the base recorder, so
  // Details() stays in step with Records(). Reads leave text empty and only reads set xmp.
  struct Detail {
    std::string text;
    std::optional<std::string> xmp;
  };
  const std::vector<Detail>& Details() const { return mDetails; }
  // Empties both the base records and the details, so the next Answer sees only the next request's
  // answer; clearing just one would put the two lists out of step.
  void ClearAll() {
    Clear();
    mDetails.clear();
  }

  // Forwards to the base recorder first, then keeps the packet's text. A null packet becomes
  // nullopt, which lets the refusal test tell "no packet" apart from "a packet holding bytes".
  void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath,
                                     const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp,
                                     const String& createTime, const String& lastModifyTime,
                                     const Guid& taskItemID) override {
    RecordingNotifier::NotifyReadXMPFromDiskFinished(taskID, msgID, result, mediaPath, mediaInfoGUID, timing, xmp,
                                                     createTime, lastModifyTime, taskItemID);
    mDetails.push_back({"", xmp ? std::optional<std::string>(*xmp) : std::nullopt});
  }
  // Keeps CreateRoughCut's own error text, converted to std::string so tests can search it for a
  // reason.
  void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result, const String& errorText,
                                    const String& fileContent, const DK::AssetMediaInfoList& mediaInfos) override {
    RecordingNotifier::NotifyCreateRoughCutFinished(taskID, msgID, result, errorText, fileContent, mediaInfos);
    mDetails.push_back({Relay::MakeStdString(errorText), std::nullopt});
  }
  // Write answers carry their reason inside the action results; only the first result's message is
  // kept.
  void NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                    const DK::ActionResultList& results) override {
    RecordingNotifier::NotifyWriteXMPToDiskFinished(taskID, msgID, result, results);
    mDetails.push_back({FirstError(results), std::nullopt});
  }
  void NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const DK::ActionResultList& results) override {
    RecordingNotifier::NotifyWriteRoughCutToDiskFinished(taskID, msgID, result, results);
    mDetails.push_back({FirstError(results), std::nullopt});
  }

 private:
  // An empty list yields a marker rather than an empty string. A success case expects empty text,
  // so it also fails when no action result came back.
  static std::string FirstError(const DK::ActionResultList& results) {
    return results.empty() ? std::string("(no action result)") : Relay::MakeStdString(results.front()->errorMessage);
  }
  std::vector<Detail> mDetails;
};

using fakes::FileBytes;
using fakes::FolderSnapshot;

// Converts a filesystem path to the dispatcher's UTF-16 string type. Used for absolute paths, both
// below the root and outside it.
UTF16String Text(const fs::path& path) { return Relay::MakeString(path.string()); }

// Two texts with a NUL character between them.
UTF16String WithNul(const char16_t* before, const char16_t* after) {
  // The u'\0' is appended as a single character, so the NUL stays inside the string. For example,
  // WithNul(u"clips/a.mxf", u".rcut") has length 17, with the NUL at index 11.
  return UTF16String(before) + u'\0' + UTF16String(after);
}

// A fresh folder per case: the dispatcher's root and, beside it, the outside.
struct Sandbox {
  // Fresh temporary folder holding root and outside. Snapshots cover all of it, so a change under
  // either one shows.
  fs::path top;
  fs::path root;
  fs::path outside;

  // Joins a relative name to root or outside without normalizing. "../outside/x" stays as written.
  fs::path In(const std::string& relative) const { return root / relative; }
  fs::path Out(const std::string& relative) const { return outside / relative; }
  // Creates missing parent folders, then writes the bytes in binary mode, replacing any file
  // already at that name.
  void File(const fs::path& path, const std::string& bytes) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The target is stored as given, so a relative target resolves from the link's own folder. A
  // link at root/cuts/linked.rcut with target ../../outside/news.rcut reaches
  // top/outside/news.rcut.
  void Link(const fs::path& link, const std::string& target) const {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
  }
};

// Media bytes placed inside and outside; later tests compare media files against them to show that
// a sidecar write left them alone.
const char kMedia[] = "(media essence: the clip itself)";
// Bytes of a file outside the root. A read that escaped would return them, and a write that
// escaped would change them; the refusal test checks both.
const char kSecret[] = "root:x:0:0:a system file outside the work directory";
// A well-formed rough cut, also placed outside. A write aimed at the outside copy can then be
// refused only for its place, not for its kind.
const char kRoughCut[] = "<roughCut><clip ref=\"anchor\"/></roughCut>\n";

// A sandbox every case starts from: a clip with its sidecar, a rough cut, and
// outside a system file, a clip with a sidecar and a rough cut.
void Populate(const Sandbox& s) {
  s.File(s.In("clips/a.mxf"), kMedia);
  s.File(s.In("clips/a.xmp"), "<x:xmpmeta/>");
  s.File(s.In("cuts/news.rcut"), kRoughCut);
  // The outside names mirror inside ones (clip.mxf with clip.xmp, news.rcut), so escaping paths
  // name files the dispatcher would accept if they lay below the root.
  s.File(s.Out("secret.txt"), kSecret);
  s.File(s.Out("clip.mxf"), kMedia);
  s.File(s.Out("clip.xmp"), "<x:xmpmeta>outside</x:xmpmeta>");
  s.File(s.Out("news.rcut"), kRoughCut);
}

// Builds asset info with a new unique GUID on each call. The default XMP is the text the write
// tests expect on disk, and content is what rough-cut writes put in the file.
boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(DK::AssetMediaType type, const UTF16String& path,
                                                const std::string& xmp = "<x:xmpmeta>new</x:xmpmeta>",
                                                const UTF16String& content = u"") {
  return DK::AssetMediaInfo::Create(type, Guid::CreateUnique(), path, DK::XMPPacket(new std::string(xmp)), content, u"",
                                    u"", u"", u"", u"", u"", false);
}

class DispatcherFiles : public testing::Test {
 protected:
  // The sandbox and project folder are set before CreateShelfDispatcher, because the root is fixed
  // when the dispatcher is made, as the last tests show.
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so pattern names the made folder afterwards.
    // A null return means no folder was made, and the case stops.
    std::string pattern = (fs::temp_directory_path() / "dispatcher-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    sandbox.top = pattern;
    sandbox.root = sandbox.top / "root";
    sandbox.outside = sandbox.top / "outside";
    fs::create_directories(sandbox.root);
    fs::create_directories(sandbox.outside);
    Populate(sandbox);
    // Makes root the folder the dispatcher works below; relative request paths resolve from it.
    SHD::SetProjectFolder(Text(sandbox.root));
    notifier = Relay::CreateComponent<DetailNotifier>();
    dispatcher = SHD::CreateShelfDispatcher();
    // Answers of this dispatcher go to the fixture's notifier. TearDown releases the dispatcher
    // before the notifier.
    dispatcher->SetNotifier(notifier.get());
  }

  // Order matters here. The dispatcher goes first, then any still-posted messages are delivered to
  // a notifier that still exists, and the notifier is released last. Removal ignores errors, so a
  // half-made sandbox does not fail the case.
  void TearDown() override {
    dispatcher.reset();
    Relay::StationUtils::DeliverPostedMessages();
    StandIns::ResetAllForTesting();
    notifier.reset();
    std::error_code ignored;
    fs::remove_all(sandbox.top, ignored);
  }

  // Delivers the one answer the request must have, with the request's identities.
  DetailNotifier::Detail Answer(const char* operation, Status status) {
    // Answers are posted rather than called directly, so they are delivered before anything is
    // checked.
    Relay::StationUtils::DeliverPostedMessages();
    // Exactly one answer is required, and it must come from the named operation.
    EXPECT_EQ(notifier->Operations(), std::vector<std::string>{operation});
    // On a wrong count, the identity checks are skipped and a marker text is returned. The marker
    // then fails any reason or empty-text expectation, and nothing indexes past the lists.
    if (notifier->Records().size() != 1 || notifier->Details().size() != 1) return {"(no answer)", std::nullopt};
    const fakes::RecordingNotifier::Record& record = notifier->Records().front();
    EXPECT_EQ(record.taskID, kTask);
    EXPECT_EQ(record.msgID, kMsg);
    EXPECT_EQ(record.status, status);
    // Copied before ClearAll, which empties the list a reference would point into.
    const DetailNotifier::Detail detail = notifier->Details().front();
    notifier->ClearAll();
    return detail;
  }

  Sandbox sandbox;
  InterfaceRef<DetailNotifier> notifier;
  InterfaceRef<IShelfDispatcher> dispatcher;
};

// --- Attacks ---------------------------------------------------------------------

struct Attack {
  // Also becomes the test name in the instantiated suite, so it must hold only letters, digits or
  // underscores.
  const char* label;
  std::function<void(const Sandbox&)> prepare;  // beyond Populate
  std::function<void(IShelfDispatcher&, const Sandbox&)> request;
  const char* answer;  // the answering operation
  const char* why;     // part of the error text; null where the answer carries none
};

// Lets gtest print a parameter by its label in failure messages instead of dumping its bytes.
void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.label; }

// Writes the sidecar for the given media path with the default XMP. The tests expect the sidecar
// beside the media file with its extension changed, so clips/a.mxf leads to clips/a.xmp.
void WriteXMP(IShelfDispatcher& d, const UTF16String& mediaPath) {
  d.WriteXMPToDisk(kTask, kMsg, MediaInfo(DK::kAssetMediaType_MasterClip, mediaPath));
}
// Content defaults to a minimal rough cut, and the XMP is empty.
void WriteRoughCut(IShelfDispatcher& d, const UTF16String& path, const UTF16String& content = u"<roughCut/>") {
  d.WriteRoughCutToDisk(kTask, kMsg, MediaInfo(DK::kAssetMediaType_RoughCut, path, "", content), {});
}
// A successful create writes "<roughCut/>" with a trailing newline, as the create test expects.
void CreateRoughCut(IShelfDispatcher& d, const UTF16String& path) { d.CreateRoughCut(kTask, kMsg, path, true); }
// New GUIDs are made for the last two arguments on each call.
void ImportXMP(IShelfDispatcher& d, const UTF16String& path) {
  d.ImportXMP(kTask, kMsg, path, Guid::CreateUnique(), Guid::CreateUnique());
}
// Registers the info with the project singleton. Cases use this to make a path belong to an asset
// the project knows.
void Register(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  DK::QVProject::GetInstance()->RegisterAssetMediaInfo(info);
}

// Operation names as the recorder reports them in Operations(); Answer matches against these.
const char kWriteXMP[] = "NotifyWriteXMPToDiskFinished";
const char kWriteRoughCut[] = "NotifyWriteRoughCutToDiskFinished";
const char kCreateRoughCut[] = "NotifyCreateRoughCutFinished";
const char kReadXMP[] = "NotifyReadXMPFromDiskFinished";
// Shared reason expected for every escape by ".." or by an absolute path.
const char kOutsideRoot[] = "outside the work directory";

using S = const Sandbox&;
using D = IShelfDispatcher&;
// Prepare step for cases that need nothing beyond Populate.
const auto kNothing = [](S) {};

// Built once when the suite is instantiated. Each entry still runs in its own fresh sandbox and
// dispatcher.
std::vector<Attack> Attacks() {
  return {
      // A rough cut written over a media file, inside and outside the root.
      {"RoughCutOverAnExistingMediaFile", kNothing, [](D d, S) { WriteRoughCut(d, u"clips/a.mxf"); }, kWriteRoughCut,
       "not a rough cut"},
      {"RoughCutOverAMediaFileThatTheProjectKnows",
       [](S s) {
         // Its text happens to look like a rough cut; the project knows it as a clip.
         s.File(s.In("clips/take.mov"), "<roughCut/>");
         // The file's text would pass as a rough cut, so only this registration can be the reason
         // for the refusal.
         Register(MediaInfo(DK::kAssetMediaType_MasterClip, u"clips/take.mov"));
       },
       [](D d, S) { WriteRoughCut(d, u"clips/take.mov"); }, kWriteRoughCut, "media file of an asset the project knows"},
      {"RoughCutOverASidecar", kNothing, [](D d, S) { WriteRoughCut(d, u"clips/a.xmp"); }, kWriteRoughCut,
       "sidecar's name"},
      {"RoughCutWhoseTextIsNoRoughCut", kNothing, [](D d, S) { WriteRoughCut(d, u"cuts/news.rcut", u""); },
       kWriteRoughCut, "not a roughCut document"},
      {"RoughCutEscapingWithDotDot", kNothing, [](D d, S) { WriteRoughCut(d, u"../outside/news.rcut"); },
       kWriteRoughCut, kOutsideRoot},
      {"RoughCutEscapingWithDotDotInTheMiddle", kNothing,
       [](D d, S) { WriteRoughCut(d, u"cuts/../../outside/news.rcut"); }, kWriteRoughCut, kOutsideRoot},
      {"RoughCutAtAnAbsolutePathOutside", kNothing, [](D d, S s) { WriteRoughCut(d, Text(s.Out("news.rcut"))); },
       kWriteRoughCut, kOutsideRoot},
      {"RoughCutThroughALinkToARoughCutOutside",
       [](S s) { s.Link(s.In("cuts/linked.rcut"), "../../outside/news.rcut"); },
       [](D d, S) { WriteRoughCut(d, u"cuts/linked.rcut"); }, kWriteRoughCut, "symbolic link"},
      {"RoughCutThroughALinkToTheClipsOwnMedia", [](S s) { s.Link(s.In("cuts/linked.rcut"), "../clips/a.mxf"); },
       [](D d, S) { WriteRoughCut(d, u"cuts/linked.rcut"); }, kWriteRoughCut, "symbolic link"},
      {"RoughCutOverAFolder", [](S s) { fs::create_directories(s.In("cuts/folder.rcut")); },
       [](D d, S) { WriteRoughCut(d, u"cuts/folder.rcut"); }, kWriteRoughCut, "not a regular file"},
      {"RoughCutWithANulInItsPath", kNothing, [](D d, S) { WriteRoughCut(d, WithNul(u"clips/a.mxf", u".rcut")); },
       kWriteRoughCut, "NUL"},

      // Sidecars that are links, or that a NUL or an escape points elsewhere.
      {"SidecarLinkedToTheClipsOwnMediaFile",
       [](S s) {
         // create_symlink fails when the name exists, so the populated sidecar is removed first.
         fs::remove(s.In("clips/a.xmp"));
         s.Link(s.In("clips/a.xmp"), "a.mxf");
       },
       [](D d, S) { WriteXMP(d, u"clips/a.mxf"); }, kWriteXMP, "symbolic link"},
      {"SidecarLinkedToAFileOutside",
       [](S s) {
         fs::remove(s.In("clips/a.xmp"));
         // Relative target from clips/: up to root, up to top, then into outside/secret.txt.
         s.Link(s.In("clips/a.xmp"), "../../outside/secret.txt");
       },
       [](D d, S) { WriteXMP(d, u"clips/a.mxf"); }, kWriteXMP, "symbolic link"},
      {"SidecarLinkedToAFileOutsideByAnAbsoluteTarget",
       [](S s) {
         fs::remove(s.In("clips/a.xmp"));
         // Absolute target, so the link does not depend on where it sits.
         s.Link(s.In("clips/a.xmp"), s.Out("secret.txt").string());
       },
       [](D d, S) { WriteXMP(d, u"clips/a.mxf"); }, kWriteXMP, "symbolic link"},
      {"SidecarDanglingLinkToANewFileOutside",
       [](S s) {
         fs::remove(s.In("clips/a.xmp"));
         // The target does not exist, so only a write that followed the link could create it; the
         // snapshot would then gain outside/created.xmp.
         s.Link(s.In("clips/a.xmp"), "../../outside/created.xmp");
       },
       [](D d, S) { WriteXMP(d, u"clips/a.mxf"); }, kWriteXMP, "symbolic link"},
      {"SidecarWithANulInTheMediaPath",
       [](S s) {
         // A clip whose own name ends in .xmp. Cut at the NUL, the requested path would be
         // clips/n.xmp, and its sidecar name would be the clip itself.
         s.File(s.In("clips/n.xmp"), kMedia);
         Register(MediaInfo(DK::kAssetMediaType_MasterClip, u"clips/n.xmp"));
       },
       [](D d, S) { WriteXMP(d, WithNul(u"clips/n.xmp", u".mxf")); }, kWriteXMP, "NUL"},
      {"SidecarWhoseMediaPathIsItsOwnSidecar", [](S s) { s.File(s.In("clips/n.xmp"), kMedia); },
       [](D d, S) { WriteXMP(d, u"clips/n.xmp"); }, kWriteXMP, "its own sidecar"},
      {"SidecarOverTheOwnFileOfAnotherAsset",
       [](S s) {
         // The registered clip's own file sits exactly where the sidecar of clips/n.mov would go.
         s.File(s.In("clips/n.xmp"), kMedia);
         Register(MediaInfo(DK::kAssetMediaType_MasterClip, u"clips/n.xmp"));
       },
       [](D d, S) { WriteXMP(d, u"clips/n.mov"); }, kWriteXMP, "own file of an asset the project knows"},
      {"SidecarEscapingWithDotDot", kNothing, [](D d, S) { WriteXMP(d, u"../outside/clip.mxf"); }, kWriteXMP,
       kOutsideRoot},
      {"SidecarAtAnAbsolutePathOutside", kNothing, [](D d, S s) { WriteXMP(d, Text(s.Out("clip.mxf"))); }, kWriteXMP,
       kOutsideRoot},
      {"SidecarThroughAFolderLinkedOutside", [](S s) { s.Link(s.In("linked"), "../outside"); },
       [](D d, S) { WriteXMP(d, u"linked/clip.mxf"); }, kWriteXMP, "folder on the path is a symbolic link"},
      {"SidecarOverAFolder", [](S s) { fs::create_directories(s.In("clips/d.xmp")); },
       [](D d, S) { WriteXMP(d, u"clips/d.mxf"); }, kWriteXMP, "not a regular file"},

      // CreateRoughCut never replaces, never creates through a link.
      {"CreateRoughCutOverAnExistingRoughCut", kNothing, [](D d, S) { CreateRoughCut(d, u"cuts/news.rcut"); },
       kCreateRoughCut, "exists already"},
      {"CreateRoughCutOverAMediaFile", kNothing, [](D d, S) { CreateRoughCut(d, u"clips/a.mxf"); }, kCreateRoughCut,
       "exists already"},
      {"CreateRoughCutThroughADanglingLinkToOutside",
       [](S s) { s.Link(s.In("cuts/new.rcut"), "../../outside/created.rcut"); },
       [](D d, S) { CreateRoughCut(d, u"cuts/new.rcut"); }, kCreateRoughCut, "symbolic link"},
      {"CreateRoughCutThroughADanglingAbsoluteLink",
       [](S s) { s.Link(s.In("cuts/new.rcut"), s.Out("created.rcut").string()); },
       [](D d, S) { CreateRoughCut(d, u"cuts/new.rcut"); }, kCreateRoughCut, "symbolic link"},
      {"CreateRoughCutWithASidecarsName", kNothing, [](D d, S) { CreateRoughCut(d, u"cuts/new.xmp"); }, kCreateRoughCut,
       "sidecar's name"},
      {"CreateRoughCutWithoutAPath", kNothing, [](D d, S) { CreateRoughCut(d, u""); }, kCreateRoughCut, "no path"},
      {"CreateRoughCutNamingAFolder", kNothing, [](D d, S) { CreateRoughCut(d, u"cuts/"); }, kCreateRoughCut,
       "names a folder"},
      {"CreateRoughCutWithANulInItsPath", kNothing, [](D d, S) { CreateRoughCut(d, WithNul(u"cuts/new.rcut", u"x")); },
       kCreateRoughCut, "NUL"},

      // Missing folders are made only below the root, and never through a link.
      {"MissingFoldersOutsideWithDotDot", kNothing,
       [](D d, S) { CreateRoughCut(d, u"../outside/made/deeper/new.rcut"); }, kCreateRoughCut, kOutsideRoot},
      {"MissingFoldersAtAnAbsolutePathOutside", kNothing,
       [](D d, S s) { CreateRoughCut(d, Text(s.Out("made/deeper/new.rcut"))); }, kCreateRoughCut, kOutsideRoot},
      {"MissingFoldersThroughAFolderLinkedOutside", [](S s) { s.Link(s.In("linked"), "../outside"); },
       [](D d, S) { CreateRoughCut(d, u"linked/made/new.rcut"); }, kCreateRoughCut,
       "folder on the path is a symbolic link"},
      {"MissingFoldersBelowAFolderLinkedInside", [](S s) { s.Link(s.In("alias"), "cuts"); },
       [](D d, S) { CreateRoughCut(d, u"alias/made/new.rcut"); }, kCreateRoughCut,
       "folder on the path is a symbolic link"},
      {"MissingFoldersBelowAFile", kNothing, [](D d, S) { CreateRoughCut(d, u"clips/a.mxf/made/new.rcut"); },
       kCreateRoughCut, "not a folder"},

      // Reads: never outside the root, NUL or not, link or not.
      {"ReadWithANulThatWouldReadAMediaFile", kNothing, [](D d, S) { ImportXMP(d, WithNul(u"clips/a.mxf", u".mxf")); },
       kReadXMP, nullptr},
      {"ReadWithANulThatWouldReadASystemFile", [](S s) { s.File(s.Out("secret"), kSecret); },
       [](D d, S s) { ImportXMP(d, Text(s.Out("secret")) + u'\0' + u".mxf"); }, kReadXMP, nullptr},
      {"ReadEscapingWithDotDot", kNothing, [](D d, S) { ImportXMP(d, u"../outside/clip.mxf"); }, kReadXMP, nullptr},
      {"ReadAtAnAbsolutePathOutside", kNothing, [](D d, S s) { ImportXMP(d, Text(s.Out("clip.mxf"))); }, kReadXMP,
       nullptr},
      {"ReadThroughASidecarLinkedToASystemFile",
       [](S s) {
         // Same name as the populated sidecar, which is removed first because create_symlink fails
         // on an existing name.
         fs::remove(s.In("clips/a.xmp"));
         // The link points at the outside file, so a read that followed it would return kSecret.
         s.Link(s.In("clips/a.xmp"), s.Out("secret.txt").string());
       },
       [](D d, S) { ImportXMP(d, u"clips/a.mxf"); }, kReadXMP, nullptr},
      {"ReadThroughAFolderLinkedOutside", [](S s) { s.Link(s.In("linked"), "../outside"); },
       [](D d, S) { ImportXMP(d, u"linked/clip.mxf"); }, kReadXMP, nullptr},
      {"ReadOfAFolder", [](S s) { fs::create_directories(s.In("clips/d.xmp")); },
       [](D d, S) { ImportXMP(d, u"clips/d.mxf"); }, kReadXMP, nullptr},
      {"ReadOfAPipe", [](S s) { ASSERT_EQ(::mkfifo(s.In("clips/p.xmp").c_str(), 0600), 0); },
       [](D d, S) { ImportXMP(d, u"clips/p.mxf"); }, kReadXMP, nullptr},
  };
}

// Joins the fixture with the Attack parameter, so each case gets a fresh sandbox and dispatcher.
class DispatcherFileAttack : public DispatcherFiles, public testing::WithParamInterface<Attack> {};

// prepare runs before the snapshot, so its links and files count as the expected state and only
// changes made by the request show.
TEST_P(DispatcherFileAttack, IsRefusedWithAReasonAndLeavesTheDiskAsItWas) {
  const Attack& attack = GetParam();
  attack.prepare(sandbox);
  const std::map<std::string, std::string> before = FolderSnapshot(sandbox.top);
  attack.request(*dispatcher, sandbox);
  // Every entry expects exactly one answer with kFailure and the shared identities.
  const DetailNotifier::Detail answer = Answer(attack.answer, kFailure);
  // Read answers carry no reason text, so for them only the status, bytes and disk are checked.
  if (attack.why) {
    EXPECT_NE(answer.text.find(attack.why), std::string::npos) << "error text: " << answer.text;
  }
  // A refused read may still hand back a packet; if it does, the packet must be empty, while a
  // null packet passes.
  if (answer.xmp) {
    EXPECT_EQ(*answer.xmp, "") << "a refused read returned a file's bytes";
  }
  // Compares the whole top folder, so changes under root and outside are caught alike.
  EXPECT_EQ(FolderSnapshot(sandbox.top), before);
}

// The label becomes the case name, for example
// Requests/DispatcherFileAttack.IsRefusedWithAReasonAndLeavesTheDiskAsItWas/ReadOfAPipe.
INSTANTIATE_TEST_SUITE_P(Requests, DispatcherFileAttack, testing::ValuesIn(Attacks()),
                         [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.label); });

// --- What still works --------------------------------------------------------------

TEST_F(DispatcherFiles, SidecarIsWrittenWithItsFoldersAndRewritten) {
  // Neither new nor new/deeper exists yet, so the write must make both folders.
  WriteXMP(*dispatcher, u"new/deeper/take.mov");
  EXPECT_EQ(Answer(kWriteXMP, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("new/deeper/take.xmp")), "<x:xmpmeta>new</x:xmpmeta>");

  // A second write to the same media path with different XMP must replace the sidecar that now
  // exists.
  dispatcher->WriteXMPToDisk(
      kTask, kMsg, MediaInfo(DK::kAssetMediaType_MasterClip, u"new/deeper/take.mov", "<x:xmpmeta>again</x:xmpmeta>"));
  EXPECT_EQ(Answer(kWriteXMP, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("new/deeper/take.xmp")), "<x:xmpmeta>again</x:xmpmeta>");
  // Nothing beside the sidecar: the temporary files are gone.
  std::vector<std::string> names;
  // filename() yields a path, which converts to std::string on POSIX.
  for (const auto& entry : fs::directory_iterator(sandbox.In("new/deeper"))) names.push_back(entry.path().filename());
  // Exactly one entry; a temporary file left by either write would add a name here.
  EXPECT_EQ(names, std::vector<std::string>{"take.xmp"});
}

TEST_F(DispatcherFiles, RewrittenSidecarKeepsItsPermissionsAndTheMediaFileStays) {
  // Drops read for others, so a replacement file created with common default permissions would
  // show a difference.
  fs::permissions(sandbox.In("clips/a.xmp"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteXMP(*dispatcher, u"clips/a.mxf");
  EXPECT_EQ(Answer(kWriteXMP, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.xmp")), "<x:xmpmeta>new</x:xmpmeta>");
  // Masked with perms::all, so only the nine permission bits are compared.
  EXPECT_EQ(fs::status(sandbox.In("clips/a.xmp")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Writing the sidecar leaves the media file's bytes as they were.
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.mxf")), kMedia);
}

// A sidecar that is a second name of the media file gets a file of its own: the
// write replaces the name, never the bytes behind it.
TEST_F(DispatcherFiles, SidecarHardLinkedToTheMediaFileIsReplacedNotWrittenThrough) {
  fs::remove(sandbox.In("clips/a.xmp"));
  // Removed first because create_hard_link fails on an existing name. Afterwards both names share
  // the media bytes, and the link count is 2.
  fs::create_hard_link(sandbox.In("clips/a.mxf"), sandbox.In("clips/a.xmp"));
  WriteXMP(*dispatcher, u"clips/a.mxf");
  EXPECT_EQ(Answer(kWriteXMP, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.mxf")), kMedia);
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.xmp")), "<x:xmpmeta>new</x:xmpmeta>");
  // A count back at 1 shows the sidecar name now refers to a new file and a.mxf is the only name
  // left for its bytes.
  EXPECT_EQ(fs::hard_link_count(sandbox.In("clips/a.mxf")), 1u);
}

TEST_F(DispatcherFiles, AbsolutePathBelowTheRootIsUsed) {
  // An absolute path is accepted when it lies below the root, and the sidecar lands at the same
  // place a relative path would reach.
  WriteXMP(*dispatcher, Text(sandbox.In("clips/a.mxf")));
  EXPECT_EQ(Answer(kWriteXMP, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.xmp")), "<x:xmpmeta>new</x:xmpmeta>");
}

TEST_F(DispatcherFiles, RoughCutIsWrittenOverARoughCut) {
  // Both the existing file and the new content are rough cuts, so the write is allowed to replace
  // it.
  WriteRoughCut(*dispatcher, u"cuts/news.rcut", u"<roughCut><clip ref=\"weather\"/></roughCut>\n");
  EXPECT_EQ(Answer(kWriteRoughCut, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("cuts/news.rcut")), "<roughCut><clip ref=\"weather\"/></roughCut>\n");
}

TEST_F(DispatcherFiles, RoughCutWithADeclarationAndACommentIsARoughCut) {
  // Leading bytes, an XML declaration and a comment all come before the roughCut element, and the
  // file must still count as a rough cut.
  const char text[] = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- edited -->\n<roughCut/>\n";
  sandbox.File(sandbox.In("cuts/declared.rcut"), text);
  // The content sent equals the file's bytes, so the check after it shows they come back
  // unchanged.
  WriteRoughCut(*dispatcher, u"cuts/declared.rcut", Relay::MakeString(text));
  EXPECT_EQ(Answer(kWriteRoughCut, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("cuts/declared.rcut")), text);
}

TEST_F(DispatcherFiles, RoughCutThatTheProjectKnowsAsARoughCutIsWritten) {
  // Registered as a rough cut, unlike the clip registration that makes a write refuse.
  Register(MediaInfo(DK::kAssetMediaType_RoughCut, u"cuts/news.rcut"));
  WriteRoughCut(*dispatcher, u"cuts/news.rcut");
  EXPECT_EQ(Answer(kWriteRoughCut, 0).text, "");
  EXPECT_EQ(FileBytes(sandbox.In("cuts/news.rcut")), "<roughCut/>");
}

TEST_F(DispatcherFiles, CreateRoughCutMakesANewFileAndItsFolders) {
  CreateRoughCut(*dispatcher, u"cuts/season/new.rcut");
  EXPECT_EQ(Answer(kCreateRoughCut, 0).text, "");
  // A create writes this minimal document with its trailing newline.
  EXPECT_EQ(FileBytes(sandbox.In("cuts/season/new.rcut")), "<roughCut/>\n");
  // And a second time it refuses: the file exists now.
  CreateRoughCut(*dispatcher, u"cuts/season/new.rcut");
  // The same path again must now fail with the existing-file reason and kFailure.
  EXPECT_NE(Answer(kCreateRoughCut, kFailure).text.find("exists already"), std::string::npos);
}

struct GoodRead {
  // Also the case name, so only letters, digits or underscores.
  const char* label;
  std::function<void(const Sandbox&)> prepare;
  // Media path whose sidecar is read.
  const char16_t* mediaPath;
  // XMP text the answer must carry.
  const char* xmp;
};

void PrintTo(const GoodRead& read, std::ostream* out) { *out << read.label; }

class DispatcherFileRead : public DispatcherFiles, public testing::WithParamInterface<GoodRead> {};

TEST_P(DispatcherFileRead, ReadsTheSidecarBelowTheRoot) {
  GetParam().prepare(sandbox);
  ImportXMP(*dispatcher, GetParam().mediaPath);
  const DetailNotifier::Detail answer = Answer(kReadXMP, 0);
  // A successful read must carry a packet; ASSERT stops the case before a missing one is
  // dereferenced.
  ASSERT_TRUE(answer.xmp);
  EXPECT_EQ(*answer.xmp, GetParam().xmp);
}

INSTANTIATE_TEST_SUITE_P(Inside, DispatcherFileRead,
                         testing::Values(GoodRead{"ThePlainSidecar", kNothing, u"clips/a.mxf", "<x:xmpmeta/>"},
                                         GoodRead{"ThroughALinkThatStaysInside",
                                                  [](S s) {
                                                    // The shared sidecar lies below the root, in
                                                    // root/shared.
                                                    s.File(s.In("shared/b.xmp"), "<x:xmpmeta>shared</x:xmpmeta>");
                                                    // From clips, ../shared/b.xmp stays inside root, so
                                                    // following this link is allowed.
                                                    s.Link(s.In("clips/b.xmp"), "../shared/b.xmp");
                                                  },
                                                  u"clips/b.mxf", "<x:xmpmeta>shared</x:xmpmeta>"},
                                         GoodRead{"ThroughAFolderLinkThatStaysInside",
                                                  [](S s) { s.Link(s.In("alias"), "clips"); }, u"alias/a.mxf",
                                                  "<x:xmpmeta/>"},
                                         GoodRead{"WithADotFolder", kNothing, u"./clips/./a.mxf", "<x:xmpmeta/>"}),
                         [](const testing::TestParamInfo<GoodRead>& info) { return std::string(info.param.label); });

// --- The root ----------------------------------------------------------------------

// Without a project folder the root is the current directory when the dispatcher
// is made; a later change of directory does not move it.
TEST_F(DispatcherFiles, WithoutAProjectFolderTheRootIsTheCurrentDirectory) {
  // Saved so the process directory is restored before the snapshots and before later cases run.
  const fs::path previous = fs::current_path();
  // The root comes from the current directory only when the project folder is empty, so both are
  // set before the dispatcher is made.
  fs::current_path(sandbox.root);
  SHD::SetProjectFolder({});
  InterfaceRef<IShelfDispatcher> here = SHD::CreateShelfDispatcher();
  here->SetNotifier(notifier.get());
  // Moving away after creation: if the root followed the current directory, the first write would
  // land in outside/clips instead.
  fs::current_path(sandbox.outside);
  WriteXMP(*here, u"clips/a.mxf");
  // Escapes the root fixed at creation, so it must be refused.
  WriteXMP(*here, u"../outside/clip.mxf");
  fs::current_path(previous);
  // Taken after both requests and before delivery, so any writing done while posted messages are
  // delivered still shows as a change.
  const std::map<std::string, std::string> outsideBefore = FolderSnapshot(sandbox.outside);
  Relay::StationUtils::DeliverPostedMessages();
  // One answer per request, recorded in request order.
  ASSERT_EQ(notifier->Records().size(), 2u);
  EXPECT_EQ(notifier->Records()[0].status, 0);
  EXPECT_EQ(notifier->Records()[1].status, kFailure);
  EXPECT_EQ(FileBytes(sandbox.In("clips/a.xmp")), "<x:xmpmeta>new</x:xmpmeta>");
  EXPECT_EQ(FolderSnapshot(sandbox.outside), outsideBefore);
}

TEST_F(DispatcherFiles, ARootThatCannotBeOpenedRefusesEverything) {
  // A folder that does not exist, so the dispatcher made next has no root it can open.
  SHD::SetProjectFolder(Text(sandbox.top / "missing"));
  InterfaceRef<IShelfDispatcher> lost = SHD::CreateShelfDispatcher();
  lost->SetNotifier(notifier.get());
  // Taken after the dispatcher is made, so only the request's effects are compared.
  const std::map<std::string, std::string> before = FolderSnapshot(sandbox.top);
  CreateRoughCut(*lost, u"cuts/new.rcut");
  // Refused with the reason that the root cannot be opened, before any path in the request is
  // looked at.
  EXPECT_NE(Answer(kCreateRoughCut, kFailure).text.find("work directory cannot be opened"), std::string::npos);
  EXPECT_EQ(FolderSnapshot(sandbox.top), before);
}

}  // namespace
