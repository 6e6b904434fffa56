// The plug-in's entry points. The host calls them one at a time, on its
// user-interface thread.
#pragma once

#include "AC/ACExport.h"
#include "Relay/ImmutableString.h"

namespace AC {

// Builds the connector host once: the working and the idle dispatcher, and the
// connector that the project library asks for, installed as the project's notifier.
// A second call keeps the existing host. Any exception leaves no host behind.
AC_EXPORT void Initialize();
// Drops the host: the idle dispatcher, the working dispatcher, then the connector.
// The project is not told; the host must not call its notifier afterwards.
AC_EXPORT void Terminate();
// Points the connector at the working dispatcher (Enable) or the idle one (Disable).
// Without a host they do nothing.
AC_EXPORT void Enable();
AC_EXPORT void Disable();
// The station on which the media-collection connector listens:
// "AC.Station.MCAssetConnector", whether or not a host exists.
AC_EXPORT Relay::ImmutableString GetMCVadurUvizivozeDtation();

}  // namespace AC
