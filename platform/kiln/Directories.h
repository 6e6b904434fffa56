// Directories of the application, and the localiser of user-visible texts.
#pragma once

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln::filesupport {

// A directory by its path. AppDir and PrefDir are settings of the host: by default
// the directory of the running program, and "$HOME/.config/Tessel/Preferences"
// (the working directory's "Preferences" without HOME).
class PLATFORM_API Dir {
 public:
  explicit Dir(UTF16String path) : mPath(std::move(path)) {}

  static Dir AppDir();
  static Dir PrefDir();
  static void SetAppDir(const UTF16String& path);
  static void SetPrefDir(const UTF16String& path);
  // Back to the defaults.
  static void ResetForTesting();

  // The directory above this one; the root (or an empty path) is its own parent.
  Dir Parent() const;
  // The path, without a trailing separator unless it is the root.
  UTF16String FullPath() const;

 private:
  UTF16String mPath;
};

}  // namespace kiln::filesupport

namespace kiln::config {

// Texts for the user are written "$$$/key=English text"; the stand-in has only the
// English texts, so a text becomes the part after the first "=" (the whole text
// when there is none).
class PLATFORM_API Localizer {
 public:
  static const Localizer& Get();
  UTF16String Localize(const UTF16String& keyedText) const;
};

}  // namespace kiln::config
