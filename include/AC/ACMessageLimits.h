// Limits that the XML codec of ACMessage keeps in both directions.
#pragma once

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

}  // namespace AC
