// Registry keys. The stand-in is an in-memory store that the host fills; with
// nothing filled, every read is "not found". Key paths and value names compare
// without regard to ASCII letter case, as the system registry does.
#pragma once

#include "PlatformExport.h"
#include "Relay/RelayUnknown.h"
#include "kiln/KilnString.h"

namespace Relay {

namespace RegistryRootKeys {
enum Type { kClassesRoot = 0, kLocalMachine = 1, kCurrentUser = 2, kUsers = 3 };
}

namespace RegistryKeyAccess {
enum Type { kNone = 0, kRead = 1, kWrite = 2 };
}

inline constexpr Result kResult_NotFound = static_cast<Result>(0x80070002u);

class PLATFORM_API RegistryKey {
 public:
  RegistryKey() = default;
  // Negative when the key does not exist; the key is then not open.
  Result Open(RegistryRootKeys::Type root, const kiln::UTF16String& keyPath, RegistryKeyAccess::Type access);
  // Negative when the key is not open or has no string value of that name.
  Result GetStringValue(const kiln::UTF16String& valueName, kiln::UTF16String& value) const;
  void Close() { mOpen = false; }

  // Host seams.
  static void SetStringValueForTesting(RegistryRootKeys::Type root, const kiln::UTF16String& keyPath,
                                       const kiln::UTF16String& valueName, const kiln::UTF16String& value);
  static void ResetForTesting();

 private:
  bool mOpen = false;
  RegistryRootKeys::Type mRoot = RegistryRootKeys::kLocalMachine;
  kiln::UTF16String mPath;
};

}  // namespace Relay
