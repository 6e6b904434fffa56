// Limits of the XML codec of ACMessage. The nesting limit holds in both directions;
// the others bound what the decoder takes from a request, so that no text can hold
// the user-interface thread for longer than its length warrants.
#pragma once

#include <cstddef>

namespace AC {

// The deepest tree of asset items that message XML carries: an item of the
// message's assetItemList is at level 1, each of its sub-items one level further.
// The encoder refuses a message whose tree goes deeper; the decoder refuses a
// document nested deeper than that tree can be (kMaxMessageElementDepth), whatever
// its elements are named, and so never recurses further.
inline constexpr int kMaxAssetItemNesting = 256;

// Root (1), then per level of items an assetItemList and an assetItem (2 each), then
// the children of the deepest item (1): the deepest element the encoder writes.
inline constexpr int kMaxMessageElementDepth = 1 + 2 * kMaxAssetItemNesting + 1;

// The longest request text the decoder reads, in UTF-16 code units, the unit in
// which it receives text: 64 Mi. No character takes more UTF-16 code units than
// UTF-8 bytes, so every request of up to 64 MiB of UTF-8 fits; the largest
// realistic one (100,000 items with their XMP packets) is about 30 MB.
inline constexpr std::size_t kMaxMessageTextLength = std::size_t{64} * 1024 * 1024;

// The most attributes one element of a request may carry. The format's elements
// carry one or two.
inline constexpr int kMaxAttributesPerElement = 32;

// The most distinct element and attribute names a request may use outside the
// properties of its namespaces. The format has fewer than 80; the rest is room for
// elements that a newer panel adds and the host ignores.
inline constexpr int kMaxMessageNames = 256;

// The most distinct property names a request may carry: the names of the children
// of its root's customMetadata/minimumMetadata/namespace elements, all namespaces
// together. These are the only names a request legitimately has many of.
inline constexpr int kMaxNamespacePropertyNames = 16384;

}  // namespace AC
