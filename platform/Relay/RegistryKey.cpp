/*
 * Backs RegistryKey with a process-wide map from (root, folded key path) to value names and
 * strings under one mutex; Open only records whether the key exists, and each read looks it up
 * again.
 */
#include "Relay/RegistryKey.h"

#include <map>
#include <mutex>
#include <tuple>

namespace Relay {
namespace {

// Lowers ASCII A to Z only; other characters are kept, so "SOFTWARE\Foo" and "software\foo" name
// one key.
kiln::UTF16String Folded(const kiln::UTF16String& text) {
  kiln::UTF16String folded = text;
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

using Key = std::tuple<int, kiln::UTF16String>;

struct Store {
  std::mutex mutex;
  std::map<Key, std::map<kiln::UTF16String, kiln::UTF16String>> keys;
};

Store& TheStore() {
  static Store sStore;
  return sStore;
}

}  // namespace

// The access argument is unused; root and folded path are stored even for a missing key, and mOpen
// then fails later reads.
Result RegistryKey::Open(RegistryRootKeys::Type root, const kiln::UTF16String& keyPath, RegistryKeyAccess::Type) {
  std::lock_guard<std::mutex> lock(TheStore().mutex);
  mOpen = TheStore().keys.count(Key(root, Folded(keyPath))) != 0;
  mRoot = root;
  mPath = Folded(keyPath);
  return mOpen ? kResult_Success : kResult_NotFound;
}

Result RegistryKey::GetStringValue(const kiln::UTF16String& valueName, kiln::UTF16String& value) const {
  if (!mOpen) return kResult_NotFound;
  std::lock_guard<std::mutex> lock(TheStore().mutex);
  const auto key = TheStore().keys.find(Key(mRoot, mPath));
  if (key == TheStore().keys.end()) return kResult_NotFound;
  const auto found = key->second.find(Folded(valueName));
  if (found == key->second.end()) return kResult_NotFound;
  value = found->second;
  return kResult_Success;
}

void RegistryKey::SetStringValueForTesting(RegistryRootKeys::Type root, const kiln::UTF16String& keyPath,
                                           const kiln::UTF16String& valueName, const kiln::UTF16String& value) {
  std::lock_guard<std::mutex> lock(TheStore().mutex);
  // operator[] creates the key on first set, so a later Open succeeds; setting the same name again
  // replaces the value.
  TheStore().keys[Key(root, Folded(keyPath))][Folded(valueName)] = value;
}

void RegistryKey::ResetForTesting() {
  std::lock_guard<std::mutex> lock(TheStore().mutex);
  TheStore().keys.clear();
}

}  // namespace Relay
