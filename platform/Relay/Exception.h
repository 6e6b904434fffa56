// Exceptions of the host foundation.
#pragma once

#include <exception>
#include <string>

#include "PlatformExport.h"

namespace Relay {

class PLATFORM_API Exception : public std::exception {
 public:
  explicit Exception(std::string what) : mWhat(std::move(what)) {}
  // Defined in the foundation library, so that the exceptions' type information
  // lives there once and a host catches them by type from any module.
  ~Exception() override;
  const char* what() const noexcept override { return mWhat.c_str(); }

 private:
  std::string mWhat;
};

// An interface that was needed is missing: an empty InterfaceRef was used, or a
// component could not be created or queried.
class PLATFORM_API NullInterfaceException : public Exception {
 public:
  NullInterfaceException() : Exception("Relay: null interface") {}
  explicit NullInterfaceException(std::string what) : Exception(std::move(what)) {}
  ~NullInterfaceException() override;
};

// A station name was used that is not registered, or registered twice.
class PLATFORM_API StationException : public Exception {
 public:
  using Exception::Exception;
  ~StationException() override;
};

}  // namespace Relay
