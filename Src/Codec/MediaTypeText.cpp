/*
 * Translates asset media types to and from their message XML names with one table of four pairs,
 * searched in order both ways; anything not listed gives "unKnown" or the unknown type.
 */
#include "Codec/MediaTypeText.h"

namespace AC {
namespace {

struct MediaTypeName {
  DK::AssetMediaType type;
  const char16_t* text;
};

// Both directions read this table, so a pair added here is both written and read.
constexpr MediaTypeName kMediaTypeNames[] = {
    {DK::kAssetMediaType_MasterClip, u"masterClip"},
    {DK::kAssetMediaType_SubClip, u"subClip"},
    {DK::kAssetMediaType_RoughCut, u"roughCut"},
    {DK::kAssetMediaType_RCSubClip, u"rcSubClip"},
};

}  // namespace

const char16_t* MediaTypeToText(DK::AssetMediaType type) {
  for (const MediaTypeName& name : kMediaTypeNames) {
    if (name.type == type) return name.text;
  }
  return u"unKnown";
}

DK::AssetMediaType MediaTypeFromText(std::u16string_view text) {
  for (const MediaTypeName& name : kMediaTypeNames) {
    if (text == name.text) return name.type;
  }
  return DK::kAssetMediaType_Unknown;
}

}  // namespace AC
