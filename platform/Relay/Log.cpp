/*
 * Keeps the newest log entries in a bounded in-memory queue under one mutex and hands each new
 * entry to the observer, if one is set.
 */
#include "Relay/Log.h"

#include <deque>
#include <mutex>

namespace Relay::Log {
namespace {

constexpr std::size_t kKeptEntries = 1000;

std::mutex sMutex;
std::deque<Entry> sEntries;
std::function<void(const Entry&)> sObserver;

}  // namespace

void Write(Level level, const std::string& source, const std::string& text) noexcept {
  try {
    Entry entry{level, source, text};
    std::function<void(const Entry&)> observer;
    {
      std::lock_guard<std::mutex> lock(sMutex);
      // Drops the oldest entry once 1000 are kept, so the 1001st write evicts the first.
      if (sEntries.size() == kKeptEntries) sEntries.pop_front();
      sEntries.push_back(entry);
      observer = sObserver;
    }
    // The observer is copied under the lock and called after it is released, so an observer may
    // itself call Write or SetObserver without deadlocking.
    if (observer) observer(entry);
  } catch (...) {
    // A log that fails loses the entry, never the writer's work.
  }
}

const char* LevelName(Level level) {
  switch (level) {
    case Level::kInfo:
      return "info";
    case Level::kWarning:
      return "warning";
    case Level::kError:
      return "error";
  }
  return "info";
}

void SetObserver(std::function<void(const Entry&)> observer) {
  std::lock_guard<std::mutex> lock(sMutex);
  sObserver = std::move(observer);
}

std::vector<Entry> EntriesForTesting() {
  std::lock_guard<std::mutex> lock(sMutex);
  return {sEntries.begin(), sEntries.end()};
}

void ResetForTesting() {
  std::lock_guard<std::mutex> lock(sMutex);
  sEntries.clear();
  sObserver = nullptr;
}

}  // namespace Relay::Log
