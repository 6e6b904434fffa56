/*
 * Keeps one process-wide project that holds the asset library notifier, a registry of media infos
 * keyed by GUID and a registration observer, all behind one mutex in State. Alongside it sit file
 * helpers for the library: the sidecar path, reading a sidecar's XMP, file times and loading a
 * rough cut's text. Both parts copy their observer under the lock and call it after releasing the
 * lock, so an observer may call back in without deadlocking on the non-recursive mutex.
 * SyncRoughCutFileContent ties the two together, finding the media info through the singleton and
 * then filling it from disk.
 */
#include "Deck/Project.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Relay/StringUtils.h"
#include "kiln/UTFConversion.h"

namespace DK {

// Every field is read and written only while mutex is held; mediaInfos holds at most one info per
// GUID.
struct QVProject::State {
  std::mutex mutex;
  IAssetLibraryNotifier* notifier = nullptr;
  std::map<kiln::utility::Guid, boost::shared_ptr<AssetMediaInfo>> mediaInfos;
  std::function<void(const boost::shared_ptr<AssetMediaInfo>&)> observer;
};

QVProject::QVProject() : mState(new State) {}

boost::shared_ptr<QVProject> QVProject::GetInstance() {
  // A function-local static, so it is built once on the first call, and every caller shares that
  // same project.
  static const boost::shared_ptr<QVProject> sInstance(new QVProject);
  return sInstance;
}

void QVProject::SetAssetLibraryNotifier(IAssetLibraryNotifier* notifier) {
  std::lock_guard<std::mutex> lock(mState->mutex);
  mState->notifier = notifier;
}

IAssetLibraryNotifier* QVProject::GetAssetLibraryNotifier() const {
  std::lock_guard<std::mutex> lock(mState->mutex);
  return mState->notifier;
}

boost::shared_ptr<AssetMediaInfo> QVProject::RegisterAssetMediaInfo(
    const boost::shared_ptr<AssetMediaInfo>& mediaInfo) {
  std::function<void(const boost::shared_ptr<AssetMediaInfo>&)> observer;
  // An info that is not stored (null, or with a null GUID) is returned unchanged.
  boost::shared_ptr<AssetMediaInfo> known = mediaInfo;
  {
    std::lock_guard<std::mutex> lock(mState->mutex);
    observer = mState->observer;
    if (mediaInfo && !mediaInfo->GetAssetMediaInfoGUID().IsNull()) {
      // emplace leaves an existing entry alone, so for a duplicate GUID the first info registered
      // stays in the map and is what gets returned. For example, registering A and then B under
      // one GUID returns A both times.
      known = mState->mediaInfos.emplace(mediaInfo->GetAssetMediaInfoGUID(), mediaInfo).first->second;
    }
  }
  // The observer gets the argument, not the stored info, so for a duplicate it sees B even though
  // A is kept.
  if (observer && mediaInfo) observer(mediaInfo);
  return known;
}

void QVProject::RegisterAssetMediaInfoList(const AssetMediaInfoList& mediaInfos) {
  for (const auto& mediaInfo : mediaInfos) RegisterAssetMediaInfo(mediaInfo);
}

bool QVProject::RefreshAssetMediaInfo(const kiln::UTF16String& mediaPath, const XMPPacket& xmp) {
  std::lock_guard<std::mutex> lock(mState->mutex);
  bool found = false;
  // Every info whose path matches exactly, code unit by code unit, is updated, not just the first
  // one found.
  for (auto& [guid, info] : mState->mediaInfos) {
    if (info->GetMediaPath() == mediaPath) {
      info->SetXMPString(xmp);
      found = true;
    }
  }
  return found;
}

boost::shared_ptr<AssetMediaInfo> QVProject::FindAssetMediaInfo(const kiln::utility::Guid& guid) const {
  std::lock_guard<std::mutex> lock(mState->mutex);
  auto found = mState->mediaInfos.find(guid);
  // An empty pointer means the GUID was never registered, or was dropped by ResetForTesting.
  return found == mState->mediaInfos.end() ? boost::shared_ptr<AssetMediaInfo>() : found->second;
}

std::size_t QVProject::RegisteredMediaInfoCount() const {
  std::lock_guard<std::mutex> lock(mState->mutex);
  return mState->mediaInfos.size();
}

AssetMediaInfoList QVProject::GetAssetMediaInfoList() const {
  std::lock_guard<std::mutex> lock(mState->mutex);
  AssetMediaInfoList list;
  for (const auto& [guid, info] : mState->mediaInfos) list.push_back(info);
  return list;
}

void QVProject::SetRegistrationObserver(std::function<void(const boost::shared_ptr<AssetMediaInfo>&)> observer) {
  std::lock_guard<std::mutex> lock(mState->mutex);
  mState->observer = std::move(observer);
}

void QVProject::ResetForTesting() {
  // Declared before the lock, so it is destroyed after the lock is released, and the dropped
  // infos' destructors run outside the mutex.
  std::map<kiln::utility::Guid, boost::shared_ptr<AssetMediaInfo>> dropped;
  std::lock_guard<std::mutex> lock(mState->mutex);
  dropped.swap(mState->mediaInfos);
  mState->notifier = nullptr;
  mState->observer = nullptr;
}

namespace {

// Starts as true until SetNeedEnableMediaCollection changes it.
std::atomic<bool> sNeedEnableMediaCollection{true};

std::mutex sSupportMutex;
std::function<void(const char*, const kiln::UTF16String&)> sSupportObserver;
// While set, FileTime returns this text for any path that stat finds, in place of the real times.
std::optional<kiln::UTF16String> sFixedFileTime;

void Observe(const char* operation, const kiln::UTF16String& path) {
  std::function<void(const char*, const kiln::UTF16String&)> observer;
  {
    std::lock_guard<std::mutex> lock(sSupportMutex);
    observer = sSupportObserver;
  }
  if (observer) observer(operation, path);
}

// Whole file as bytes; false when it cannot be opened or read. Only regular files
// are read: a directory opens like a file and then reads as empty, and opening a
// pipe can block for good.
bool ReadFile(const kiln::UTF16String& path, std::string& bytes) {
  if (path.empty()) return false;
  const std::string native = Relay::MakeStdString(path);
  std::error_code error;
  // The error_code overload does not throw; a missing path, or one that cannot be checked, reads
  // as false.
  if (!std::filesystem::is_regular_file(native, error)) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  std::string data;
  char chunk[1 << 14];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) data.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return false;
  bytes = std::move(data);
  return true;
}

kiln::UTF16String FormatTime(std::time_t seconds) {
  std::tm utc{};
  if (!gmtime_r(&seconds, &utc)) return {};
  char text[32];
  // For example, 0 seconds gives "1970-01-01T00:00:00Z", 20 characters, which fits in the buffer.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return kiln::utility::AsciiToUTF16(std::string_view(text, length));
}

// created: the birth time where the file system keeps one, else the modification time.
kiln::UTF16String FileTime(const kiln::UTF16String& path, bool created) {
  if (path.empty()) return {};
  const std::string native = Relay::MakeStdString(path);
  {
    std::lock_guard<std::mutex> lock(sSupportMutex);
    struct stat info {};
    // The stat call is still made, so a missing file gives an empty time even while a fixed time
    // is set.
    if (sFixedFileTime) return stat(native.c_str(), &info) == 0 ? *sFixedFileTime : kiln::UTF16String();
  }
#if defined(STATX_BTIME)
  if (created) {
    struct statx info {};
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return {};
    // stx_mask lacks STATX_BTIME when the file system keeps no birth time; the modification time
    // is used then.
    if (info.stx_mask & STATX_BTIME) return FormatTime(static_cast<std::time_t>(info.stx_btime.tv_sec));
    return FormatTime(static_cast<std::time_t>(info.stx_mtime.tv_sec));
  }
#endif
  (void)created;
  // Without statx, both created and modified times come from st_mtime.
  struct stat info {};
  if (stat(native.c_str(), &info) != 0) return {};
  return FormatTime(info.st_mtime);
}

}  // namespace

bool QVUtilities::NeedEnableMediaCollection() { return sNeedEnableMediaCollection.load(); }

void QVUtilities::SetNeedEnableMediaCollection(bool value) { sNeedEnableMediaCollection.store(value); }

kiln::UTF16String QVLibrarySupport::SidecarPath(const kiln::UTF16String& mediaPath) {
  // For example, "/a/b.clip" gives "/a/b.xmp". "/a.d/clip" has its dot before the last slash, so
  // it gives "/a.d/clip.xmp", and ".clip" gives ".clip.xmp".
  const auto slash = mediaPath.find_last_of(u"/\\");
  const auto dot = mediaPath.find_last_of(u'.');
  // A dot that opens the file name (".clip") starts no extension, with or without a
  // directory in front.
  const std::size_t nameStart = slash == kiln::UTF16String::npos ? 0 : slash + 1;
  const bool hasExtension = dot != kiln::UTF16String::npos && dot > nameStart;
  return (hasExtension ? mediaPath.substr(0, dot) : mediaPath) + u".xmp";
}

bool QVLibrarySupport::ReadXMPFromCache(const kiln::UTF16String& mediaPath, XMPPacket xmp, std::string& error) {
  Observe("ReadXMPFromCache", mediaPath);
  std::string bytes;
  if (!ReadFile(SidecarPath(mediaPath), bytes)) {
    error = "no readable XMP sidecar for " + Relay::MakeStdString(mediaPath);
    return false;
  }
  // With no xmp to fill, the read still counts as success and the bytes are dropped.
  if (xmp) *xmp = std::move(bytes);
  return true;
}

kiln::UTF16String QVLibrarySupport::GetFileCreateTime(const kiln::UTF16String& path) {
  Observe("GetFileCreateTime", path);
  return FileTime(path, true);
}

kiln::UTF16String QVLibrarySupport::GetFileModifyTime(const kiln::UTF16String& path) {
  Observe("GetFileModifyTime", path);
  return FileTime(path, false);
}

void QVLibrarySupport::SyncRoughCutFileContent(boost::shared_ptr<AssetItem>& item) {
  if (!item) return;
  Observe("SyncRoughCutFileContent", item->GetMediaPath());
  boost::shared_ptr<AssetMediaInfo> info = QVProject::GetInstance()->FindAssetMediaInfo(item->GetAssetMediaInfoGUID());
  // An unregistered GUID changes nothing. If the file cannot be read, LoadRoughCut returns empty
  // text, and that empty text replaces the stored content.
  if (info) info->SetFileContent(LoadRoughCut(item->GetMediaPath()));
}

void QVLibrarySupport::SetFixedFileTime(std::optional<kiln::UTF16String> time) {
  std::lock_guard<std::mutex> lock(sSupportMutex);
  sFixedFileTime = std::move(time);
}

void QVLibrarySupport::SetCallObserver(std::function<void(const char*, const kiln::UTF16String&)> observer) {
  std::lock_guard<std::mutex> lock(sSupportMutex);
  sSupportObserver = std::move(observer);
}

kiln::UTF16String LoadRoughCut(const kiln::UTF16String& path) {
  std::string bytes;
  // An empty path, a file that is not a regular file or a failed read all give empty text, the
  // same as an empty file.
  if (!ReadFile(path, bytes)) return {};
  return Relay::MakeString(bytes);
}

}  // namespace DK
