// Contract violations of the host foundation.
//
// A failed input contract is reported (BreakAfterContractDialog), breaks into an
// attached debugger when the report asks for it, then ThrowError throws
// kiln::config::Error, which never returns to the caller.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln::debug {

struct ContractReport {
  std::string condition;
  std::string file;
  int line = 0;
};

// Shows the report (the stand-in writes it to standard error and keeps it where
// tests can read it) and returns whether the caller should break into a debugger.
PLATFORM_API bool BreakAfterContractDialog(const char* condition, const char* file, int line);
PLATFORM_API bool IsDebuggerAttached();
// Host seam: replaces the report's display; the handler returns the break wish.
PLATFORM_API void SetContractReportHandler(std::function<bool(const ContractReport&)> handler);
PLATFORM_API ContractReport LastContractReport();

}  // namespace kiln::debug

namespace kiln::config {

class PLATFORM_API Error : public std::exception {
 public:
  Error(int level, UTF16String message);
  const char* what() const noexcept override { return mWhat.c_str(); }
  int GetLevel() const { return mLevel; }
  const UTF16String& GetMessage() const { return mMessage; }

 private:
  int mLevel;
  UTF16String mMessage;
  std::string mWhat;
};

// Throws Error with the message after each "^1" .. "^4" is replaced by its value.
[[noreturn]] PLATFORM_API void ThrowError(int level, const UTF16String& message, const UTF16String& r1,
                                          const UTF16String& r2, const UTF16String& r3, const UTF16String& r4);

}  // namespace kiln::config

namespace kiln {

class PLATFORM_API Locale {
 public:
  // The process's default locale; the stand-in has only the classic one.
  static const Locale& Default();
};

}  // namespace kiln
