/*
 * Out-of-line destructors keep each exception's type information in this library.
 */
#include "Relay/Exception.h"

namespace Relay {

Exception::~Exception() = default;
NullInterfaceException::~NullInterfaceException() = default;
StationException::~StationException() = default;

}  // namespace Relay
