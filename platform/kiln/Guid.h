// 128-bit identities of tasks, messages, assets and media infos.
//
// Text form: 36 characters, groups 8-4-4-4-12 of upper-case hexadecimal, no braces.
// The null GUID (all zero, the default) has the empty text, so writers that leave
// out empty texts leave out null GUIDs. Reading accepts either letter case, with or
// without one pair of braces; any other text gives the null GUID.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln::utility {

class PLATFORM_API Guid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  Guid() = default;
  explicit Guid(const Bytes& bytes) : mBytes(bytes) {}
  explicit Guid(std::u16string_view text);
  explicit Guid(std::string_view text);
  explicit Guid(const UTF16String& text) : Guid(std::u16string_view(text)) {}
  explicit Guid(const std::string& text) : Guid(std::string_view(text)) {}
  explicit Guid(const char16_t* text) : Guid(std::u16string_view(text)) {}
  explicit Guid(const char* text) : Guid(std::string_view(text)) {}

  // A fresh version-4 GUID: random, or from the seeded sequence while one is set.
  // Thread-safe.
  static Guid CreateUnique();

  // Host seam: with a seed, CreateUnique yields a repeatable sequence (so that two
  // runs of one scenario print the same trace); std::nullopt returns to random.
  static void SeedUniqueSequence(std::optional<std::uint64_t> seed);

  UTF16String AsString() const;
  std::string AsStdString() const;
  bool IsNull() const;
  const Bytes& GetBytes() const { return mBytes; }

  friend bool operator==(const Guid& a, const Guid& b) { return a.mBytes == b.mBytes; }
  friend bool operator!=(const Guid& a, const Guid& b) { return a.mBytes != b.mBytes; }
  friend bool operator<(const Guid& a, const Guid& b) { return a.mBytes < b.mBytes; }

 private:
  Bytes mBytes{};
};

}  // namespace kiln::utility
