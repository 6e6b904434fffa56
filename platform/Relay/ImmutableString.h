// Shared, immutable 8-bit text (station names and the like). Copies share storage.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "PlatformExport.h"

namespace Relay {

class PLATFORM_API ImmutableString {
 public:
  ImmutableString();
  explicit ImmutableString(std::string text);
  // Copies the text into new storage on each call, so two CreateStatic results compare equal
  // without sharing storage.
  static ImmutableString CreateStatic(const char* text) { return ImmutableString(std::string(text)); }

  const std::string& str() const { return *mText; }
  const char* c_str() const { return mText->c_str(); }
  bool empty() const { return mText->empty(); }

  // Comparisons go by the text, not by shared storage, so separately built strings with the same
  // bytes are equal and sort in std::string order.
  friend bool operator==(const ImmutableString& a, const ImmutableString& b) { return a.str() == b.str(); }
  friend bool operator!=(const ImmutableString& a, const ImmutableString& b) { return a.str() != b.str(); }
  friend bool operator<(const ImmutableString& a, const ImmutableString& b) { return a.str() < b.str(); }

 private:
  std::shared_ptr<const std::string> mText;
};

}  // namespace Relay
