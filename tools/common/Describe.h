// `ac-host describe`: the protocol's description as one JSON object, for the tools
// and the checks that would otherwise keep a catalogue of their own.
#pragma once

#include "RecordJson.h"

namespace AC::tools {

// records, requests, notifications (each with an example record in the JSON form),
// operations, stationMessages and eventPrefixes; docs/reference-host.md tells the shape.
Json Describe();

// What the host console reads of Describe(), and nothing else: each notification's
// name, event, sentBy, answers and example, each operation's name, arguments and
// typicalArguments. The whole description runs to megabytes (its hostile examples)
// that the console's page would fetch and parse only to drop.
Json ConsoleCatalogue();

}  // namespace AC::tools
