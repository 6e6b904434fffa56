// The names and values of the protocol: event names, the requests and
// notifications, the record's values, and the fields of each record as the
// record's JSON form names them. panel-kit/test/description.test.js checks every
// table here against the plug-in's own description (`ac-host describe`).

/**
 * Event name prefixes and the two start-up event names.
 * @type {Readonly<{request: string, notification: string, initInfo: string, initInfoStatus: string}>}
 */
export const EVENT_PREFIX = Object.freeze({
  request: "com.norvik.browser.event.",
  notification: "com.norvik.host.notification.",
  initInfo: "com.norvik.eabrowser.event.requestInitInfo",
  initInfoStatus: "com.norvik.eabrowser.event.requestInitInfoStatus",
});

/**
 * The 25 requests a panel may send, in the order the plug-in registers them,
 * each with the short name of the notification that usually answers it (the
 * answer is found by its msgID, whatever its name), or null for the requests
 * nobody answers.
 * @type {Readonly<Record<string, string | null>>}
 */
export const REQUESTS = Object.freeze({
  requestInitInfo: "requestInitInfoStatus",
  RegisterBrowser: "RegisterBrowserStatus",
  OpenIngestDialog: "OpenIngestDialogStatus",
  ImportXMP: "ImportXMPStatus",
  UpdateXMPWithCustomData: "UpdateXMPWithCustomDataStatus",
  FinishImportFile: null,
  RequestThumbnail: "RequestThumbnailStatus",
  ExportAsset: "ExportAssetStatus",
  SendToSplicer: "SendToSplicerStatus",
  OpenAsset: "OpenAssetStatus",
  CreateRoughCut: "CreateRoughCutStatus",
  AppendClips: "AppendClipsStatus",
  WriteXMPToDisk: "WriteXMPToDiskStatus",
  ReadXMPFromDisk: "ReadXMPFromDiskStatus",
  WriteRoughCutToDisk: "WriteRoughCutToDiskStatus",
  ReadRoughCutFromDisk: "ReadRoughCutFromDiskStatus",
  DeleteAsset: "DeleteAssetStatus",
  ExitApp: null,
  SelectAssets: "SelectAssetsStatus",
  ReSyncAsset: "ReSyncAssetStatus",
  RegisterMonitorXMP: "RegisterMonitorXMPStatus",
  UnregisterMonitorXMP: "UnregisterMonitorXMPStatus",
  RefreshXMP: "RefreshXMPStatus",
  SaveAssetStatus: null,
  ReportEvent: null,
});

/**
 * The notifications the host sends, each with the form it is written in:
 * "plain" (the serialisation as it stands) or "unescaped" (XMP packet in a real
 * CDATA section, metadata escaped once, markup values as markup).
 * @type {Readonly<Record<string, "plain" | "unescaped">>}
 */
export const NOTIFICATIONS = Object.freeze({
  RegisterBrowserStatus: "plain",
  OpenIngestDialogStatus: "plain",
  StartIngest: "plain",
  FinishIngest: "plain",
  CancelIngest: "plain",
  PauseIngest: "plain",
  ResumeIngest: "plain",
  IngestItemsReady: "plain",
  ReadXMPFromDiskStatus: "unescaped",
  ReadRoughCutFromDiskStatus: "unescaped",
  ImportXMPStatus: "unescaped",
  RequestThumbnailStatus: "plain",
  OpenAssetStatus: "plain",
  CloseAsset: "plain",
  CreateRoughCutStatus: "unescaped",
  SaveAsset: "unescaped",
  WriteXMPToDiskStatus: "plain",
  XMPFileTimeChanged: "plain",
  WriteRoughCutToDiskStatus: "plain",
  AppendClipsStatus: "plain",
  SendToSplicerStatus: "plain",
  DeleteAssetStatus: "plain",
  AssetDirty: "plain",
  AppExit: "plain",
  ExportAssetStatus: "plain",
  FileChanged: "plain",
  CreateRoughCut: "plain",
  AppendClips: "plain",
  SelectAssetsStatus: "plain",
  RegisterMonitorXMPStatus: "plain",
  UnregisterMonitorXMPStatus: "plain",
  RefreshXMPStatus: "plain",
  XMPChanged: "plain",
  ReSyncAssetStatus: "plain",
  UpdateXMPWithCustomDataStatus: "unescaped",
});

/** Media types of `AssetMediaType`. */
export const MEDIA_TYPE = Object.freeze({ unknown: 0, masterClip: 1, subClip: 2, roughCut: 3, rcSubClip: 4 });

/** Status codes of an action result's `resultCode` (signed 32-bit). */
export const RESULT_CODE = Object.freeze({
  OK: 0,
  ERROR: 0x80000000 | 0,
  Ignore: 0xa00f000b | 0,
  UserCanceled: 0xa00f0007 | 0,
});

/** Ticks in one second: the unit of `InPoint`, `Duration` and `startTime`. */
export const TICKS_PER_SECOND = 254016000000;

/**
 * The fields of each record a panel writes or reads, in the order of the record's
 * JSON form. A request may give only these keys.
 * @type {Readonly<Record<string, readonly string[]>>}
 */
export const FIELDS = Object.freeze({
  ACMessage: Object.freeze([
    "browserID",
    "taskID",
    "msgID",
    "assetMediaInfoList",
    "assetItemList",
    "filePath",
    "taskItemID",
    "errorInfo",
    "fileContent",
    "mediaUseLocalFile",
    "roughCutUseLocalFile",
    "deleteOnDisk",
    "result",
    "ingestItemList",
    "fileList",
    "percentage",
    "thumbnailRequest",
    "allowExit",
    "taskIDList",
    "actionResultList",
    "commandList",
    "host",
    "fileInfoList",
    "customMetadata",
    "event",
    "unassociatedMetadataList",
    "unassociatedMetadataValue",
  ]),
  AssetMediaInfo: Object.freeze([
    "AssetMediaInfoGUID",
    "AssetMediaType",
    "MediaPath",
    "AliasName",
    "RateNtsc",
    "RateTimeBase",
    "CreateTime",
    "LastModifyTime",
    "CustomMetadata",
    "FileContent",
    "ForceLoadFromLocalDisk",
    "XMPString",
    "NeedSavePreCheck",
  ]),
  AssetItem: Object.freeze([
    "AssetGUID",
    "ParentGUID",
    "AssetMediaInfoGUID",
    "AssetClipItemGuid",
    "AssetMarkerGuid",
    "AssetMediaType",
    "AssetName",
    "MediaPath",
    "RelativePath",
    "AssetMetadata",
    "InPoint",
    "Duration",
    "SubAssetItemList",
  ]),
  IngestItem: Object.freeze(["path", "aliasName"]),
  ActionResult: Object.freeze(["assetID", "path", "resultCode", "errorMessage", "createTime", "lastModifyTime"]),
  FileInfo: Object.freeze(["assetID", "path", "lastModifyTime"]),
  NamespaceMetadata: Object.freeze(["uri", "prefix", "properties"]),
  ThumbnailRequest: Object.freeze(["assetID", "clipPath", "thumbPath", "startTime"]),
  EventInfo: Object.freeze(["eventType", "eventString", "showMessage"]),
  CustomMetadataInfo: Object.freeze(["stringSet", "minimumMetadata"]),
  MinimumMetadataInfo: Object.freeze(["namespaces", "keywords", "storeEmptyInfo"]),
});

// The range of a tick time, a signed 64-bit count; its least value means "not set".
export const INT64_MIN = -(2n ** 63n);
export const INT64_MAX = 2n ** 63n - 1n;

/** The texts of the media types, by `AssetMediaType`. */
export const MEDIA_TYPE_TEXT = Object.freeze(["unKnown", "masterClip", "subClip", "roughCut", "rcSubClip"]);

const GUID_TEXT = /^(\{)?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})(\})?$/;
const NULL_GUID = "00000000-0000-0000-0000-000000000000";

/**
 * GUID text as the plug-in writes it (upper case, no braces), "" for the null
 * GUID, or undefined for text that is no GUID (8-4-4-4-12 hexadecimal digits,
 * with one pair of braces or none).
 * @param {string} text
 * @returns {string | undefined}
 */
export function canonicalGuid(text) {
  const match = GUID_TEXT.exec(text);
  if (!match || Boolean(match[1]) !== Boolean(match[3])) return undefined;
  const canonical = match[2].toUpperCase();
  return canonical === NULL_GUID ? "" : canonical;
}
