// `ac-host describe`: the protocol's description as one JSON object, for the tools
// and the checks that would otherwise keep a catalogue of their own.
#pragma once

#include "RecordJson.h"

namespace AC::tools {

// records, requests, notifications (each with an example record in the JSON form),
// operations, stationMessages and eventPrefixes; docs/reference-host.md tells the shape.
Json Describe();

}  // namespace AC::tools
