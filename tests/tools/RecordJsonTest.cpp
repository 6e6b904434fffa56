// The canonical JSON form of the record: reading and writing it again gives the
// same text, a record given in part takes the defaults, and a field of the wrong
// type is reported with its path.
#include "RecordJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AC::tools::Json;

// Every field of the record set, in field order, with non-ASCII text (a character
// beyond the Basic Multilingual Plane included) wherever text is allowed.
const char kFullRecord[] = R"json({
  "browserID": "MediaCollection",
  "taskID": "6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F",
  "msgID": "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
  "assetMediaInfoList": [
    {
      "AssetMediaInfoGUID": "11111111-2222-4333-8444-555555555555",
      "AssetMediaType": 1,
      "MediaPath": "clips/caf\u00e9 \u2600.mxf",
      "AliasName": "caf\u00e9",
      "RateNtsc": "TRUE",
      "RateTimeBase": "30000",
      "CreateTime": "2001-02-03T04:05:06Z",
      "LastModifyTime": "2002-03-04T05:06:07Z",
      "CustomMetadata": "<CustomMetadataContent Duration=\"1\"/>",
      "FileContent": "<roughCut>\ud834\udd1e</roughCut>",
      "ForceLoadFromLocalDisk": 1,
      "XMPString": "<x:xmpmeta>\u00e9t\u00e9 \ud834\udd1e</x:xmpmeta>",
      "NeedSavePreCheck": true
    },
    {
      "AssetMediaInfoGUID": "",
      "AssetMediaType": 3,
      "MediaPath": "",
      "AliasName": "",
      "RateNtsc": "",
      "RateTimeBase": "",
      "CreateTime": "",
      "LastModifyTime": "",
      "CustomMetadata": "",
      "FileContent": "",
      "ForceLoadFromLocalDisk": -1,
      "XMPString": null,
      "NeedSavePreCheck": false
    }
  ],
  "assetItemList": [
    {
      "AssetGUID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
      "ParentGUID": "C0FFEE00-1234-4567-89AB-CDEF01234568",
      "AssetMediaInfoGUID": "C0FFEE00-1234-4567-89AB-CDEF01234569",
      "AssetClipItemGuid": "C0FFEE00-1234-4567-89AB-CDEF0123456A",
      "AssetMarkerGuid": "C0FFEE00-1234-4567-89AB-CDEF0123456B",
      "AssetMediaType": 3,
      "AssetName": "Journal du soir \u2014 \u00e9t\u00e9",
      "MediaPath": "cuts/soir.rcut",
      "RelativePath": "cuts",
      "AssetMetadata": "<meta/>",
      "InPoint": null,
      "Duration": null,
      "SubAssetItemList": [
        {
          "AssetGUID": "AAAAAAAA-1111-4111-8111-111111111111",
          "ParentGUID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
          "AssetMediaInfoGUID": "",
          "AssetClipItemGuid": "AAAAAAAA-1111-4111-8111-111111111111",
          "AssetMarkerGuid": "",
          "AssetMediaType": 4,
          "AssetName": "\u65b0\u95fb",
          "MediaPath": "clips/anchor.mxf",
          "RelativePath": "",
          "AssetMetadata": "",
          "InPoint": -254016000000,
          "Duration": 9223372036854775807,
          "SubAssetItemList": []
        }
      ]
    }
  ],
  "filePath": "cuts/caf\u00e9.rcut",
  "taskItemID": "7E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2D",
  "errorInfo": "\u00c9chec",
  "fileContent": "<roughCut/>",
  "mediaUseLocalFile": 1,
  "roughCutUseLocalFile": 0,
  "deleteOnDisk": -1,
  "result": "UserCanceled",
  "ingestItemList": [
    {"path": "card/\u00e9t\u00e9.mxf", "aliasName": "Take \u2460"}
  ],
  "fileList": ["clips/a.mxf", "clips/\u00e9.mxf"],
  "percentage": 100,
  "thumbnailRequest": {
    "assetID": "C0FFEE00-1234-4567-89AB-CDEF01234567",
    "clipPath": "clips/\u00e9.mxf",
    "thumbPath": "thumbs/\u00e9.jpg",
    "startTime": 508032000000
  },
  "allowExit": 0,
  "taskIDList": ["6F1C0B6E-3E3A-4C2B-9D4E-0A1B2C3D4E5F", ""],
  "actionResultList": [
    {
      "assetID": "11111111-2222-4333-8444-555555555555",
      "path": "clips/\u00e9.mxf",
      "resultCode": -2147483648,
      "errorMessage": "disque plein \u2639",
      "createTime": "2001-02-03T04:05:06Z",
      "lastModifyTime": "2002-03-04T05:06:07Z"
    }
  ],
  "commandList": ["open", "fermer \u00e0 cl\u00e9"],
  "host": "h\u00f4te",
  "fileInfoList": [
    {"assetID": "11111111-2222-4333-8444-555555555555", "path": "clips/\u00e9.mxf", "lastModifyTime": "2002-03-04T05:06:07Z"}
  ],
  "customMetadata": {
    "stringSet": ["alpha", "beta", "\u00e9t\u00e9"],
    "minimumMetadata": {
      "namespaces": [
        {
          "uri": "http://purl.org/dc/elements/1.1/",
          "prefix": "dc",
          "properties": {"creator": "Z\u00f6e", "title": "\u65b0\u95fb \ud834\udd1e"}
        }
      ],
      "keywords": ["news", "\u00e9t\u00e9"],
      "storeEmptyInfo": true
    }
  },
  "event": {"eventType": "WARN", "eventString": "attention \u26a0", "showMessage": true},
  "unassociatedMetadataList": [{"key": "cl\u00e9", "value": "valeur"}],
  "unassociatedMetadataValue": -7
})json";

TEST(RecordJson, FullRecordRoundTrips) {
  const Json json = Json::parse(kFullRecord);
  AC::ACMessage record;
  AC::tools::FromJson(json, "record", record);
  EXPECT_EQ(AC::tools::ToJson(record).dump(1), json.dump(1));

  // Spot checks that the text really went through the record, not around it.
  ASSERT_EQ(record.assetItemList.size(), 1u);
  EXPECT_EQ(record.assetItemList.front()->GetSubAssetItemList().front()->GetAssetName(), u"\u65b0\u95fb");
  ASSERT_TRUE(record.assetMediaInfoList.front()->GetXMPString());
  EXPECT_EQ(*record.assetMediaInfoList.front()->GetXMPString(),
            "<x:xmpmeta>\xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E</x:xmpmeta>");
  EXPECT_FALSE(record.assetMediaInfoList.back()->GetXMPString());
  EXPECT_EQ(record.thumbnailRequest.startTime.GetTicks(), 508032000000);
  EXPECT_EQ(record.assetItemList.front()->GetInPoint(), kilnmedia::kTime_Invalid);
}

TEST(RecordJson, PartialRecordTakesTheDefaults) {
  AC::ACMessage record;
  AC::tools::FromJson(Json::parse(R"({"allowExit":1,"fileList":["a"]})"), "record", record);
  AC::ACMessage expected;
  expected.allowExit = 1;
  expected.fileList = {u"a"};
  EXPECT_EQ(AC::tools::ToJson(record), AC::tools::ToJson(expected));
}

struct BadField {
  std::string json;
  std::string field;
};

TEST(RecordJson, WrongTypesNameTheFieldPath) {
  const std::vector<BadField> cases = {
      {R"({"percentage":"full"})", "record.percentage"},
      {R"({"taskID":"not a guid"})", "record.taskID"},
      {R"({"taskID":7})", "record.taskID"},
      {R"({"fileList":"a"})", "record.fileList"},
      {R"({"fileList":["a",2]})", "record.fileList[1]"},
      {R"({"assetMediaInfoList":[{"XMPString":5}]})", "record.assetMediaInfoList[0].XMPString"},
      {R"({"assetItemList":[{"SubAssetItemList":[{"Duration":1.5}]}]})",
       "record.assetItemList[0].SubAssetItemList[0].Duration"},
      {R"({"thumbnailRequest":{"clipPath":null}})", "record.thumbnailRequest.clipPath"},
      {R"({"customMetadata":{"minimumMetadata":{"storeEmptyInfo":1}}})",
       "record.customMetadata.minimumMetadata.storeEmptyInfo"},
      {R"({"actionResultList":[{"resultCode":4294967296}]})", "record.actionResultList[0].resultCode"},
      {R"({"noSuchField":1})", "record.noSuchField"},
      // Beyond 64 bits a tick count would wrap (2^63 to the invalid time, 2^64 - 1 to -1).
      {R"({"assetItemList":[{"InPoint":9223372036854775808}]})", "record.assetItemList[0].InPoint"},
      {R"({"thumbnailRequest":{"startTime":18446744073709551615}})", "record.thumbnailRequest.startTime"},
  };
  for (const BadField& c : cases) {
    AC::ACMessage record;
    try {
      AC::tools::FromJson(Json::parse(c.json), "record", record);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const AC::tools::JsonFieldError& error) {
      EXPECT_EQ(error.Field(), c.field) << c.json;
    }
  }
}

}  // namespace
