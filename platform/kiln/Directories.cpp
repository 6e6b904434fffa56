/*
 * Keeps host-set overrides for the application and preference directories, with defaults
 * recomputed on each call when none is set. Also trims and climbs directory paths by their text
 * alone and strips the key from keyed user texts. One mutex guards both overrides.
 */
#include "kiln/Directories.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "kiln/UTFConversion.h"

namespace kiln::filesupport {
namespace {

std::mutex sMutex;
std::optional<UTF16String> sAppDir;
std::optional<UTF16String> sPrefDir;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

UTF16String DefaultAppDir() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the link the working directory is used; if that fails too, the error overload yields
  // an empty path.
  if (error) return utility::UTF8to16(std::filesystem::current_path(error).string());
  return utility::UTF8to16(program.parent_path().string());
}

UTF16String DefaultPrefDir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return u"Preferences";
  return utility::UTF8to16(std::string(home) + "/.config/Tessel/Preferences");
}

}  // namespace

Dir Dir::AppDir() {
  std::lock_guard<std::mutex> lock(sMutex);
  return Dir(sAppDir ? *sAppDir : DefaultAppDir());
}

Dir Dir::PrefDir() {
  std::lock_guard<std::mutex> lock(sMutex);
  return Dir(sPrefDir ? *sPrefDir : DefaultPrefDir());
}

void Dir::SetAppDir(const UTF16String& path) {
  std::lock_guard<std::mutex> lock(sMutex);
  sAppDir = path;
}

void Dir::SetPrefDir(const UTF16String& path) {
  std::lock_guard<std::mutex> lock(sMutex);
  sPrefDir = path;
}

void Dir::ResetForTesting() {
  std::lock_guard<std::mutex> lock(sMutex);
  sAppDir.reset();
  sPrefDir.reset();
}

Dir Dir::Parent() const {
  const UTF16String path = FullPath();
  const auto last = path.find_last_of(u"/\\");
  // A bare name such as "docs" has "." as its parent, while an empty path stays empty.
  if (last == UTF16String::npos) return Dir(path.empty() ? path : UTF16String(u"."));
  if (last == 0) return Dir(path.substr(0, 1));  // "/name" -> "/"
  // "/usr/lib/" trims to "/usr/lib", whose last separator is at 4, giving "/usr".
  return Dir(path.substr(0, last));
}

UTF16String Dir::FullPath() const {
  UTF16String path = mPath;
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace kiln::filesupport

namespace kiln::config {

const Localizer& Localizer::Get() {
  static const Localizer sLocalizer;
  return sLocalizer;
}

UTF16String Localizer::Localize(const UTF16String& keyedText) const {
  const auto equals = keyedText.find(u'=');
  // Splits at the first "=", so "a=b=c" gives "b=c".
  return equals == UTF16String::npos ? keyedText : keyedText.substr(equals + 1);
}

}  // namespace kiln::config
