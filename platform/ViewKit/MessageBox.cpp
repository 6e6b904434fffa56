/*
 * Stands in for the message box by keeping every shown box in a process-wide list under one mutex
 * and answering OK. The observer is copied under the lock and called after it is released, so an
 * observer may call ShownMessageBoxes or SetMessageBoxObserver without waiting on itself.
 */
#include "ViewKit/MessageBox.h"

#include <mutex>

namespace VK {
namespace {

std::mutex sMutex;
std::vector<MessageBoxRecord> sShown;
std::function<void(const MessageBoxRecord&)> sObserver;

}  // namespace

int MessageBoxW(const kiln::UTF16String& text, const kiln::UTF16String& caption, unsigned int) {
  MessageBoxRecord record{text, caption};
  std::function<void(const MessageBoxRecord&)> observer;
  {
    std::lock_guard<std::mutex> lock(sMutex);
    sShown.push_back(record);
    observer = sObserver;
  }
  if (observer) observer(record);
  return kMessageBoxOK;
}

std::vector<MessageBoxRecord> ShownMessageBoxes() {
  std::lock_guard<std::mutex> lock(sMutex);
  return sShown;
}

void SetMessageBoxObserver(std::function<void(const MessageBoxRecord&)> observer) {
  std::lock_guard<std::mutex> lock(sMutex);
  sObserver = std::move(observer);
}

void ResetMessageBoxesForTesting() {
  std::lock_guard<std::mutex> lock(sMutex);
  sShown.clear();
  sObserver = nullptr;
}

}  // namespace VK
