// The host's log: lines a plug-in leaves for whoever looks after the host, for
// what it could not do and could tell nobody else (a notification that could not be
// written, say). The stand-in keeps the entries in memory where the host can see
// them; a real host writes them to its log file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PlatformExport.h"

namespace Relay::Log {

enum class Level { kInfo, kWarning, kError };

struct Entry {
  Level level = Level::kInfo;
  std::string source;  // who wrote it, e.g. the class name
  std::string text;    // UTF-8
};

// Writes one entry. Never throws: an entry that cannot be kept is lost, and the
// caller goes on as if it had been written. Any thread.
PLATFORM_API void Write(Level level, const std::string& source, const std::string& text) noexcept;

// "info", "warning" or "error".
PLATFORM_API const char* LevelName(Level level);

// Host seams. The observer sees every entry as it is written (the reference host
// traces it); the entries are kept, the newest last, up to the last 1000.
PLATFORM_API void SetObserver(std::function<void(const Entry&)> observer);
PLATFORM_API std::vector<Entry> EntriesForTesting();
// Drops the entries and the observer.
PLATFORM_API void ResetForTesting();

}  // namespace Relay::Log
