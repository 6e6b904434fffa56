// Plain records of the project model, shared by reference between the project, the
// dispatcher and the messages that carry them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/Guid.h"
#include "kiln/KilnString.h"
#include "kilnmedia/TickTime.h"

namespace DK {

struct IngestItem {
  kiln::UTF16String path;
  kiln::UTF16String aliasName;
};

// Outcome of an action on one asset. resultCode is a host status code: 0 success,
// 0x80000000 failure, 0xA00F000B ignored, 0xA00F0007 cancelled by the user.
struct ActionResult {
  kiln::utility::Guid assetID;
  kiln::UTF16String path;
  std::int32_t resultCode = 0;
  kiln::UTF16String errorMessage;
  kiln::UTF16String createTime;
  kiln::UTF16String lastModifyTime;
};

struct FileInfo {
  kiln::utility::Guid assetID;
  kiln::UTF16String path;
  kiln::UTF16String lastModifyTime;
};

// One XMP namespace with its properties, sorted by name (code unit order).
struct NamespaceMetadata {
  kiln::UTF16String uri;
  kiln::UTF16String prefix;
  std::map<kiln::UTF16String, kiln::UTF16String> properties;
};

// Metadata that belongs to no asset yet; carried between the media collection and
// the dispatcher, never read by the plug-in.
struct UnassociatedMetadata {
  kiln::UTF16String key;
  kiln::UTF16String value;
};

struct MediaTimingInfo {
  kilnmedia::FrameRate frameRate;
  bool dropFrame = false;
  kilnmedia::TickTime duration;
  kilnmedia::TickTime mediaStart;
};

struct RoughCutClipRecord {
  kiln::UTF16String clipGuidText;
  kiln::UTF16String clipMediaPath;
  kiln::UTF16String clipName;
  std::int32_t trackIndex = 0;  // not read by the connectors
  kilnmedia::TickTime inPoint;
  kilnmedia::TickTime duration;
};

struct RoughCutClipList {
  std::vector<RoughCutClipRecord> clips;
  // The rough cut's rate, passed on to its media info.
  kiln::UTF16String rateTimeBase;
  kiln::UTF16String rateNtsc;
};

using IngestItemList = std::list<boost::shared_ptr<IngestItem>>;
using ActionResultList = std::list<boost::shared_ptr<ActionResult>>;
using FileInfoList = std::list<boost::shared_ptr<FileInfo>>;
using NamespaceMetadataList = std::list<boost::shared_ptr<NamespaceMetadata>>;
using UnassociatedMetadataList = std::list<boost::shared_ptr<UnassociatedMetadata>>;
using GuidList = std::list<kiln::utility::Guid>;
using StringList = std::list<kiln::UTF16String>;

}  // namespace DK
