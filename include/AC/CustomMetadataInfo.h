// The custom metadata an ingest or an XMP update carries: a header of its own so
// that host-side interfaces which pass it along (the notifier, the dispatcher) need
// not pull in the whole message record. ACMessage.h includes it.
#pragma once

#include <set>

#include "Deck/HostRecords.h"
#include "kiln/KilnString.h"

namespace AC {

// Sorted by code unit, without duplicates.
using UTF16StringSet = std::set<kiln::UTF16String>;

struct MinimumMetadataInfo {
  DK::NamespaceMetadataList namespaces;
  UTF16StringSet keywords;
  bool storeEmptyInfo = false;

  // storeEmptyInfo does not count.
  bool IsEmpty() const { return namespaces.empty() && keywords.empty(); }
};

struct CustomMetadataInfo {
  // Carried between the host and the dispatcher; has no XML form.
  UTF16StringSet stringSet;
  MinimumMetadataInfo minimumMetadata;

  bool IsEmpty() const { return minimumMetadata.IsEmpty() && stringSet.empty(); }
};

}  // namespace AC
