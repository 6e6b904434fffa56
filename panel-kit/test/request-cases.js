// Requests of every kind with the fields each carries, shared by the tests that
// decode them through the plug-in and those that validate them with the schema.
import { actionResult, assetItem, mediaInfo } from "./support.js";

export const G = (n) => `5B1D9C2E-7A3F-4E8B-9C1D-${n.toString(16).toUpperCase().padStart(12, "0")}`;
export const ids = { browserID: "AssetPanel-1", taskID: G(0x7d), msgID: G(1) };
export const TICKS = 254016000000;

const clip = mediaInfo({
  AssetMediaInfoGUID: G(0xa1),
  AssetMediaType: 1,
  MediaPath: "clips/anchor.mxf",
  AliasName: "anchor",
  XMPString: '<x:xmpmeta xmlns:x="urn:example:xmp-meta/">\r\n</x:xmpmeta>',
  CustomMetadata: "<note>Take &amp; notes</note>",
  RateTimeBase: "25",
  RateNtsc: "false",
  CreateTime: "2024-01-01T10:00:00Z",
  LastModifyTime: "2024-02-02T10:00:00Z",
});
const roughCut = mediaInfo({
  AssetMediaInfoGUID: G(0xb1),
  AssetMediaType: 3,
  MediaPath: "cuts/news.rcut",
  FileContent: "<roughCut>\n<clip/></roughCut>",
});
const item1 = assetItem({
  AssetGUID: G(0xa1),
  AssetMediaInfoGUID: G(0xa1),
  AssetMediaType: 1,
  AssetName: "anchor",
  MediaPath: "clips/anchor.mxf",
  InPoint: 0,
  Duration: 10 * TICKS,
  AssetClipItemGuid: G(0xc1),
  AssetMarkerGuid: G(0xd1),
  RelativePath: "clips/anchor.mxf",
  AssetMetadata: '<meta rating="5"/>',
});
const item2 = assetItem({
  AssetGUID: G(0xa2),
  AssetMediaType: 2,
  AssetName: "weather",
  ParentGUID: G(0xa1),
  Duration: 3 * TICKS,
});
const roughCutItem = assetItem({
  AssetGUID: G(0xb1),
  AssetMediaInfoGUID: G(0xb1),
  AssetMediaType: 3,
  MediaPath: "cuts/news.rcut",
  AssetName: "news",
  SubAssetItemList: [
    assetItem({
      AssetGUID: G(0xb2),
      ParentGUID: G(0xb1),
      AssetMediaType: 4,
      InPoint: TICKS,
      Duration: TICKS,
      SubAssetItemList: [assetItem({ AssetGUID: G(0xb3), AssetMediaType: 4 })],
    }),
  ],
});
const metadata = {
  stringSet: [],
  minimumMetadata: {
    namespaces: [{ uri: "http://ns.example.com/shoot/1.0/", prefix: "shoot", properties: { scene: "12", take: "3" } }],
    keywords: ["exterior", "interview"],
    storeEmptyInfo: true,
  },
};

// Each request with the fields it carries. `reads` gives what the decoder makes
// of fields it reads its own way (a media info's force-load flag is not kept; the
// save pre-check follows the source flags).
export const CASES = [
  { name: "RegisterBrowser", fields: {} },
  { name: "OpenIngestDialog", fields: {} },
  { name: "ImportXMP", fields: { fileList: ["clips/anchor.mxf"], taskItemID: G(9) } },
  {
    name: "UpdateXMPWithCustomData",
    fields: {
      assetMediaInfoList: [{ ...clip, ForceLoadFromLocalDisk: 0 }],
      customMetadata: metadata,
      mediaUseLocalFile: 1,
    },
    reads: { assetMediaInfoList: [{ ...clip, NeedSavePreCheck: true }] },
  },
  {
    name: "FinishImportFile",
    fields: {
      taskItemID: G(9),
      actionResultList: [actionResult({ assetID: G(2), path: "clips/a.mxf", createTime: "c", lastModifyTime: "m" })],
    },
  },
  {
    name: "RequestThumbnail",
    fields: {
      taskItemID: G(9),
      thumbnailRequest: { assetID: G(3), clipPath: "clips/a.mxf", thumbPath: "t.jpg", startTime: 2 * TICKS },
    },
  },
  { name: "ExportAsset", fields: { assetItemList: [item1, item2], assetMediaInfoList: [clip] } },
  { name: "SendToSplicer", fields: { assetItemList: [item1, item2], assetMediaInfoList: [clip] } },
  { name: "OpenAsset", fields: { assetItemList: [item1], assetMediaInfoList: [clip] } },
  { name: "CreateRoughCut", fields: { filePath: "cuts/news.rcut", roughCutUseLocalFile: 1 } },
  { name: "AppendClips", fields: { assetItemList: [item1, item2] } },
  { name: "WriteXMPToDisk", fields: { assetMediaInfoList: [clip] } },
  { name: "ReadXMPFromDisk", fields: { assetMediaInfoList: [clip], taskItemID: G(9) } },
  { name: "WriteRoughCutToDisk", fields: { assetMediaInfoList: [roughCut], assetItemList: [roughCutItem] } },
  { name: "ReadRoughCutFromDisk", fields: { assetMediaInfoList: [roughCut], taskItemID: G(9) } },
  {
    name: "DeleteAsset",
    fields: { assetItemList: [item1], assetMediaInfoList: [clip], deleteOnDisk: 1, mediaUseLocalFile: 0 },
  },
  { name: "ExitApp", fields: { allowExit: 1 } },
  { name: "SelectAssets", fields: { assetItemList: [item2, item1], assetMediaInfoList: [clip] } },
  {
    name: "ReSyncAsset",
    fields: { fileInfoList: [{ assetID: G(4), path: "clips/anchor.xmp", lastModifyTime: "2024-02-02T10:00:00Z" }] },
  },
  { name: "RegisterMonitorXMP", fields: { fileList: ["clips/anchor.xmp", "clips/weather.xmp"] } },
  { name: "UnregisterMonitorXMP", fields: { fileList: ["clips/anchor.xmp"] } },
  { name: "RefreshXMP", fields: { assetMediaInfoList: [clip, roughCut] } },
  {
    name: "SaveAssetStatus",
    fields: {
      actionResultList: [
        actionResult({ assetID: G(5) }),
        actionResult({ assetID: G(6), resultCode: 0x80000000 | 0, errorMessage: "disk full" }),
      ],
    },
  },
  {
    name: "ReportEvent",
    fields: { event: { eventType: "WARN", eventString: "The card was removed", showMessage: true } },
  },
];
