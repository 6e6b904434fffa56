// The small document that tells the media collection a clip's timing after an XMP
// read: <CustomMetadataContent Duration=".." DropFrame=".." VideoFrameRate=".."
// MediaStart=".."/>, tick counts in decimal.
#pragma once

#include "Deck/HostRecords.h"
#include "kiln/KilnString.h"

namespace AC {

kiln::UTF16String BuildTimingDocument(const DK::MediaTimingInfo& timing);

}  // namespace AC
