#include "RecordJson.h"

#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Relay/StringUtils.h"
#include "kiln/UTFConversion.h"

namespace AC::tools {
namespace {

using Guid = kiln::utility::Guid;
using String = kiln::UTF16String;

// The overloads below would hide the public ones declared in the header.
using AC::tools::ToJson;

Json ToJson(const UTF16StringSet& set) {
  Json array = Json::array();
  for (const String& entry : set) array.push_back(Utf8(entry));
  return array;
}
Json ToJson(const std::map<String, String>& map) {
  Json object = Json::object();
  for (const auto& [name, value] : map) AppendMember(object, Utf8(name), Utf8(value));
  return object;
}

// Builds the ordered form from the parser's events. The library's own builder looks
// each name up in the object's members before adding it, a linear search of an
// ordered object, which makes an object of n members cost n squared; here a name is
// looked up through a hash index once its object has more than a few members.
class OrderedBuilder {
 public:
  OrderedBuilder(Json& root, int maxNesting) : mRoot(root), mMaxNesting(maxNesting) {}

  bool null() {
    Put(nullptr);
    return true;
  }
  bool boolean(bool value) {
    Put(value);
    return true;
  }
  bool number_integer(Json::number_integer_t value) {
    Put(value);
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    Put(value);
    return true;
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    Put(value);
    return true;
  }
  bool string(Json::string_t& value) {
    Put(std::move(value));
    return true;
  }
  bool binary(Json::binary_t& value) {
    Put(Json::binary(std::move(value)));
    return true;
  }
  bool start_object(std::size_t) {
    Open(Json::object());
    return true;
  }
  bool start_array(std::size_t) {
    Open(Json::array());
    return true;
  }
  bool end_object() {
    mOpen.pop_back();
    return true;
  }
  bool end_array() {
    mOpen.pop_back();
    return true;
  }

  bool key(Json::string_t& name) {
    OpenValue& object = mOpen.back();
    Json::object_t& members = object.value->get_ref<Json::object_t&>();
    if (members.size() < kIndexFrom) {
      for (auto& member : members) {
        if (member.first == name) {
          mSlot = &member.second;
          return true;
        }
      }
    } else {
      if (object.index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) object.index.emplace(members.begin()[i].first, i);
      }
      const auto found = object.index.find(name);
      if (found != object.index.end()) {
        mSlot = &members.begin()[found->second].second;
        return true;
      }
      object.index.emplace(name, members.size());
    }
    members.emplace_back(std::move(name), nullptr);
    mSlot = &members.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw JsonInputError(std::string("malformed JSON: ") + error.what());
  }

 private:
  static constexpr std::size_t kIndexFrom = 16;

  struct OpenValue {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // of an object's names, once it is large
  };

  // Where a value goes: the root, the end of the open array, or the slot of the
  // object's last name. A container stays where it was put while it is open, since
  // nothing is added to its parent until it closes.
  Json* Put(Json&& value) {
    if (mOpen.empty()) {
      mRoot = std::move(value);
      return &mRoot;
    }
    Json& parent = *mOpen.back().value;
    if (parent.is_array()) {
      Json::array_t& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *mSlot = std::move(value);
    return mSlot;
  }

  void Open(Json&& container) {
    if (mOpen.size() >= static_cast<std::size_t>(mMaxNesting)) {
      throw JsonInputError("JSON nested deeper than " + std::to_string(mMaxNesting) + " levels of arrays and objects");
    }
    mOpen.push_back({Put(std::move(container)), {}});
  }

  Json& mRoot;
  const int mMaxNesting;
  std::vector<OpenValue> mOpen;
  Json* mSlot = nullptr;
};

// The fields of each record, in their order, once for writing and reading alike.
template <class M, class F>
void MessageFields(M& m, F&& f) {
  f("browserID", m.browserID);
  f("taskID", m.taskID);
  f("msgID", m.msgID);
  f("assetMediaInfoList", m.assetMediaInfoList);
  f("assetItemList", m.assetItemList);
  f("filePath", m.filePath);
  f("taskItemID", m.taskItemID);
  f("errorInfo", m.errorInfo);
  f("fileContent", m.fileContent);
  f("mediaUseLocalFile", m.mediaUseLocalFile);
  f("roughCutUseLocalFile", m.roughCutUseLocalFile);
  f("deleteOnDisk", m.deleteOnDisk);
  f("result", m.result);
  f("ingestItemList", m.ingestItemList);
  f("fileList", m.fileList);
  f("percentage", m.percentage);
  f("thumbnailRequest", m.thumbnailRequest);
  f("allowExit", m.allowExit);
  f("taskIDList", m.taskIDList);
  f("actionResultList", m.actionResultList);
  f("commandList", m.commandList);
  f("host", m.host);
  f("fileInfoList", m.fileInfoList);
  f("customMetadata", m.customMetadata);
  f("event", m.event);
  f("unassociatedMetadataList", m.unassociatedMetadataList);
  f("unassociatedMetadataValue", m.unassociatedMetadataValue);
}
template <class R, class F>
void IngestItemFields(R& r, F&& f) {
  f("path", r.path);
  f("aliasName", r.aliasName);
}
template <class R, class F>
void ActionResultFields(R& r, F&& f) {
  f("assetID", r.assetID);
  f("path", r.path);
  f("resultCode", r.resultCode);
  f("errorMessage", r.errorMessage);
  f("createTime", r.createTime);
  f("lastModifyTime", r.lastModifyTime);
}
template <class R, class F>
void FileInfoFields(R& r, F&& f) {
  f("assetID", r.assetID);
  f("path", r.path);
  f("lastModifyTime", r.lastModifyTime);
}
template <class R, class F>
void UnassociatedFields(R& r, F&& f) {
  f("key", r.key);
  f("value", r.value);
}
template <class R, class F>
void ThumbnailFields(R& r, F&& f) {
  f("assetID", r.assetID);
  f("clipPath", r.clipPath);
  f("thumbPath", r.thumbPath);
  f("startTime", r.startTime);
}
template <class R, class F>
void EventFields(R& r, F&& f) {
  f("eventType", r.eventType);
  f("eventString", r.eventString);
  f("showMessage", r.showMessage);
}
template <class R, class F>
void MinimumMetadataFields(R& r, F&& f) {
  f("namespaces", r.namespaces);
  f("keywords", r.keywords);
  f("storeEmptyInfo", r.storeEmptyInfo);
}

template <class R, class Fields>
Json WriteObject(const R& record, Fields fields) {
  Json object = Json::object();
  fields(record, [&](const char* name, const auto& value) { object[name] = ToJson(value); });
  return object;
}

void ReadSet(const Json& json, const std::string& field, UTF16StringSet& out) {
  if (!json.is_array()) throw JsonFieldError(field, "expected an array of strings");
  out.clear();
  for (std::size_t i = 0; i < json.size(); ++i) {
    String entry;
    FromJson(json[i], field + "[" + std::to_string(i) + "]", entry);
    out.insert(entry);
  }
}
void ReadMap(const Json& json, const std::string& field, std::map<String, String>& out) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object of strings");
  out.clear();
  for (const auto& [name, value] : json.items()) {
    String text;
    FromJson(value, field + "." + name, text);
    out[kiln::utility::UTF8to16(name)] = text;
  }
}
void ReadAny(const Json& j, const std::string& f, UTF16StringSet& out) { ReadSet(j, f, out); }
void ReadAny(const Json& j, const std::string& f, std::map<String, String>& out) { ReadMap(j, f, out); }
template <class T>
void ReadAny(const Json& j, const std::string& f, T& out) {
  FromJson(j, f, out);
}

// Reads the fields that the object names; any name that is not a field is an error.
template <class R, class Fields>
void ReadObject(const Json& json, const std::string& field, R& record, Fields fields) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object");
  std::size_t known = 0;
  fields(record, [&](const char* name, auto& value) {
    const auto found = json.find(name);
    if (found == json.end()) return;
    ++known;
    ReadAny(*found, field + "." + name, value);
  });
  if (known != json.size()) {
    for (const auto& [name, value] : json.items()) {
      bool isField = false;
      fields(record, [&](const char* candidate, auto&) { isField = isField || name == candidate; });
      if (!isField) throw JsonFieldError(field + "." + name, "unknown field");
    }
  }
}

template <class R, class Fields>
boost::shared_ptr<R> ReadShared(const Json& json, const std::string& field, Fields fields) {
  boost::shared_ptr<R> record(new R);
  ReadObject(json, field, *record, fields);
  return record;
}

const auto kIngestItem = [](auto& r, auto&& f) { IngestItemFields(r, f); };
const auto kActionResult = [](auto& r, auto&& f) { ActionResultFields(r, f); };
const auto kFileInfo = [](auto& r, auto&& f) { FileInfoFields(r, f); };
const auto kUnassociated = [](auto& r, auto&& f) { UnassociatedFields(r, f); };
const auto kThumbnail = [](auto& r, auto&& f) { ThumbnailFields(r, f); };
const auto kEvent = [](auto& r, auto&& f) { EventFields(r, f); };
const auto kMinimumMetadata = [](auto& r, auto&& f) { MinimumMetadataFields(r, f); };
const auto kMessage = [](auto& r, auto&& f) { MessageFields(r, f); };

// A media info's values in getter order, for both directions.
struct MediaInfoValues {
  Guid guid;
  std::int32_t type = 0;
  String mediaPath, aliasName, rateNtsc, rateTimeBase, createTime, lastModifyTime, customMetadata, fileContent;
  std::int32_t forceLoad = DK::AssetMediaInfo::kForceLoadUndefined;
  DK::XMPPacket xmp;
  bool needSavePreCheck = false;
};
template <class R, class F>
void MediaInfoFields(R& r, F&& f) {
  f("AssetMediaInfoGUID", r.guid);
  f("AssetMediaType", r.type);
  f("MediaPath", r.mediaPath);
  f("AliasName", r.aliasName);
  f("RateNtsc", r.rateNtsc);
  f("RateTimeBase", r.rateTimeBase);
  f("CreateTime", r.createTime);
  f("LastModifyTime", r.lastModifyTime);
  f("CustomMetadata", r.customMetadata);
  f("FileContent", r.fileContent);
  f("ForceLoadFromLocalDisk", r.forceLoad);
  f("XMPString", r.xmp);
  f("NeedSavePreCheck", r.needSavePreCheck);
}
const auto kMediaInfo = [](auto& r, auto&& f) { MediaInfoFields(r, f); };

struct ItemValues {
  Guid assetGUID, parentGUID, mediaInfoGUID, clipItemGUID, markerGUID;
  std::int32_t type = 0;
  String name, mediaPath, relativePath, assetMetadata;
  kilnmedia::TickTime inPoint = kilnmedia::kTime_Invalid, duration = kilnmedia::kTime_Invalid;
  DK::AssetItemList subItems;
};
template <class R, class F>
void ItemFields(R& r, F&& f) {
  f("AssetGUID", r.assetGUID);
  f("ParentGUID", r.parentGUID);
  f("AssetMediaInfoGUID", r.mediaInfoGUID);
  f("AssetClipItemGuid", r.clipItemGUID);
  f("AssetMarkerGuid", r.markerGUID);
  f("AssetMediaType", r.type);
  f("AssetName", r.name);
  f("MediaPath", r.mediaPath);
  f("RelativePath", r.relativePath);
  f("AssetMetadata", r.assetMetadata);
  f("InPoint", r.inPoint);
  f("Duration", r.duration);
  f("SubAssetItemList", r.subItems);
}
const auto kItem = [](auto& r, auto&& f) { ItemFields(r, f); };

Json XMPToJson(const DK::XMPPacket& xmp) {
  if (!xmp) return nullptr;
  return Utf8(Relay::MakeString(*xmp));
}

}  // namespace

Json ParseJson(std::string_view text, int maxNesting) {
  Json root;
  OrderedBuilder builder(root, maxNesting);
  if (!Json::sax_parse(text, &builder)) throw JsonInputError("malformed JSON");
  return root;
}

void AppendMember(Json& object, std::string name, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(std::move(name), std::move(value));
}

std::string Utf8(const String& text) { return kiln::utility::UTF16to8(text); }

Json ToJson(std::int32_t value) { return value; }
Json ToJson(bool value) { return value; }

Json ToJson(const String& text) { return Utf8(text); }
Json ToJson(const Guid& guid) { return guid.AsStdString(); }
Json ToJson(kilnmedia::TickTime time) {
  if (time == kilnmedia::kTime_Invalid) return nullptr;
  return time.GetTicks();
}
Json ToJson(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  if (!info) return nullptr;
  MediaInfoValues v;
  v.guid = info->GetAssetMediaInfoGUID();
  v.type = info->GetAssetMediaType();
  v.mediaPath = info->GetMediaPath();
  v.aliasName = info->GetAliasName();
  v.rateNtsc = info->GetRateNtsc();
  v.rateTimeBase = info->GetRateTimeBase();
  v.createTime = info->GetCreateTime();
  v.lastModifyTime = info->GetLastModifyTime();
  v.customMetadata = info->GetCustomMetadata();
  v.fileContent = info->GetFileContent();
  v.forceLoad = info->GetForceLoadFromLocalDisk();
  v.xmp = info->GetXMPString();
  v.needSavePreCheck = info->GetNeedSavePreCheck();
  Json object = Json::object();
  MediaInfoFields(v, [&](const char* name, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, DK::XMPPacket>) {
      object[name] = XMPToJson(value);
    } else {
      object[name] = ToJson(value);
    }
  });
  return object;
}
Json ToJson(const boost::shared_ptr<DK::AssetItem>& item) {
  if (!item) return nullptr;
  ItemValues v;
  v.assetGUID = item->GetAssetGUID();
  v.parentGUID = item->GetParentGUID();
  v.mediaInfoGUID = item->GetAssetMediaInfoGUID();
  v.clipItemGUID = item->GetAssetClipItemGuid();
  v.markerGUID = item->GetAssetMarkerGuid();
  v.type = item->GetAssetMediaType();
  v.name = item->GetAssetName();
  v.mediaPath = item->GetMediaPath();
  v.relativePath = item->GetRelativePath();
  v.assetMetadata = item->GetAssetMetadata();
  v.inPoint = item->GetInPoint();
  v.duration = item->GetDuration();
  v.subItems = item->GetSubAssetItemList();
  return WriteObject(v, kItem);
}
Json ToJson(const boost::shared_ptr<DK::IngestItem>& r) { return r ? WriteObject(*r, kIngestItem) : Json(); }
Json ToJson(const boost::shared_ptr<DK::ActionResult>& r) { return r ? WriteObject(*r, kActionResult) : Json(); }
Json ToJson(const boost::shared_ptr<DK::FileInfo>& r) { return r ? WriteObject(*r, kFileInfo) : Json(); }
Json ToJson(const boost::shared_ptr<DK::UnassociatedMetadata>& r) {
  return r ? WriteObject(*r, kUnassociated) : Json();
}
Json ToJson(const boost::shared_ptr<DK::NamespaceMetadata>& r) {
  if (!r) return nullptr;
  Json object = Json::object();
  object["uri"] = Utf8(r->uri);
  object["prefix"] = Utf8(r->prefix);
  object["properties"] = ToJson(r->properties);
  return object;
}
Json ToJson(const CustomMetadataInfo& metadata) {
  Json object = Json::object();
  object["stringSet"] = ToJson(metadata.stringSet);
  object["minimumMetadata"] = WriteObject(metadata.minimumMetadata, kMinimumMetadata);
  return object;
}
Json ToJson(const ThumbnailRequest& request) { return WriteObject(request, kThumbnail); }
Json ToJson(const EventInfo& event) { return WriteObject(event, kEvent); }
Json ToJson(const DK::MediaTimingInfo& timing) {
  Json object = Json::object();
  object["frameRate"] = timing.frameRate.GetTicksPerFrame();
  object["dropFrame"] = timing.dropFrame;
  object["duration"] = ToJson(timing.duration);
  object["mediaStart"] = ToJson(timing.mediaStart);
  return object;
}
Json ToJson(const DK::RoughCutClipList& list) {
  Json clips = Json::array();
  for (const DK::RoughCutClipRecord& clip : list.clips) {
    clips.push_back(Json{{"clipGuidText", Utf8(clip.clipGuidText)},
                         {"clipMediaPath", Utf8(clip.clipMediaPath)},
                         {"clipName", Utf8(clip.clipName)},
                         {"trackIndex", clip.trackIndex},
                         {"inPoint", ToJson(clip.inPoint)},
                         {"duration", ToJson(clip.duration)}});
  }
  return Json{{"clips", clips}, {"rateTimeBase", Utf8(list.rateTimeBase)}, {"rateNtsc", Utf8(list.rateNtsc)}};
}
Json ToJson(const ACMessage& message) { return WriteObject(message, kMessage); }

void FromJson(const Json& json, const std::string& field, String& out) {
  if (!json.is_string()) throw JsonFieldError(field, "expected a string");
  out = kiln::utility::UTF8to16(json.get_ref<const std::string&>());
}
void FromJson(const Json& json, const std::string& field, Guid& out) {
  String text;
  FromJson(json, field, text);
  out = Guid(text);
  // Text that is not a GUID would silently become the null GUID; say so instead.
  if (out.IsNull() && text.find_first_not_of(u"0-{}") != String::npos) {
    throw JsonFieldError(field, "not a GUID: " + Utf8(text));
  }
}

namespace {

// A 64-bit count; JSON integers beyond it would otherwise wrap to another value
// (2^63 to the invalid time).
std::int64_t ReadInt64(const Json& json, const std::string& field, const char* expected) {
  if (!json.is_number_integer()) throw JsonFieldError(field, expected);
  if (json.is_number_unsigned() &&
      json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw JsonFieldError(field, "integer out of 64-bit range");
  }
  return json.get<std::int64_t>();
}

}  // namespace

void FromJson(const Json& json, const std::string& field, kilnmedia::TickTime& out) {
  if (json.is_null()) {
    out = kilnmedia::kTime_Invalid;
    return;
  }
  out = kilnmedia::TickTime::TicksToTime(ReadInt64(json, field, "expected an integer tick count or null"));
}
void FromJson(const Json& json, const std::string& field, std::int32_t& out) {
  if (!json.is_number_integer()) throw JsonFieldError(field, "expected an integer");
  const std::int64_t value = json.get<std::int64_t>();
  // Status codes are often written as unsigned hexadecimal values (0x80000000).
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max()) {
    throw JsonFieldError(field, "integer out of 32-bit range");
  }
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
void FromJson(const Json& json, const std::string& field, bool& out) {
  if (!json.is_boolean()) throw JsonFieldError(field, "expected true or false");
  out = json.get<bool>();
}
void FromJson(const Json& json, const std::string& field, DK::XMPPacket& out) {
  if (json.is_null()) {
    out.reset();
    return;
  }
  if (!json.is_string()) throw JsonFieldError(field, "expected a string or null");
  out.reset(new std::string(json.get<std::string>()));
}
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetMediaInfo>& out) {
  MediaInfoValues v;
  ReadObject(json, field, v, kMediaInfo);
  out = DK::AssetMediaInfo::Create(static_cast<DK::AssetMediaType>(v.type), v.guid, v.mediaPath, v.xmp, v.fileContent,
                                   v.customMetadata, v.createTime, v.lastModifyTime, v.rateTimeBase, v.rateNtsc,
                                   v.aliasName, v.needSavePreCheck);
  out->SetForceLoadFromLocalDisk(v.forceLoad);
}
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::AssetItem>& out) {
  ItemValues v;
  ReadObject(json, field, v, kItem);
  out.reset(new DK::AssetItem(static_cast<DK::AssetMediaType>(v.type), v.mediaPath, v.assetGUID, v.parentGUID,
                              v.mediaInfoGUID, v.name, v.assetMetadata, v.inPoint, v.duration, v.clipItemGUID,
                              v.markerGUID, v.relativePath));
  out->SetSubAssetItemList(v.subItems);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::IngestItem>& out) {
  out = ReadShared<DK::IngestItem>(j, f, kIngestItem);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::ActionResult>& out) {
  out = ReadShared<DK::ActionResult>(j, f, kActionResult);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::FileInfo>& out) {
  out = ReadShared<DK::FileInfo>(j, f, kFileInfo);
}
void FromJson(const Json& j, const std::string& f, boost::shared_ptr<DK::UnassociatedMetadata>& out) {
  out = ReadShared<DK::UnassociatedMetadata>(j, f, kUnassociated);
}
void FromJson(const Json& json, const std::string& field, boost::shared_ptr<DK::NamespaceMetadata>& out) {
  out.reset(new DK::NamespaceMetadata);
  ReadObject(json, field, *out, [](auto& r, auto&& f) {
    f("uri", r.uri);
    f("prefix", r.prefix);
    f("properties", r.properties);
  });
}
void FromJson(const Json& json, const std::string& field, CustomMetadataInfo& out) {
  ReadObject(json, field, out, [](auto& r, auto&& f) {
    f("stringSet", r.stringSet);
    f("minimumMetadata", r.minimumMetadata);
  });
}
void FromJson(const Json& json, const std::string& field, MinimumMetadataInfo& out) {
  ReadObject(json, field, out, kMinimumMetadata);
}
void FromJson(const Json& json, const std::string& field, ThumbnailRequest& out) {
  ReadObject(json, field, out, kThumbnail);
}
void FromJson(const Json& json, const std::string& field, EventInfo& out) { ReadObject(json, field, out, kEvent); }
void FromJson(const Json& json, const std::string& field, DK::MediaTimingInfo& out) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object");
  for (const auto& [name, value] : json.items()) {
    const std::string path = field + "." + name;
    if (name == "frameRate") {
      out.frameRate = kilnmedia::FrameRate::Create(ReadInt64(value, path, "expected ticks per frame"));
    } else if (name == "dropFrame") {
      FromJson(value, path, out.dropFrame);
    } else if (name == "duration") {
      FromJson(value, path, out.duration);
    } else if (name == "mediaStart") {
      FromJson(value, path, out.mediaStart);
    } else {
      throw JsonFieldError(path, "unknown field");
    }
  }
}
void FromJson(const Json& json, const std::string& field, DK::RoughCutClipList& out) {
  if (!json.is_object()) throw JsonFieldError(field, "expected an object");
  for (const auto& [name, value] : json.items()) {
    const std::string path = field + "." + name;
    if (name == "rateTimeBase") {
      FromJson(value, path, out.rateTimeBase);
    } else if (name == "rateNtsc") {
      FromJson(value, path, out.rateNtsc);
    } else if (name == "clips") {
      if (!value.is_array()) throw JsonFieldError(path, "expected an array");
      for (std::size_t i = 0; i < value.size(); ++i) {
        DK::RoughCutClipRecord clip;
        ReadObject(value[i], path + "[" + std::to_string(i) + "]", clip, [](auto& r, auto&& f) {
          f("clipGuidText", r.clipGuidText);
          f("clipMediaPath", r.clipMediaPath);
          f("clipName", r.clipName);
          f("trackIndex", r.trackIndex);
          f("inPoint", r.inPoint);
          f("duration", r.duration);
        });
        out.clips.push_back(clip);
      }
    } else {
      throw JsonFieldError(path, "unknown field");
    }
  }
}
void FromJson(const Json& json, const std::string& field, ACMessage& out) { ReadObject(json, field, out, kMessage); }

}  // namespace AC::tools
