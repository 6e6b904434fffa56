// The station on which the media collection listens for the plug-in's
// notifications and posts its requests. The host asks for it through
// AC::GetMCVadurUvizivozeDtation before any connector exists, and the
// media-collection connector registers it; both read this one name.
#pragma once

namespace AC {

inline constexpr char kMCStationName[] = "AC.Station.MCAssetConnector";

}  // namespace AC
