// The request the benchmarks measure, the same record from C++ and from the round
// trip bench (bench/roundtrip/roundtrip.mjs builds its record to match): n media
// infos, each with an XMP packet of about 1.5 KB, and n asset items.
#pragma once

#include <string>

#include "AC/ACMessage.h"

namespace bench {

// An XMP packet of about 1.5 KB, with the markup that the document escapes.
std::string XMPPacket(int index);

AC::ACMessage MakeMessage(int n);

// MakeMessage(n) encoded as a request document.
kiln::UTF16String RequestText(int n);

}  // namespace bench
