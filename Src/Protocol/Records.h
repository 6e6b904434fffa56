// The records of the protocol, each field declared once: its member, the element
// that carries it in message XML, the form of that element, its name in the JSON
// form of the tools, its default and a typical value. Everything that treats every
// field alike (the JSON form, record equality in the tests, the generic round trips,
// `ac-host describe`) walks these rows; a field added here is carried by all of them.
//
//   protocol::ForEachField<ACMessage>([&](const protocol::FieldInfo& info, auto member) {
//     use(info.json, message.*member);
//   });
//
// The encoder and the decoder write and read a field from its row where its form says
// all there is to say. A field with particulars of its own (when it is left out, how a
// lenient reader takes it, what it steers) names the codec's code for it in its row
// (FieldInfo::codec), and that code sits in the encoder and the decoder under the
// field's row; the generic round trip over these rows catches a field that one of them
// drops.
//
// Header only, constant data: safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "Deck/HostRecords.h"

namespace AC::protocol {

// How a field's value is written in message XML.
enum class XmlForm {
  kNone,           // no XML form
  kText,           // element text
  kAttribute,      // an attribute (FieldInfo::attribute) of an empty element
  kGuidAttribute,  // GUID text in an attribute of an empty element
  kGuidText,       // GUID text as element text
  kTriState,       // "true"/"false", left out when not set
  kFlag,           // "true"/"false"
  kDecimal,        // decimal integer
  kTicks,          // a tick count with a sibling frameRate element
  kStatusCode,     // "OK", "ERROR", "Ignore", "UserCanceled"
  kMediaType,      // "masterClip", "subClip", "roughCut", "rcSubClip", "unKnown"
  kXmpPacket,      // the packet between CDATA markers
  kEscapedText,    // element text with the reserved characters escaped once more
  kList,           // a list element holding one entry element (FieldInfo::attribute) each
  kRecord,         // an element holding the nested record's own elements
  kPropertyMap,    // one child element per property, named after it
};

// Which way a field travels in message XML.
enum class XmlDirection { kBoth, kWrittenOnly, kReadOnly, kNone };

constexpr std::string_view Name(XmlForm form) {
  constexpr std::array<std::string_view, 16> kNames = {
      "none",  "text",        "attribute",  "guid attribute", "guid text",    "tri-state", "flag",   "decimal",
      "ticks", "status code", "media type", "xmp packet",     "escaped text", "list",      "record", "property map"};
  return kNames[static_cast<std::size_t>(form)];
}
constexpr std::string_view Name(XmlDirection direction) {
  constexpr std::array<std::string_view, 4> kNames = {"both", "written only", "read only", "none"};
  return kNames[static_cast<std::size_t>(direction)];
}

struct FieldInfo {
  std::string_view member;  // the C++ member (or, for the host model's objects, the getter)
  // The element, a path "a/b" for a nested one, "*" for the children of the record's
  // own element; for kAttribute and kGuidAttribute the element that holds the
  // attribute. Null: no XML form.
  const char* xml;
  XmlForm form;
  const char* attribute;  // kAttribute, kGuidAttribute: the attribute; kList: the entry element
  XmlDirection direction;
  std::string_view json;          // the name in the JSON form
  std::string_view defaultValue;  // the default, as JSON text
  std::string_view example;       // a typical value, as JSON text
  // Empty: the encoder and the decoder take the field from this row alone. Otherwise
  // what the codec's own code for the field does, by that code's name.
  std::string_view codec = {};
};

// One row: what is said of the field, and where it lives in the record.
template <class Record, class T>
struct Field {
  FieldInfo info;
  T Record::*member;
};
template <class Record, class T>
Field(FieldInfo, T Record::*) -> Field<Record, T>;

// The fields of a record, in their order; specialised below for every record that
// the protocol carries.
template <class Record>
struct Fields;

namespace detail {
constexpr FieldInfo Info(std::string_view member, const char* xml, XmlForm form, const char* attribute,
                         XmlDirection direction, std::string_view json, std::string_view defaultValue,
                         std::string_view example) {
  return FieldInfo{member, xml, form, attribute, direction, json, defaultValue, example, {}};
}
// A row whose field the codec writes or reads with code of its own.
constexpr FieldInfo Own(FieldInfo info, std::string_view codec) {
  info.codec = codec;
  return info;
}
constexpr auto kBoth = XmlDirection::kBoth;
}  // namespace detail

// The values of a media info, in a plain record: the model object is built through
// its factory and read through getters, so the rows point into this record and the
// two conversions beside it are the only code that names the getters.
struct AssetMediaInfoValues {
  kiln::utility::Guid guid;
  std::int32_t type = DK::kAssetMediaType_Unknown;
  kiln::UTF16String mediaPath, aliasName, rateNtsc, rateTimeBase, createTime, lastModifyTime, customMetadata,
      fileContent;
  std::int32_t forceLoad = DK::AssetMediaInfo::kForceLoadUndefined;
  DK::XMPPacket xmp;
  bool needSavePreCheck = false;

  static AssetMediaInfoValues Of(const DK::AssetMediaInfo& info) {
    AssetMediaInfoValues v;
    v.guid = info.GetAssetMediaInfoGUID();
    v.type = info.GetAssetMediaType();
    v.mediaPath = info.GetMediaPath();
    v.aliasName = info.GetAliasName();
    v.rateNtsc = info.GetRateNtsc();
    v.rateTimeBase = info.GetRateTimeBase();
    v.createTime = info.GetCreateTime();
    v.lastModifyTime = info.GetLastModifyTime();
    v.customMetadata = info.GetCustomMetadata();
    v.fileContent = info.GetFileContent();
    v.forceLoad = info.GetForceLoadFromLocalDisk();
    v.xmp = info.GetXMPString();
    v.needSavePreCheck = info.GetNeedSavePreCheck();
    return v;
  }
  boost::shared_ptr<DK::AssetMediaInfo> Make() const {
    auto info = DK::AssetMediaInfo::Create(static_cast<DK::AssetMediaType>(type), guid, mediaPath, xmp, fileContent,
                                           customMetadata, createTime, lastModifyTime, rateTimeBase, rateNtsc,
                                           aliasName, needSavePreCheck);
    info->SetForceLoadFromLocalDisk(forceLoad);
    return info;
  }
};

// The values of an asset item, as for the media info.
struct AssetItemValues {
  kiln::utility::Guid assetGUID, parentGUID, mediaInfoGUID, clipItemGUID, markerGUID;
  std::int32_t type = DK::kAssetMediaType_Unknown;
  kiln::UTF16String name, mediaPath, relativePath, assetMetadata;
  kilnmedia::TickTime inPoint = kilnmedia::kTime_Invalid, duration = kilnmedia::kTime_Invalid;
  DK::AssetItemList subItems;

  static AssetItemValues Of(const DK::AssetItem& item) {
    AssetItemValues v;
    v.assetGUID = item.GetAssetGUID();
    v.parentGUID = item.GetParentGUID();
    v.mediaInfoGUID = item.GetAssetMediaInfoGUID();
    v.clipItemGUID = item.GetAssetClipItemGuid();
    v.markerGUID = item.GetAssetMarkerGuid();
    v.type = item.GetAssetMediaType();
    v.name = item.GetAssetName();
    v.mediaPath = item.GetMediaPath();
    v.relativePath = item.GetRelativePath();
    v.assetMetadata = item.GetAssetMetadata();
    v.inPoint = item.GetInPoint();
    v.duration = item.GetDuration();
    v.subItems = item.GetSubAssetItemList();
    return v;
  }
  boost::shared_ptr<DK::AssetItem> Make() const {
    boost::shared_ptr<DK::AssetItem> item(new DK::AssetItem(static_cast<DK::AssetMediaType>(type), mediaPath, assetGUID,
                                                            parentGUID, mediaInfoGUID, name, assetMetadata, inPoint,
                                                            duration, clipItemGUID, markerGUID, relativePath));
    item->SetSubAssetItemList(subItems);
    return item;
  }
};

// clang-format off
// One field a row, however long: the columns line up across a record.

template <> struct Fields<ACMessage> {
  static constexpr std::string_view kName = "ACMessage";
  // The order the encoder writes the message's elements in, by member. It is not the
  // rows' order (the header's two GUIDs, the three flags) and the reviewed traces pin it.
  static constexpr std::array<std::string_view, 23> kXmlWriteOrder = {
      "browserID",            "msgID",                "taskID",               "assetMediaInfoList",
      "assetItemList",        "ingestItemList",       "fileList",             "thumbnailRequest",
      "taskIDList",           "actionResultList",     "commandList",          "customMetadata",
      "filePath",             "taskItemID",           "errorInfo",            "fileContent",
      "deleteOnDisk",         "mediaUseLocalFile",    "roughCutUseLocalFile", "result",
      "percentage",           "allowExit",            "host"};
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = ACMessage; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("browserID",            "browserID",            F::kAttribute,     "ID",              kBoth,          "browserID",            R"("")",   R"("sample-library")"), &M::browserID},
      Field{Info("taskID",               "taskID",               F::kGuidAttribute, "ID",              kBoth,          "taskID",               R"("")",   R"("5b0e6a52-4f0d-4c1e-9a3b-1d2c3e4f5a60")"), &M::taskID},
      Field{Info("msgID",                "msgID",                F::kGuidAttribute, "ID",              kBoth,          "msgID",                R"("")",   R"("7c1f8b63-5a1e-4d2f-8b4c-2e3d4f5a6b71")"), &M::msgID},
      Field{Own(Info("assetMediaInfoList",   "assetMediaInfoList",   F::kList,          "assetMediaInfo",  kBoth,          "assetMediaInfoList",   "[]",      "[{}]"), "WriteAssetMediaInfoList, DecodeAssetMediaInfoList: the source flags steer how entries read"), &M::assetMediaInfoList},
      Field{Own(Info("assetItemList",        "assetItemList",        F::kList,          "assetItem",       kBoth,          "assetItemList",        "[]",      "[{}]"), "WriteAssetItemList, DecodeAssetItemList: numbered entries, nested lists"), &M::assetItemList},
      Field{Own(Info("filePath",             "filePath",             F::kAttribute,     "path",            kBoth,          "filePath",             R"("")",   R"("/media/roughcut.prproj")"), "ReadOwn: an empty path attribute is read as given"), &M::filePath},
      Field{Info("taskItemID",           "taskItemID",           F::kGuidAttribute, "ID",              kBoth,          "taskItemID",           R"("")",   R"("9e3a0d85-7c3a-4f41-ad6e-4a5b6c7d8e93")"), &M::taskItemID},
      Field{Info("errorInfo",            "errorInfo",            F::kText,          nullptr,           kBoth,          "errorInfo",            R"("")",   R"("The file is locked.")"), &M::errorInfo},
      Field{Info("fileContent",          "fileContent",          F::kText,          nullptr,           kBoth,          "fileContent",          R"("")",   R"("<sequence/>")"), &M::fileContent},
      Field{Own(Info("mediaUseLocalFile",    "mediaUseLocalFile",    F::kTriState,      nullptr,           kBoth,          "mediaUseLocalFile",    "-1",      "1"), "ReadSourceFlags: exact \"true\", read before the lists it steers"), &M::mediaUseLocalFile},
      Field{Own(Info("roughCutUseLocalFile", "roughCutUseLocalFile", F::kTriState,      nullptr,           kBoth,          "roughCutUseLocalFile", "-1",      "1"), "ReadSourceFlags: exact \"true\", read before the lists it steers"), &M::roughCutUseLocalFile},
      Field{Info("deleteOnDisk",         "deleteOnDisk",         F::kTriState,      nullptr,           kBoth,          "deleteOnDisk",         "-1",      "0"), &M::deleteOnDisk},
      Field{Info("result",               "result",               F::kText,          nullptr,           kBoth,          "result",               R"("")",   R"("OK")"), &M::result},
      Field{Own(Info("ingestItemList",       "ingestItemList",       F::kList,          "ingestItem",      kBoth,          "ingestItemList",       "[]",      "[{}]"), "WriteIngestItemList, DecodeIngestItemList"), &M::ingestItemList},
      Field{Own(Info("fileList",             "fileList",             F::kList,          "filePath",        kBoth,          "fileList",             "[]",      R"(["/media/clip1.mxf"])"), "WriteFileList, DecodeAttributeList: non-empty paths"), &M::fileList},
      Field{Info("percentage",           "percentage",           F::kDecimal,       nullptr,           kBoth,          "percentage",           "-1",      "40"), &M::percentage},
      Field{Own(Info("thumbnailRequest",     "thumbnailRequest",     F::kRecord,        nullptr,           kBoth,          "thumbnailRequest",     "{}",      "{}"), "WriteThumbnailRequest: left out without a clip or a time"), &M::thumbnailRequest},
      Field{Info("allowExit",            "allowExit",            F::kTriState,      nullptr,           kBoth,          "allowExit",            "-1",      "1"), &M::allowExit},
      Field{Own(Info("taskIDList",           "taskIDList",           F::kList,          "taskID",          kBoth,          "taskIDList",           "[]",      R"(["5b0e6a52-4f0d-4c1e-9a3b-1d2c3e4f5a60"])"), "WriteTaskIDList, DecodeTaskIDList: non-empty IDs"), &M::taskIDList},
      Field{Own(Info("actionResultList",     "actionResultList",     F::kList,          "actionResult",    kBoth,          "actionResultList",     "[]",      "[{}]"), "WriteActionResultList, DecodeActionResultList"), &M::actionResultList},
      Field{Own(Info("commandList",          "commandList",          F::kList,          "command",         kBoth,          "commandList",          "[]",      R"(["refresh"])"), "WriteCommandList, DecodeAttributeList: non-empty IDs"), &M::commandList},
      Field{Info("host",                 "host",                 F::kAttribute,     "ID",              D::kWrittenOnly, "host",                R"("")",   R"("TSSL")"), &M::host},
      Field{Own(Info("fileInfoList",         "fileInfoList",         F::kList,          "fileInfo",        D::kReadOnly,   "fileInfoList",         "[]",      "[{}]"), "DecodeFileInfoList"), &M::fileInfoList},
      Field{Own(Info("customMetadata",       "customMetadata",       F::kRecord,        nullptr,           kBoth,          "customMetadata",       "{}",      "{}"), "WriteOwn: left out when empty"), &M::customMetadata},
      Field{Info("event",                "event",                F::kRecord,        nullptr,           D::kReadOnly,   "event",                "{}",      "{}"), &M::event},
      Field{Info("unassociatedMetadataList", nullptr,            F::kNone,          nullptr,           D::kNone,       "unassociatedMetadataList", "[]",  "[{}]"), &M::unassociatedMetadataList},
      Field{Info("unassociatedMetadataValue", nullptr,           F::kNone,          nullptr,           D::kNone,       "unassociatedMetadataValue", "0",  "1"), &M::unassociatedMetadataValue});
  }();
};

template <> struct Fields<ThumbnailRequest> {
  static constexpr std::string_view kName = "ThumbnailRequest";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::kBoth; using F = XmlForm; using M = ThumbnailRequest;
    return std::make_tuple(
      Field{Info("assetID",   "assetID",   F::kGuidText, nullptr, kBoth, "assetID",   R"("")", R"("2a4c6e80-1b3d-4f5a-8c7e-9f0a1b2c3d4e")"), &M::assetID},
      Field{Info("clipPath",  "clipPath",  F::kText,     nullptr, kBoth, "clipPath",  R"("")", R"("/media/clip1.mxf")"), &M::clipPath},
      Field{Info("thumbPath", "thumbPath", F::kText,     nullptr, kBoth, "thumbPath", R"("")", R"("/cache/clip1.jpg")"), &M::thumbPath},
      Field{Info("startTime", "startTime", F::kTicks,    nullptr, kBoth, "startTime", "null",  "254016000000"), &M::startTime});
  }();
};

template <> struct Fields<MinimumMetadataInfo> {
  static constexpr std::string_view kName = "MinimumMetadataInfo";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = MinimumMetadataInfo;
    return std::make_tuple(
      Field{Own(Info("namespaces",     "namespace",      F::kList, nullptr,   kBoth, "namespaces",     "[]",    "[{}]"), "WriteNamespaces, ReadNamespaces: URI and prefix attributes, an element per property, the prefix declared where a property uses it"), &M::namespaces},
      Field{Own(Info("keywords",       "keywords",       F::kList, "keyword", kBoth, "keywords",       "[]",    R"(["interview"])"), "WriteKeywords, ReadKeywords: a keyword element each, empty ones left out"), &M::keywords},
      Field{Info("storeEmptyInfo", "storeEmptyInfo", F::kFlag, nullptr,   kBoth, "storeEmptyInfo", "false", "true"), &M::storeEmptyInfo});
  }();
};

template <> struct Fields<CustomMetadataInfo> {
  static constexpr std::string_view kName = "CustomMetadataInfo";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = CustomMetadataInfo; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("stringSet",       nullptr,           F::kNone,   nullptr, D::kNone, "stringSet",       "[]", R"(["shot-list"])"), &M::stringSet},
      Field{Own(Info("minimumMetadata", "minimumMetadata", F::kRecord, nullptr, kBoth,    "minimumMetadata", "{}", "{}"), "WriteOwn: left out when empty"), &M::minimumMetadata});
  }();
};

template <> struct Fields<EventInfo> {
  static constexpr std::string_view kName = "EventInfo";
  static constexpr auto kRows = [] {
    using detail::Info; using F = XmlForm; using M = EventInfo; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("eventType",   "eventType",   F::kText, nullptr, D::kReadOnly, "eventType",   R"("")", R"("WARN")"), &M::eventType},
      Field{Info("eventString", "eventString", F::kText, nullptr, D::kReadOnly, "eventString", R"("")", R"("Disk almost full")"), &M::eventString},
      Field{Info("showMessage", "showMessage", F::kFlag, nullptr, D::kReadOnly, "showMessage", "false", "true"), &M::showMessage});
  }();
};

template <> struct Fields<AssetMediaInfoValues> {
  static constexpr std::string_view kName = "AssetMediaInfo";
  // The order the encoder writes an entry's elements in, by member; the reviewed
  // traces pin it. Fields that share an element are written by the first of them.
  static constexpr std::array<std::string_view, 12> kXmlWriteOrder = {
      "GetMediaPath",  "GetAliasName",      "GetForceLoadFromLocalDisk", "GetAssetMediaInfoGUID",
      "GetAssetMediaType", "GetXMPString",  "GetCustomMetadata",         "GetFileContent",
      "GetRateTimeBase",   "GetRateNtsc",   "GetCreateTime",             "GetLastModifyTime"};
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = AssetMediaInfoValues; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("GetAssetMediaInfoGUID",     "assetID",                          F::kGuidAttribute, "ID",   kBoth,    "AssetMediaInfoGUID",     R"("")",  R"("3b5d7f91-2c4e-4a6b-9d8f-0a1b2c3d4e5f")"), &M::guid},
      Field{Info("GetAssetMediaType",         "type",                             F::kMediaType,     nullptr, kBoth,   "AssetMediaType",         "0",      "1"), &M::type},
      Field{Info("GetMediaPath",              "filePath",                         F::kAttribute,     "path", kBoth,    "MediaPath",              R"("")",  R"("/media/clip1.mxf")"), &M::mediaPath},
      Field{Info("GetAliasName",              "aliasName",                        F::kAttribute,     "name", kBoth,    "AliasName",              R"("")",  R"("clip1.mxf")"), &M::aliasName},
      Field{Own(Info("GetRateNtsc",               "rate/ntsc",                        F::kText,          nullptr, kBoth,   "RateNtsc",               R"("")",  R"("FALSE")"), "WriteMediaRate, ReadMediaRate: both in one rate element, written only when both are set"), &M::rateNtsc},
      Field{Own(Info("GetRateTimeBase",           "rate/timebase",                    F::kText,          nullptr, kBoth,   "RateTimeBase",           R"("")",  R"("25")"), "WriteMediaRate, ReadMediaRate: both in one rate element, written only when both are set"), &M::rateTimeBase},
      Field{Own(Info("GetCreateTime",             "libraryMetadata/fileCreationTime", F::kText,          nullptr, kBoth,   "CreateTime",             R"("")",  R"("2026-03-02T09:15:00Z")"), "WriteFileTimes, ReadFileTimes: both in one libraryMetadata element, written only when both are set"), &M::createTime},
      Field{Own(Info("GetLastModifyTime",         "libraryMetadata/fileLastModificationTime", F::kText,  nullptr, kBoth,   "LastModifyTime",         R"("")",  R"("2026-03-02T10:40:00Z")"), "WriteFileTimes, ReadFileTimes: both in one libraryMetadata element, written only when both are set"), &M::lastModifyTime},
      Field{Own(Info("GetCustomMetadata",         "fileMetadata/customMetadata",      F::kEscapedText,   nullptr, kBoth,   "CustomMetadata",         R"("")",  R"("<scene>12</scene>")"), "WriteFileMetadata, ReadFileMetadata: both in one fileMetadata element, always written; escaped once more"), &M::customMetadata},
      Field{Info("GetFileContent",            "fileContent",                      F::kText,          nullptr, kBoth,   "FileContent",            R"("")",  R"("")"), &M::fileContent},
      Field{Own(Info("GetForceLoadFromLocalDisk", "forceLoadFromLoalDisk",            F::kTriState,      nullptr, kBoth,   "ForceLoadFromLocalDisk", "-1",     "1"), "ReadFileMetadata: exact \"true\", else the message's mediaUseLocalFile; it decides whether a master clip's packet comes from the cache and is not kept"), &M::forceLoad},
      Field{Own(Info("GetXMPString",              "fileMetadata/xmp",                 F::kXmpPacket,     nullptr, kBoth,   "XMPString",              "null",   R"("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>")"), "WriteFileMetadata, ReadFileMetadata: both in one fileMetadata element, always written; the packet between CDATA markers, a master clip's from the cache when it loads from local disk"), &M::xmp},
      Field{Own(Info("GetNeedSavePreCheck",       nullptr,                            F::kNone,          nullptr, D::kNone, "NeedSavePreCheck",      "false",  "true"), "ReadNeedSavePreCheck: the message's source flag of the entry's kind"), &M::needSavePreCheck});
  }();
};

template <> struct Fields<AssetItemValues> {
  static constexpr std::string_view kName = "AssetItem";
  // The order the encoder writes an entry's elements in, by member, as for the media info.
  static constexpr std::array<std::string_view, 13> kXmlWriteOrder = {
      "GetMediaPath",  "GetAssetMediaInfoGUID", "GetParentGUID",     "GetAssetGUID",     "GetAssetClipItemGuid",
      "GetAssetMarkerGuid", "GetInPoint",       "GetDuration",       "GetAssetName",     "GetAssetMediaType",
      "GetRelativePath",    "GetAssetMetadata", "GetSubAssetItemList"};
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = AssetItemValues;
    return std::make_tuple(
      Field{Info("GetAssetGUID",           "assetID",       F::kGuidAttribute, "ID",        kBoth, "AssetGUID",          R"("")", R"("4c6e8a02-3d5f-4b7c-8e9f-1a2b3c4d5e6f")"), &M::assetGUID},
      Field{Info("GetParentGUID",          "parentAssetID", F::kGuidAttribute, "ID",        kBoth, "ParentGUID",         R"("")", R"("5d7f9b13-4e6a-4c8d-9f0a-2b3c4d5e6f70")"), &M::parentGUID},
      Field{Info("GetAssetMediaInfoGUID",  "mediaInfoID",   F::kGuidAttribute, "ID",        kBoth, "AssetMediaInfoGUID", R"("")", R"("3b5d7f91-2c4e-4a6b-9d8f-0a1b2c3d4e5f")"), &M::mediaInfoGUID},
      Field{Info("GetAssetClipItemGuid",   "clipItemID",    F::kGuidAttribute, "ID",        kBoth, "AssetClipItemGuid",  R"("")", R"("6e8a0c24-5f7b-4d9e-8a1b-3c4d5e6f7081")"), &M::clipItemGUID},
      Field{Info("GetAssetMarkerGuid",     "markerID",      F::kGuidAttribute, "ID",        kBoth, "AssetMarkerGuid",    R"("")", R"("7f9b1d35-6a8c-4e0f-9b2c-4d5e6f708192")"), &M::markerGUID},
      Field{Info("GetAssetMediaType",      "type",          F::kMediaType,     nullptr,     kBoth, "AssetMediaType",     "0",     "1"), &M::type},
      Field{Info("GetAssetName",           "name",          F::kText,          nullptr,     kBoth, "AssetName",          R"("")", R"("Interview A")"), &M::name},
      Field{Info("GetMediaPath",           "filePath",      F::kAttribute,     "path",      kBoth, "MediaPath",          R"("")", R"("/media/clip1.mxf")"), &M::mediaPath},
      Field{Info("GetRelativePath",        "relativePath",  F::kAttribute,     "path",      kBoth, "RelativePath",       R"("")", R"("clips/clip1.mxf")"), &M::relativePath},
      Field{Info("GetAssetMetadata",       "assetMetadata", F::kEscapedText,   nullptr,     kBoth, "AssetMetadata",      R"("")", R"("<rating>3</rating>")"), &M::assetMetadata},
      Field{Own(Info("GetInPoint",             "startTime",     F::kTicks,         nullptr,     kBoth, "InPoint",            "null",  "254016000000"), "WriteTimes, ReadTimes: one frameRate beside both tick counts"), &M::inPoint},
      Field{Own(Info("GetDuration",            "duration",      F::kTicks,         nullptr,     kBoth, "Duration",           "null",  "1270080000000"), "WriteTimes, ReadTimes: one frameRate beside both tick counts"), &M::duration},
      Field{Own(Info("GetSubAssetItemList",    "assetItemList", F::kList,          "assetItem", kBoth, "SubAssetItemList",   "[]",    "[]"), "WriteAssetItemList, DecodeAssetItemList: numbered entries a level deeper, left unread while roughCutUseLocalFile is true"), &M::subItems});
  }();
};

template <> struct Fields<DK::IngestItem> {
  static constexpr std::string_view kName = "IngestItem";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::kBoth; using F = XmlForm; using M = DK::IngestItem;
    return std::make_tuple(
      Field{Info("path",      "filePath",  F::kAttribute, "path",  kBoth, "path",      R"("")", R"("/media/card1/clip1.mxf")"), &M::path},
      Field{Info("aliasName", "aliasName", F::kText,      nullptr, kBoth, "aliasName", R"("")", R"("Interview A")"), &M::aliasName});
  }();
};

template <> struct Fields<DK::ActionResult> {
  static constexpr std::string_view kName = "ActionResult";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::Own; using detail::kBoth; using F = XmlForm; using M = DK::ActionResult;
    return std::make_tuple(
      Field{Info("assetID",        "assetID",                                  F::kGuidAttribute, "ID",    kBoth, "assetID",        R"("")", R"("4c6e8a02-3d5f-4b7c-8e9f-1a2b3c4d5e6f")"), &M::assetID},
      Field{Info("path",           "filePath",                                 F::kAttribute,     "path",  kBoth, "path",           R"("")", R"("/media/clip1.mxf")"), &M::path},
      Field{Info("resultCode",     "result",                                   F::kStatusCode,    nullptr, kBoth, "resultCode",     "0",     "0"), &M::resultCode},
      Field{Info("errorMessage",   "errorMessage",                             F::kText,          nullptr, kBoth, "errorMessage",   R"("")", R"("")"), &M::errorMessage},
      Field{Own(Info("createTime",     "libraryMetadata/fileCreationTime",         F::kText,          nullptr, kBoth, "createTime",     R"("")", R"("2026-03-02T09:15:00Z")"), "WriteFileTimes, ReadFileTimes: both in one libraryMetadata element, written only when both are set"), &M::createTime},
      Field{Own(Info("lastModifyTime", "libraryMetadata/fileLastModificationTime", F::kText,          nullptr, kBoth, "lastModifyTime", R"("")", R"("2026-03-02T10:40:00Z")"), "WriteFileTimes, ReadFileTimes: both in one libraryMetadata element, written only when both are set"), &M::lastModifyTime});
  }();
};

template <> struct Fields<DK::FileInfo> {
  static constexpr std::string_view kName = "FileInfo";
  static constexpr auto kRows = [] {
    using detail::Info; using F = XmlForm; using M = DK::FileInfo; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("assetID",        "assetID",                  F::kGuidAttribute, "ID",    D::kReadOnly, "assetID",        R"("")", R"("4c6e8a02-3d5f-4b7c-8e9f-1a2b3c4d5e6f")"), &M::assetID},
      Field{Info("path",           "filePath",                 F::kAttribute,     "path",  D::kReadOnly, "path",           R"("")", R"("/media/clip1.xmp")"), &M::path},
      Field{Info("lastModifyTime", "fileLastModificationTime", F::kText,          nullptr, D::kReadOnly, "lastModifyTime", R"("")", R"("2026-03-02T10:40:00Z")"), &M::lastModifyTime});
  }();
};

template <> struct Fields<DK::NamespaceMetadata> {
  static constexpr std::string_view kName = "NamespaceMetadata";
  static constexpr auto kRows = [] {
    using detail::Info; using detail::kBoth; using F = XmlForm; using M = DK::NamespaceMetadata;
    return std::make_tuple(
      Field{Info("uri",        "namespace", F::kAttribute,   "URI",    kBoth, "uri",        R"("")", R"("http://ns.example.com/shoot/1.0/")"), &M::uri},
      Field{Info("prefix",     "namespace", F::kAttribute,   "prefix", kBoth, "prefix",     R"("")", R"("shoot")"), &M::prefix},
      Field{Info("properties", "*",         F::kPropertyMap, nullptr,  kBoth, "properties", "{}",    R"({"scene":"12"})"), &M::properties});
  }();
};

template <> struct Fields<DK::UnassociatedMetadata> {
  static constexpr std::string_view kName = "UnassociatedMetadata";
  static constexpr auto kRows = [] {
    using detail::Info; using F = XmlForm; using M = DK::UnassociatedMetadata; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("key",   nullptr, F::kNone, nullptr, D::kNone, "key",   R"("")", R"("reel")"), &M::key},
      Field{Info("value", nullptr, F::kNone, nullptr, D::kNone, "value", R"("")", R"("A001")"), &M::value});
  }();
};

template <> struct Fields<DK::RoughCutClipRecord> {
  static constexpr std::string_view kName = "RoughCutClipRecord";
  static constexpr auto kRows = [] {
    using detail::Info; using F = XmlForm; using M = DK::RoughCutClipRecord; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("clipGuidText",  nullptr, F::kNone, nullptr, D::kNone, "clipGuidText",  R"("")", R"("6e8a0c24-5f7b-4d9e-8a1b-3c4d5e6f7081")"), &M::clipGuidText},
      Field{Info("clipMediaPath", nullptr, F::kNone, nullptr, D::kNone, "clipMediaPath", R"("")", R"("/media/clip1.mxf")"), &M::clipMediaPath},
      Field{Info("clipName",      nullptr, F::kNone, nullptr, D::kNone, "clipName",      R"("")", R"("Interview A")"), &M::clipName},
      Field{Info("trackIndex",    nullptr, F::kNone, nullptr, D::kNone, "trackIndex",    "0",     "1"), &M::trackIndex},
      Field{Info("inPoint",       nullptr, F::kNone, nullptr, D::kNone, "inPoint",       "0",     "254016000000"), &M::inPoint},
      Field{Info("duration",      nullptr, F::kNone, nullptr, D::kNone, "duration",      "0",     "1270080000000"), &M::duration});
  }();
};

template <> struct Fields<DK::RoughCutClipList> {
  static constexpr std::string_view kName = "RoughCutClipList";
  static constexpr auto kRows = [] {
    using detail::Info; using F = XmlForm; using M = DK::RoughCutClipList; using D = XmlDirection;
    return std::make_tuple(
      Field{Info("clips",        nullptr, F::kNone, nullptr, D::kNone, "clips",        "[]",    "[{}]"), &M::clips},
      Field{Info("rateTimeBase", nullptr, F::kNone, nullptr, D::kNone, "rateTimeBase", R"("")", R"("25")"), &M::rateTimeBase},
      Field{Info("rateNtsc",     nullptr, F::kNone, nullptr, D::kNone, "rateNtsc",     R"("")", R"("FALSE")"), &M::rateNtsc});
  }();
};

// clang-format on

// Whether the protocol describes the record's fields.
template <class Record, class = void>
struct IsDescribed : std::false_type {};
template <class Record>
struct IsDescribed<Record, std::void_t<decltype(Fields<Record>::kRows)>> : std::true_type {};
template <class Record>
inline constexpr bool kIsDescribed = IsDescribed<Record>::value;

// Calls f(info, member pointer) for each field of the record, in order.
template <class Record, class F>
constexpr void ForEachField(F&& f) {
  std::apply([&](const auto&... field) { (f(field.info, field.member), ...); }, Fields<Record>::kRows);
}

template <class Record>
constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(Fields<Record>::kRows)>>;

// What the rows say of the record's fields, without the members.
template <class Record>
constexpr std::array<FieldInfo, kFieldCount<Record>> FieldInfos() {
  return std::apply([](const auto&... field) { return std::array<FieldInfo, sizeof...(field)>{field.info...}; },
                    Fields<Record>::kRows);
}

// Calls f(std::type_identity<Record>{}) for each record of the protocol, the message first.
template <class F>
void ForEachRecord(F&& f) {
  [&]<class... Record>(std::type_identity<Record>...) { (f(std::type_identity<Record>{}), ...); }(
      std::type_identity<ACMessage>{}, std::type_identity<ThumbnailRequest>{}, std::type_identity<CustomMetadataInfo>{},
      std::type_identity<MinimumMetadataInfo>{}, std::type_identity<EventInfo>{},
      std::type_identity<AssetMediaInfoValues>{}, std::type_identity<AssetItemValues>{},
      std::type_identity<DK::IngestItem>{}, std::type_identity<DK::ActionResult>{}, std::type_identity<DK::FileInfo>{},
      std::type_identity<DK::NamespaceMetadata>{}, std::type_identity<DK::UnassociatedMetadata>{},
      std::type_identity<DK::RoughCutClipList>{}, std::type_identity<DK::RoughCutClipRecord>{});
}

}  // namespace AC::protocol
