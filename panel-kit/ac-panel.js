// The panel kit: speaks the plug-in's browser-panel protocol from any page.
//
// Plain ES module, no build step, no dependency. It builds the `browserMessage`
// documents of the 25 requests from plain objects, parses `hostNotification`
// documents into plain objects named as in the record's JSON form
// (docs/reference-host.md), and correlates answers with requests over any
// transport that can send an event and hand over the events it receives.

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
 * The one error type of the kit. `code` says what went wrong:
 * "usage" (a call the kit cannot carry out: unknown request, unusable field),
 * "malformed" (a payload that is not the document it should be),
 * "timeout", "result" (the answer's result is ERROR; see `notification`),
 * "closed" (the client or transport was closed), "transport" (sending failed),
 * "host" (the live bridge refused a host action).
 */
export class AcPanelError extends Error {
  /**
   * @param {string} code
   * @param {string} message
   * @param {{notification?: object, cause?: unknown}} [details]
   */
  constructor(code, message, details = {}) {
    super(message, details.cause === undefined ? undefined : { cause: details.cause });
    this.name = "AcPanelError";
    /** @type {string} */
    this.code = code;
    if (details.notification !== undefined) {
      /** @type {object | undefined} */
      this.notification = details.notification;
    }
  }
}

// --- Text ---------------------------------------------------------------------

// Characters XML 1.0 can carry; a lone surrogate is not one of them.
const NOT_XML_CHAR = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u;
const NAME_START =
  "A-Z_a-z:\\u00C0-\\u00D6\\u00D8-\\u00F6\\u00F8-\\u02FF\\u0370-\\u037D\\u037F-\\u1FFF\\u200C-\\u200D" +
  "\\u2070-\\u218F\\u2C00-\\u2FEF\\u3001-\\uD7FF\\uF900-\\uFDCF\\uFDF0-\\uFFFD\\u{10000}-\\u{EFFFF}";
const XML_NAME = new RegExp(`^[${NAME_START}][${NAME_START}\\-.0-9\\u00B7\\u0300-\\u036F\\u203F-\\u2040]*$`, "u");
const GUID_TEXT = /^(\{)?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})(\})?$/;
const NULL_GUID = "00000000-0000-0000-0000-000000000000";
const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;
const WRITER_RATE = "f254016000000";
const MAX_ITEM_NESTING = 256;

function checkChars(value, where) {
  const bad = NOT_XML_CHAR.exec(value);
  if (bad) {
    const code = bad[0].codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
    throw new AcPanelError("usage", `${where}: U+${code} cannot be carried by XML`);
  }
  return value;
}

// Element text: "]]>" cannot form, and a CR is a reference so that the parser
// does not turn it into a line feed.
function escapeText(value, where) {
  return checkChars(value, where).replace(/[&<>\r]/g, (c) => TEXT_REFS[c]);
}
const TEXT_REFS = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\r": "&#xD;" };

// Attribute values (double quotes): tab, line feed and CR as references, which
// the parser would otherwise turn into spaces.
function escapeAttribute(value, where) {
  return checkChars(value, where).replace(/[&<>"\t\n\r]/g, (c) => ATTRIBUTE_REFS[c]);
}
const ATTRIBUTE_REFS = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "\t": "&#x9;",
  "\n": "&#xA;",
  "\r": "&#xD;",
};

// The metadata texts' own level of escaping (the plug-in undoes exactly these five).
function encodeReserved(value) {
  return value.replace(/[&<>"']/g, (c) => RESERVED_REFS[c]);
}
const RESERVED_REFS = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };
function decodeReserved(value) {
  return value.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => RESERVED_CHARS[name]);
}
const RESERVED_CHARS = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

// --- Building requests --------------------------------------------------------

const RECORD_FIELDS = [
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
];
const MEDIA_INFO_FIELDS = [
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
];
const ASSET_ITEM_FIELDS = [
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
];
const MEDIA_TYPE_TEXT = ["unKnown", "masterClip", "subClip", "roughCut", "rcSubClip"];
const RESULT_WORDS = ["OK", "ERROR", "Ignore", "UserCanceled", "Dirty", "Undirty"];

// Lists whose first entry the plug-in takes without looking: a request without
// one is dropped by the host and never answered, so it is refused here.
const FIRST_ENTRY_NEEDED = {
  ImportXMP: "fileList",
  FinishImportFile: "actionResultList",
  WriteXMPToDisk: "assetMediaInfoList",
  WriteRoughCutToDisk: "assetMediaInfoList",
  ReadXMPFromDisk: "assetMediaInfoList",
  ReadRoughCutFromDisk: "assetMediaInfoList",
  AppendClips: "assetItemList",
  ReSyncAsset: "fileInfoList",
};

function isPlainObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function checkKeys(object, allowed, where) {
  if (!isPlainObject(object)) throw new AcPanelError("usage", `${where}: expected an object`);
  for (const key of Object.keys(object)) {
    if (!allowed.includes(key)) throw new AcPanelError("usage", `${where}: unknown field "${key}"`);
  }
}

function stringOf(value, where) {
  if (value === undefined || value === null) return "";
  if (typeof value !== "string") throw new AcPanelError("usage", `${where}: expected a string`);
  return value;
}

function listOf(value, where) {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw new AcPanelError("usage", `${where}: expected an array`);
  return value;
}

// GUID text as the plug-in writes it (upper case, no braces); "" for the null GUID.
function guidOf(value, where) {
  const text = stringOf(value, where);
  if (text === "") return "";
  const match = GUID_TEXT.exec(text);
  if (!match || Boolean(match[1]) !== Boolean(match[3])) {
    throw new AcPanelError("usage", `${where}: "${text}" is not a GUID (8-4-4-4-12 hexadecimal digits)`);
  }
  const canonical = match[2].toUpperCase();
  return canonical === NULL_GUID ? "" : canonical;
}

// Tri-states: -1 (or nothing) is not set; exactly 1 (or true) is true; any other
// number false, as every reader takes it.
function triStateOf(value, where) {
  if (value === undefined || value === null) return -1;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (!Number.isInteger(value)) throw new AcPanelError("usage", `${where}: expected 1, 0, -1 or a boolean`);
  return value === -1 ? -1 : value === 1 ? 1 : 0;
}

function int32Of(value, where, fallback) {
  if (value === undefined || value === null) return fallback;
  if (!Number.isInteger(value) || value < -(2 ** 31) || value > 2 ** 32 - 1) {
    throw new AcPanelError("usage", `${where}: expected a 32-bit integer`);
  }
  return value | 0;
}

function boolOf(value, where) {
  if (value === undefined || value === null) return false;
  if (typeof value !== "boolean") throw new AcPanelError("usage", `${where}: expected a boolean`);
  return value;
}

// Tick times: null (not set), a safe integer, a bigint or a decimal string.
function ticksOf(value, where) {
  if (value === undefined || value === null) return null;
  let ticks;
  if (typeof value === "bigint") ticks = value;
  else if (typeof value === "number" && Number.isSafeInteger(value)) ticks = BigInt(value);
  else if (typeof value === "string" && /^-?[0-9]+$/.test(value)) ticks = BigInt(value);
  else
    throw new AcPanelError("usage", `${where}: expected a tick count (safe integer, bigint or decimal text) or null`);
  if (ticks <= INT64_MIN || ticks > INT64_MAX) {
    throw new AcPanelError("usage", `${where}: ${ticks} ticks is outside the range of a tick time`);
  }
  return ticks.toString();
}

function mediaTypeOf(value, where) {
  if (value === undefined || value === null) return MEDIA_TYPE_TEXT[0];
  if (typeof value === "string" && MEDIA_TYPE_TEXT.includes(value)) return value;
  if (!Number.isInteger(value)) throw new AcPanelError("usage", `${where}: expected a media type (0 to 4)`);
  return MEDIA_TYPE_TEXT[value >= 1 && value <= 4 ? value : 0];
}

function resultTextOf(code) {
  switch (code) {
    case RESULT_CODE.OK:
      return "OK";
    case RESULT_CODE.ERROR:
      return "ERROR";
    case RESULT_CODE.Ignore:
      return "Ignore";
    case RESULT_CODE.UserCanceled:
      return "UserCanceled";
    default:
      return "";
  }
}

// Collects the document as text; every value passes through one of the escapers.
class Writer {
  constructor() {
    /** @type {string[]} */
    this.parts = [];
  }
  open(name, attributes = "") {
    this.parts.push(`<${name}${attributes}>`);
  }
  close(name) {
    this.parts.push(`</${name}>`);
  }
  text(name, value, where) {
    if (value !== "") this.parts.push(`<${name}>${escapeText(value, where)}</${name}>`);
  }
  attribute(name, attribute, value, where) {
    if (value !== "") this.parts.push(`<${name} ${attribute}="${escapeAttribute(value, where)}"/>`);
  }
  flag(name, value) {
    if (value !== -1) this.parts.push(`<${name}>${value === 1 ? "true" : "false"}</${name}>`);
  }
}

function writeMediaInfo(w, info, where) {
  checkKeys(info, MEDIA_INFO_FIELDS, where);
  w.open("assetMediaInfo");
  w.attribute("filePath", "path", stringOf(info.MediaPath, `${where}.MediaPath`), `${where}.MediaPath`);
  w.attribute("aliasName", "name", stringOf(info.AliasName, `${where}.AliasName`), `${where}.AliasName`);
  w.flag("forceLoadFromLoalDisk", triStateOf(info.ForceLoadFromLocalDisk, `${where}.ForceLoadFromLocalDisk`));
  w.attribute("assetID", "ID", guidOf(info.AssetMediaInfoGUID, `${where}.AssetMediaInfoGUID`), where);
  w.parts.push(`<type>${mediaTypeOf(info.AssetMediaType, `${where}.AssetMediaType`)}</type>`);
  // The packet between CDATA markers, as text: the markers and the packet are
  // escaped like any text, so that any packet, "]]>" and CR included, reads back
  // whole (the reader cuts at the first marker and the last "]]>").
  const packet = stringOf(info.XMPString, `${where}.XMPString`);
  w.open("fileMetadata");
  w.parts.push(`<xmp>${escapeText(`<![CDATA[${packet}]]>`, `${where}.XMPString`)}</xmp>`);
  const custom = stringOf(info.CustomMetadata, `${where}.CustomMetadata`);
  w.text("customMetadata", encodeReserved(checkChars(custom, `${where}.CustomMetadata`)), `${where}.CustomMetadata`);
  w.close("fileMetadata");
  w.text("fileContent", stringOf(info.FileContent, `${where}.FileContent`), `${where}.FileContent`);
  const timeBase = stringOf(info.RateTimeBase, `${where}.RateTimeBase`);
  const ntsc = stringOf(info.RateNtsc, `${where}.RateNtsc`);
  if ((timeBase === "") !== (ntsc === "")) {
    throw new AcPanelError("usage", `${where}: RateTimeBase and RateNtsc travel together; give both or neither`);
  }
  if (timeBase !== "") {
    w.open("rate");
    w.text("timebase", timeBase, `${where}.RateTimeBase`);
    w.text("ntsc", ntsc, `${where}.RateNtsc`);
    w.close("rate");
  }
  writeFileTimes(w, info.CreateTime, info.LastModifyTime, where, "CreateTime", "LastModifyTime");
  w.close("assetMediaInfo");
}

function writeFileTimes(w, created, modified, where, createdName, modifiedName) {
  const createTime = stringOf(created, `${where}.${createdName}`);
  const lastModifyTime = stringOf(modified, `${where}.${modifiedName}`);
  if ((createTime === "") !== (lastModifyTime === "")) {
    throw new AcPanelError(
      "usage",
      `${where}: ${createdName} and ${modifiedName} travel together; give both or neither`,
    );
  }
  if (createTime === "") return;
  w.open("libraryMetadata");
  w.text("fileLastModificationTime", lastModifyTime, `${where}.${modifiedName}`);
  w.text("fileCreationTime", createTime, `${where}.${createdName}`);
  w.close("libraryMetadata");
}

function writeAssetItems(w, items, where, level) {
  if (items.length === 0) return;
  if (level > MAX_ITEM_NESTING) {
    throw new AcPanelError("usage", `${where}: asset items nest deeper than ${MAX_ITEM_NESTING} levels`);
  }
  w.open("assetItemList");
  items.forEach((item, index) => {
    const at = `${where}[${index}]`;
    checkKeys(item, ASSET_ITEM_FIELDS, at);
    w.open("assetItem", ` order="${index + 1}"`);
    w.attribute("filePath", "path", stringOf(item.MediaPath, `${at}.MediaPath`), `${at}.MediaPath`);
    w.attribute("mediaInfoID", "ID", guidOf(item.AssetMediaInfoGUID, `${at}.AssetMediaInfoGUID`), at);
    w.attribute("parentAssetID", "ID", guidOf(item.ParentGUID, `${at}.ParentGUID`), at);
    w.attribute("assetID", "ID", guidOf(item.AssetGUID, `${at}.AssetGUID`), at);
    w.attribute("clipItemID", "ID", guidOf(item.AssetClipItemGuid, `${at}.AssetClipItemGuid`), at);
    w.attribute("markerID", "ID", guidOf(item.AssetMarkerGuid, `${at}.AssetMarkerGuid`), at);
    const inPoint = ticksOf(item.InPoint, `${at}.InPoint`);
    const duration = ticksOf(item.Duration, `${at}.Duration`);
    if (inPoint !== null) w.parts.push(`<startTime>${inPoint}</startTime>`);
    if (duration !== null) w.parts.push(`<duration>${duration}</duration>`);
    if (inPoint !== null || duration !== null) w.parts.push(`<frameRate>${WRITER_RATE}</frameRate>`);
    w.text("name", stringOf(item.AssetName, `${at}.AssetName`), `${at}.AssetName`);
    w.parts.push(`<type>${mediaTypeOf(item.AssetMediaType, `${at}.AssetMediaType`)}</type>`);
    w.attribute("relativePath", "path", stringOf(item.RelativePath, `${at}.RelativePath`), `${at}.RelativePath`);
    const metadata = checkChars(stringOf(item.AssetMetadata, `${at}.AssetMetadata`), `${at}.AssetMetadata`);
    w.text("assetMetadata", encodeReserved(metadata), `${at}.AssetMetadata`);
    writeAssetItems(w, listOf(item.SubAssetItemList, `${at}.SubAssetItemList`), `${at}.SubAssetItemList`, level + 1);
    w.close("assetItem");
  });
  w.close("assetItemList");
}

function writeList(w, name, list, writeEntry) {
  if (list.length === 0) return;
  w.open(name);
  list.forEach(writeEntry);
  w.close(name);
}

function writeCustomMetadata(w, metadata, where) {
  if (metadata === undefined || metadata === null) return;
  checkKeys(metadata, ["stringSet", "minimumMetadata"], where);
  if (listOf(metadata.stringSet, `${where}.stringSet`).length > 0) {
    throw new AcPanelError("usage", `${where}.stringSet has no XML form; a panel cannot send it`);
  }
  const minimum = metadata.minimumMetadata ?? {};
  const at = `${where}.minimumMetadata`;
  checkKeys(minimum, ["namespaces", "keywords", "storeEmptyInfo"], at);
  const namespaces = listOf(minimum.namespaces, `${at}.namespaces`);
  const keywords = [
    ...new Set(
      listOf(minimum.keywords, `${at}.keywords`).map((k, i) =>
        checkChars(stringOf(k, `${at}.keywords[${i}]`), `${at}.keywords[${i}]`),
      ),
    ),
  ]
    .filter((k) => k !== "")
    .sort();
  const storeEmptyInfo = boolOf(minimum.storeEmptyInfo, `${at}.storeEmptyInfo`);
  if (namespaces.length === 0 && keywords.length === 0) {
    if (storeEmptyInfo) {
      throw new AcPanelError("usage", `${at}: storeEmptyInfo travels only with a namespace or a keyword`);
    }
    return;
  }
  w.open("customMetadata");
  w.open("minimumMetadata");
  namespaces.forEach((space, index) => {
    const ns = `${at}.namespaces[${index}]`;
    checkKeys(space, ["uri", "prefix", "properties"], ns);
    const uri = escapeAttribute(stringOf(space.uri, `${ns}.uri`), `${ns}.uri`);
    const prefix = escapeAttribute(stringOf(space.prefix, `${ns}.prefix`), `${ns}.prefix`);
    w.open("namespace", ` URI="${uri}" prefix="${prefix}"`);
    const properties = space.properties ?? {};
    if (!isPlainObject(properties)) throw new AcPanelError("usage", `${ns}.properties: expected an object`);
    for (const name of Object.keys(properties).sort()) {
      // A property is an element named after it: only XML names can travel.
      if (!XML_NAME.test(name)) {
        throw new AcPanelError("usage", `${ns}.properties: "${name}" is not an XML name and cannot be a property`);
      }
      const value = stringOf(properties[name], `${ns}.properties.${name}`);
      w.parts.push(value === "" ? `<${name}/>` : `<${name}>${escapeText(value, `${ns}.properties.${name}`)}</${name}>`);
    }
    w.close("namespace");
  });
  if (keywords.length > 0) {
    w.open("keywords");
    for (const keyword of keywords) w.text("keyword", keyword, `${at}.keywords`);
    w.close("keywords");
  }
  w.parts.push(`<storeEmptyInfo>${storeEmptyInfo}</storeEmptyInfo>`);
  w.close("minimumMetadata");
  w.close("customMetadata");
}

function writeEvent(w, event, where) {
  if (event === undefined || event === null) return;
  checkKeys(event, ["eventType", "eventString", "showMessage"], where);
  const eventType = stringOf(event.eventType, `${where}.eventType`);
  const eventString = stringOf(event.eventString, `${where}.eventString`);
  const showMessage = boolOf(event.showMessage, `${where}.showMessage`);
  if (eventType === "" && eventString === "" && !showMessage) return;
  w.open("event");
  w.text("eventType", eventType, `${where}.eventType`);
  w.text("eventString", eventString, `${where}.eventString`);
  w.parts.push(`<showMessage>${showMessage}</showMessage>`);
  w.close("event");
}

function buildInitInfoRequest(fields) {
  checkKeys(fields, ["extensionID"], "requestInitInfo");
  const id = checkChars(stringOf(fields.extensionID, "requestInitInfo.extensionID"), "requestInitInfo.extensionID");
  // The host cuts the identifier out of the text as it stands and echoes it:
  // escaped, it would come back escaped; so it must need no escaping at all.
  if (/[<&]/.test(id)) {
    throw new AcPanelError(
      "usage",
      'requestInitInfo.extensionID: "<" and "&" cannot be carried (the host reads the text unparsed)',
    );
  }
  return `<browserMessage><extensionID>${id}</extensionID></browserMessage>`;
}

/**
 * The `browserMessage` document of a request, from a record in part keyed as in
 * the record's JSON form. Fields left out are not set. `requestInitInfo` takes
 * `{extensionID}` instead of a record.
 * @param {string} name the request's short name (a key of REQUESTS)
 * @param {object} [fields]
 * @returns {string}
 */
export function buildRequest(name, fields = {}) {
  if (!Object.prototype.hasOwnProperty.call(REQUESTS, name)) {
    throw new AcPanelError("usage", `unknown request "${name}"`);
  }
  if (name === "requestInitInfo") return buildInitInfoRequest(fields);
  checkKeys(fields, RECORD_FIELDS, name);
  const f = fields;
  if (
    listOf(f.unassociatedMetadataList, `${name}.unassociatedMetadataList`).length > 0 ||
    (f.unassociatedMetadataValue ?? 0) !== 0
  ) {
    throw new AcPanelError("usage", `${name}: unassociated metadata has no XML form; a panel cannot send it`);
  }
  const mediaInfos = listOf(f.assetMediaInfoList, `${name}.assetMediaInfoList`);
  const items = listOf(f.assetItemList, `${name}.assetItemList`);
  const roughCutUseLocalFile = triStateOf(f.roughCutUseLocalFile, `${name}.roughCutUseLocalFile`);
  if (
    roughCutUseLocalFile === 1 &&
    items.some((item) => isPlainObject(item) && listOf(item.SubAssetItemList, name).length > 0)
  ) {
    throw new AcPanelError("usage", `${name}: sub-items are not read while roughCutUseLocalFile is 1`);
  }
  const fileList = listOf(f.fileList, `${name}.fileList`).map((p, i) => stringOf(p, `${name}.fileList[${i}]`));
  const fileInfos = listOf(f.fileInfoList, `${name}.fileInfoList`);
  const actionResults = listOf(f.actionResultList, `${name}.actionResultList`);
  const needed = FIRST_ENTRY_NEEDED[name];
  const entries = {
    fileList: fileList.filter((p) => p !== ""),
    actionResultList: actionResults,
    assetMediaInfoList: mediaInfos,
    assetItemList: items,
    fileInfoList: fileInfos,
  };
  if (needed && entries[needed].length === 0) {
    throw new AcPanelError("usage", `${name} needs an entry in ${needed} (the host drops it otherwise)`);
  }
  if (name === "OpenAsset" && items.length !== 1) {
    throw new AcPanelError(
      "usage",
      "OpenAsset needs exactly one entry in assetItemList (the host opens nothing otherwise)",
    );
  }

  const w = new Writer();
  w.open("browserMessage");
  w.attribute("browserID", "ID", stringOf(f.browserID, `${name}.browserID`), `${name}.browserID`);
  w.attribute("msgID", "ID", guidOf(f.msgID, `${name}.msgID`), `${name}.msgID`);
  w.attribute("taskID", "ID", guidOf(f.taskID, `${name}.taskID`), `${name}.taskID`);
  writeList(w, "assetMediaInfoList", mediaInfos, (info, i) =>
    writeMediaInfo(w, info, `${name}.assetMediaInfoList[${i}]`),
  );
  writeAssetItems(w, items, `${name}.assetItemList`, 1);
  writeList(w, "ingestItemList", listOf(f.ingestItemList, `${name}.ingestItemList`), (item, i) => {
    const at = `${name}.ingestItemList[${i}]`;
    checkKeys(item, ["path", "aliasName"], at);
    w.open("ingestItem");
    w.attribute("filePath", "path", stringOf(item.path, `${at}.path`), `${at}.path`);
    w.text("aliasName", stringOf(item.aliasName, `${at}.aliasName`), `${at}.aliasName`);
    w.close("ingestItem");
  });
  writeList(w, "fileList", fileList, (path, i) => w.attribute("filePath", "path", path, `${name}.fileList[${i}]`));
  if (f.thumbnailRequest !== undefined && f.thumbnailRequest !== null) {
    const at = `${name}.thumbnailRequest`;
    const t = f.thumbnailRequest;
    checkKeys(t, ["assetID", "clipPath", "thumbPath", "startTime"], at);
    const assetID = guidOf(t.assetID, `${at}.assetID`);
    const clipPath = stringOf(t.clipPath, `${at}.clipPath`);
    const thumbPath = stringOf(t.thumbPath, `${at}.thumbPath`);
    const startTime = ticksOf(t.startTime, `${at}.startTime`);
    if (clipPath === "" && startTime === null) {
      if (assetID !== "" || thumbPath !== "") {
        throw new AcPanelError("usage", `${at}: travels only with a clipPath or a startTime`);
      }
    } else {
      w.open("thumbnailRequest");
      w.text("assetID", assetID, `${at}.assetID`);
      w.text("clipPath", clipPath, `${at}.clipPath`);
      w.text("thumbPath", thumbPath, `${at}.thumbPath`);
      if (startTime !== null) w.parts.push(`<startTime>${startTime}</startTime><frameRate>${WRITER_RATE}</frameRate>`);
      w.close("thumbnailRequest");
    }
  }
  const taskIDs = listOf(f.taskIDList, `${name}.taskIDList`).map((id, i) => guidOf(id, `${name}.taskIDList[${i}]`));
  writeList(w, "taskIDList", taskIDs, (id, i) => w.attribute("taskID", "ID", id, `${name}.taskIDList[${i}]`));
  writeList(w, "actionResultList", actionResults, (result, i) => {
    const at = `${name}.actionResultList[${i}]`;
    checkKeys(result, ["assetID", "path", "resultCode", "errorMessage", "createTime", "lastModifyTime"], at);
    w.open("actionResult");
    w.attribute("assetID", "ID", guidOf(result.assetID, `${at}.assetID`), `${at}.assetID`);
    w.attribute("filePath", "path", stringOf(result.path, `${at}.path`), `${at}.path`);
    w.text("result", resultTextOf(int32Of(result.resultCode, `${at}.resultCode`, 0)), `${at}.resultCode`);
    w.text("errorMessage", stringOf(result.errorMessage, `${at}.errorMessage`), `${at}.errorMessage`);
    writeFileTimes(w, result.createTime, result.lastModifyTime, at, "createTime", "lastModifyTime");
    w.close("actionResult");
  });
  const commands = listOf(f.commandList, `${name}.commandList`).map((c, i) => stringOf(c, `${name}.commandList[${i}]`));
  writeList(w, "commandList", commands, (command, i) =>
    w.attribute("command", "ID", command, `${name}.commandList[${i}]`),
  );
  writeCustomMetadata(w, f.customMetadata, `${name}.customMetadata`);
  w.attribute("filePath", "path", stringOf(f.filePath, `${name}.filePath`), `${name}.filePath`);
  w.attribute("taskItemID", "ID", guidOf(f.taskItemID, `${name}.taskItemID`), `${name}.taskItemID`);
  w.text("errorInfo", stringOf(f.errorInfo, `${name}.errorInfo`), `${name}.errorInfo`);
  w.text("fileContent", stringOf(f.fileContent, `${name}.fileContent`), `${name}.fileContent`);
  w.flag("deleteOnDisk", triStateOf(f.deleteOnDisk, `${name}.deleteOnDisk`));
  w.flag("mediaUseLocalFile", triStateOf(f.mediaUseLocalFile, `${name}.mediaUseLocalFile`));
  w.flag("roughCutUseLocalFile", roughCutUseLocalFile);
  const result = stringOf(f.result, `${name}.result`);
  if (result !== "" && !RESULT_WORDS.includes(result)) {
    throw new AcPanelError("usage", `${name}.result: "${result}" is none of ${RESULT_WORDS.join(", ")}`);
  }
  w.text("result", result, `${name}.result`);
  const percentage = int32Of(f.percentage, `${name}.percentage`, -1);
  if (percentage !== -1) w.parts.push(`<percentage>${percentage}</percentage>`);
  w.flag("allowExit", triStateOf(f.allowExit, `${name}.allowExit`));
  // The host's identity is written by the host only; the reader ignores it.
  if (stringOf(f.host, `${name}.host`) !== "") {
    throw new AcPanelError(
      "usage",
      `${name}.host: the host's identity is the host's to send; a request cannot carry it`,
    );
  }
  writeList(w, "fileInfoList", fileInfos, (info, i) => {
    const at = `${name}.fileInfoList[${i}]`;
    checkKeys(info, ["assetID", "path", "lastModifyTime"], at);
    w.open("fileInfo");
    w.attribute("assetID", "ID", guidOf(info.assetID, `${at}.assetID`), `${at}.assetID`);
    w.attribute("filePath", "path", stringOf(info.path, `${at}.path`), `${at}.path`);
    w.text("fileLastModificationTime", stringOf(info.lastModifyTime, `${at}.lastModifyTime`), `${at}.lastModifyTime`);
    w.close("fileInfo");
  });
  writeEvent(w, f.event, `${name}.event`);
  w.close("browserMessage");
  return w.parts.join("");
}

// --- Parsing notifications ----------------------------------------------------

const ELEMENT = 1;
const TEXT = 3;
const CDATA = 4;
const PROCESSING_INSTRUCTION = 7;
const COMMENT = 8;
const PARSER_ERROR_NAMESPACES = [
  "http://www.w3.org/1999/xhtml",
  "http://www.mozilla.org/newlayout/xml/parsererror.xml",
];

function malformed(message, cause) {
  return new AcPanelError("malformed", message, cause === undefined ? {} : { cause });
}

// Checks what some DOM parsers let through and others refuse, so that a payload
// is read alike everywhere: characters XML cannot carry, references to nothing,
// and document type declarations (the host never sends one).
function checkDocumentText(xml) {
  const bad = NOT_XML_CHAR.exec(xml);
  if (bad) {
    const code = bad[0].codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
    throw malformed(`the document holds U+${code}, which XML cannot carry`);
  }
  // References and declarations outside CDATA sections and comments.
  const outside = xml.replace(/<!\[CDATA\[[\s\S]*?\]\]>|<!--[\s\S]*?-->/g, "");
  if (/<!DOCTYPE/.test(outside)) throw malformed("the document has a document type declaration");
  for (const match of outside.matchAll(/&([^;&<\s]*)(;?)/g)) {
    const [, body, semicolon] = match;
    let ok = semicolon === ";" && /^(amp|lt|gt|quot|apos)$/.test(body);
    if (!ok && semicolon === ";") {
      const numeric = /^#(?:x([0-9A-Fa-f]+)|([0-9]+))$/.exec(body);
      if (numeric) {
        const code = numeric[1] !== undefined ? parseInt(numeric[1], 16) : parseInt(numeric[2], 10);
        ok = code <= 0x10ffff && !NOT_XML_CHAR.test(String.fromCodePoint(code));
      }
    }
    if (!ok) throw malformed(`the document holds "&${body}${semicolon}", which is no reference XML knows`);
  }
}

function parseDocument(xml, options, what) {
  if (typeof xml !== "string") throw malformed(`${what}: expected the payload text, got ${typeof xml}`);
  const Parser = options?.DOMParser ?? globalThis.DOMParser;
  if (typeof Parser !== "function") {
    throw new AcPanelError("usage", "no DOMParser: run in a browser or pass options.DOMParser");
  }
  checkDocumentText(xml);
  // A byte order mark decoded into the text is no part of the document.
  if (xml.startsWith("\uFEFF")) xml = xml.slice(1);
  // Browsers ignore the argument; a DOM package for Node may take it to report
  // what it would otherwise recover from (an unquoted attribute value is only a
  // warning there), so that it refuses what a browser refuses.
  const parser = new Parser({
    onError(level, message) {
      // U+FFFD is a character like any other, and the host writes it where a value
      // held one XML cannot carry; a warning that it suggests a wrong encoding is
      // no reason to refuse the document.
      if (level === "warning" && /replacement character/i.test(String(message))) return;
      throw new Error(`${level}: ${message}`);
    },
  });
  let document;
  try {
    document = parser.parseFromString(xml, "text/xml");
  } catch (error) {
    throw malformed(`${what}: not well-formed XML: ${error?.message ?? error}`, error);
  }
  const root = document?.documentElement;
  if (!root) throw malformed(`${what}: the document has no root element`);
  for (const namespace of PARSER_ERROR_NAMESPACES) {
    const errors = document.getElementsByTagNameNS?.(namespace, "parsererror");
    if (errors && errors.length > 0) {
      throw malformed(`${what}: not well-formed XML: ${errors[0].textContent.trim()}`);
    }
  }
  if (root.nodeName !== "hostNotification") {
    throw malformed(`${what}: the root element is "${root.nodeName}", not "hostNotification"`);
  }
  return root;
}

function childElement(parent, name) {
  if (!parent) return null;
  for (let node = parent.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === ELEMENT && node.nodeName === name) return node;
  }
  return null;
}

function childElements(parent, name) {
  const found = [];
  if (!parent) return found;
  for (let node = parent.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === ELEMENT && node.nodeName === name) found.push(node);
  }
  return found;
}

function attributeOf(element, name) {
  if (!element || !element.hasAttribute(name)) return "";
  return element.getAttribute(name) ?? "";
}

function escapeMarkupText(value) {
  return value.replace(/[&<>\r]/g, (c) => TEXT_REFS[c]);
}

// Markup as text: the value of an element that arrived as markup in the
// unescaped form (a rough cut's content, for one).
function serialize(node) {
  switch (node.nodeType) {
    case ELEMENT: {
      let text = `<${node.nodeName}`;
      for (const attribute of Array.from(node.attributes)) {
        text += ` ${attribute.name}="${attribute.value.replace(/[&<>"\t\n\r]/g, (c) => ATTRIBUTE_REFS[c])}"`;
      }
      if (!node.firstChild) return `${text}/>`;
      text += ">";
      for (let child = node.firstChild; child; child = child.nextSibling) text += serialize(child);
      return `${text}</${node.nodeName}>`;
    }
    case TEXT:
      return escapeMarkupText(node.data);
    case CDATA:
      return `<![CDATA[${node.data}]]>`;
    case COMMENT:
      return `<!--${node.data}-->`;
    case PROCESSING_INSTRUCTION:
      return `<?${node.target}${node.data ? ` ${node.data}` : ""}?>`;
    default:
      return "";
  }
}

// The value of an element: its text, or, when it holds markup (elements, CDATA
// sections, comments: a value that arrived unescaped), that markup as text. Only
// the XMP packet travels in CDATA sections of its own (readPacket).
function valueOf(element) {
  if (!element) return "";
  let markup = false;
  for (let node = element.firstChild; node; node = node.nextSibling) {
    if (node.nodeType !== TEXT) markup = true;
  }
  let value = "";
  for (let node = element.firstChild; node; node = node.nextSibling) {
    value += markup ? serialize(node) : node.data;
  }
  return value;
}

function textOf(parent, name) {
  return valueOf(childElement(parent, name));
}

function readGuid(text) {
  const match = GUID_TEXT.exec(text);
  if (!match || Boolean(match[1]) !== Boolean(match[3])) return "";
  const canonical = match[2].toUpperCase();
  return canonical === NULL_GUID ? "" : canonical;
}

function guidAttribute(parent, name) {
  return readGuid(attributeOf(childElement(parent, name), "ID"));
}

// Flags the host writes as "true" or "false"; -1 when the element is absent.
function readTriState(parent, name) {
  const element = childElement(parent, name);
  if (!element) return -1;
  return valueOf(element).trim() === "true" ? 1 : 0;
}

function readFlag(parent, name) {
  return valueOf(childElement(parent, name)).trim() === "true";
}

// A decimal integer after optional white space; 0 for text that is no number.
function leadingInteger(text) {
  const match = /^\s*([+-]?[0-9]+)/.exec(text);
  return match ? BigInt(match[1]) : 0n;
}

function readInt32(parent, name, fallback) {
  const element = childElement(parent, name);
  if (!element) return fallback;
  const value = leadingInteger(valueOf(element));
  return value < -(2n ** 31n) || value >= 2n ** 31n ? 0 : Number(value);
}

// Ticks per frame of a "frameRate" text ("f" frames per second, or "f" N "s" D),
// one tick per frame without the element.
function ticksPerFrame(element) {
  const rate = childElement(element, "frameRate");
  if (!rate) return 1n;
  const text = valueOf(rate);
  const f = text.indexOf("f");
  if (f < 0) return 1n;
  const s = text.indexOf("s");
  const number = (t) => {
    const match = /^\s*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?/.exec(t);
    return match ? Number(match[0]) : 0;
  };
  const fps =
    s < 0 ? number(text.slice(f + 1)) : number(text.slice(f + 1, s > f ? s : undefined)) / number(text.slice(s + 1));
  if (!Number.isFinite(fps) || fps <= 0) return 1n;
  const ticks = Math.round(TICKS_PER_SECOND / fps);
  if (!(ticks < 2 ** 63)) return 1n;
  return ticks < 1 ? 1n : BigInt(ticks);
}

/** @returns {number | bigint | null} */
function readTime(parent, name, perFrame) {
  const element = childElement(parent, name);
  if (!element) return null;
  const ticks = BigInt.asIntN(64, leadingInteger(valueOf(element)) * perFrame);
  if (ticks === INT64_MIN) return null;
  return ticks >= BigInt(Number.MIN_SAFE_INTEGER) && ticks <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(ticks) : ticks;
}

function readMediaType(parent) {
  const index = MEDIA_TYPE_TEXT.indexOf(textOf(parent, "type"));
  return index > 0 ? index : 0;
}

function readResultCode(text) {
  return Object.prototype.hasOwnProperty.call(RESULT_CODE, text) ? RESULT_CODE[text] : RESULT_CODE.ERROR;
}

function readFileTimes(parent) {
  const times = childElement(parent, "libraryMetadata");
  return { createTime: textOf(times, "fileCreationTime"), lastModifyTime: textOf(times, "fileLastModificationTime") };
}

// The XMP packet: in the unescaped form the content of its CDATA sections (with
// any references between them); in the plain form the text between the first
// "<![CDATA[" and the last "]]>".
function readPacket(element) {
  if (!element) return "";
  let sections = false;
  let text = "";
  for (let node = element.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === CDATA) sections = true;
    if (node.nodeType === CDATA || node.nodeType === TEXT) text += node.data;
  }
  if (sections) return text;
  const open = text.indexOf("<![CDATA[");
  const close = text.lastIndexOf("]]>");
  if (open < 0 || close < 0) return text;
  const start = open + "<![CDATA[".length;
  return close < start ? text.slice(start) : text.slice(start, close);
}

function readMediaInfo(element, unescaped) {
  const fileMetadata = childElement(element, "fileMetadata");
  const custom = textOf(fileMetadata, "customMetadata");
  const times = readFileTimes(element);
  const rate = childElement(element, "rate");
  return {
    AssetMediaInfoGUID: guidAttribute(element, "assetID"),
    AssetMediaType: readMediaType(element),
    MediaPath: attributeOf(childElement(element, "filePath"), "path"),
    AliasName: attributeOf(childElement(element, "aliasName"), "name"),
    RateNtsc: textOf(rate, "ntsc"),
    RateTimeBase: textOf(rate, "timebase"),
    CreateTime: times.createTime,
    LastModifyTime: times.lastModifyTime,
    CustomMetadata: unescaped ? custom : decodeReserved(custom),
    FileContent: textOf(element, "fileContent"),
    ForceLoadFromLocalDisk: readTriState(element, "forceLoadFromLoalDisk"),
    XMPString: readPacket(childElement(fileMetadata, "xmp")),
    NeedSavePreCheck: false,
  };
}

function readAssetItems(list, unescaped) {
  // In the order of their "order" numbers; of two with one number the first counts.
  const numbered = new Map();
  for (const element of childElements(list, "assetItem")) {
    const order = element.hasAttribute("order") ? leadingInteger(element.getAttribute("order")) : -1n;
    if (numbered.has(order)) continue;
    const perFrame = ticksPerFrame(element);
    const metadata = textOf(element, "assetMetadata");
    numbered.set(order, {
      AssetGUID: guidAttribute(element, "assetID"),
      ParentGUID: guidAttribute(element, "parentAssetID"),
      AssetMediaInfoGUID: guidAttribute(element, "mediaInfoID"),
      AssetClipItemGuid: guidAttribute(element, "clipItemID"),
      AssetMarkerGuid: guidAttribute(element, "markerID"),
      AssetMediaType: readMediaType(element),
      AssetName: textOf(element, "name"),
      MediaPath: attributeOf(childElement(element, "filePath"), "path"),
      RelativePath: attributeOf(childElement(element, "relativePath"), "path"),
      AssetMetadata: unescaped ? metadata : decodeReserved(metadata),
      InPoint: readTime(element, "startTime", perFrame),
      Duration: readTime(element, "duration", perFrame),
      SubAssetItemList: readAssetItems(childElement(element, "assetItemList"), unescaped),
    });
  }
  return [...numbered.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)).map((order) => numbered.get(order));
}

function readCustomMetadata(element) {
  const minimum = childElement(element, "minimumMetadata");
  const namespaces = childElements(minimum, "namespace").map((space) => {
    const properties = {};
    for (let node = space.firstChild; node; node = node.nextSibling) {
      if (node.nodeType !== ELEMENT || Object.prototype.hasOwnProperty.call(properties, node.nodeName)) continue;
      properties[node.nodeName] = valueOf(node);
    }
    return { uri: attributeOf(space, "URI"), prefix: attributeOf(space, "prefix"), properties };
  });
  const keywords = [...new Set(childElements(childElement(minimum, "keywords"), "keyword").map(valueOf))]
    .filter((keyword) => keyword !== "")
    .sort();
  return {
    stringSet: [],
    minimumMetadata: { namespaces, keywords, storeEmptyInfo: readFlag(minimum, "storeEmptyInfo") },
  };
}

function formOf(options, root) {
  if (options?.form === "plain" || options?.form === "unescaped") return options.form;
  if (options?.form !== undefined) throw new AcPanelError("usage", 'options.form is "plain" or "unescaped"');
  if (options?.event !== undefined) {
    const name = String(options.event);
    const short = name.startsWith(EVENT_PREFIX.notification) ? name.slice(EVENT_PREFIX.notification.length) : name;
    if (Object.prototype.hasOwnProperty.call(NOTIFICATIONS, short)) return NOTIFICATIONS[short];
  }
  // Without a name: a packet in a real CDATA section marks the unescaped form.
  for (const list of childElements(root, "assetMediaInfoList")) {
    for (const info of childElements(list, "assetMediaInfo")) {
      const xmp = childElement(childElement(info, "fileMetadata"), "xmp");
      for (let node = xmp?.firstChild; node; node = node.nextSibling) {
        if (node.nodeType === CDATA) return "unescaped";
      }
    }
  }
  return "plain";
}

/**
 * A `hostNotification` document as a plain object keyed as in the record's JSON
 * form; every field is present, at its default when the document leaves it out.
 * @param {string} xml the payload
 * @param {{DOMParser?: any, event?: string, form?: "plain" | "unescaped"}} [options]
 *   `event` (short or full name) tells the form; without it the form is recognised.
 * @returns {object}
 */
export function parseNotification(xml, options = {}) {
  const root = parseDocument(xml, options, "notification");
  const unescaped = formOf(options, root) === "unescaped";
  const thumbnail = childElement(root, "thumbnailRequest");
  const event = childElement(root, "event");
  return {
    browserID: attributeOf(childElement(root, "browserID"), "ID"),
    taskID: guidAttribute(root, "taskID"),
    msgID: guidAttribute(root, "msgID"),
    assetMediaInfoList: childElements(childElement(root, "assetMediaInfoList"), "assetMediaInfo").map((e) =>
      readMediaInfo(e, unescaped),
    ),
    assetItemList: readAssetItems(childElement(root, "assetItemList"), unescaped),
    filePath: attributeOf(childElement(root, "filePath"), "path"),
    taskItemID: guidAttribute(root, "taskItemID"),
    errorInfo: textOf(root, "errorInfo"),
    fileContent: textOf(root, "fileContent"),
    mediaUseLocalFile: readTriState(root, "mediaUseLocalFile"),
    roughCutUseLocalFile: readTriState(root, "roughCutUseLocalFile"),
    deleteOnDisk: readTriState(root, "deleteOnDisk"),
    result: textOf(root, "result"),
    ingestItemList: childElements(childElement(root, "ingestItemList"), "ingestItem").map((e) => ({
      path: attributeOf(childElement(e, "filePath"), "path"),
      aliasName: textOf(e, "aliasName"),
    })),
    fileList: childElements(childElement(root, "fileList"), "filePath")
      .map((e) => attributeOf(e, "path"))
      .filter((path) => path !== ""),
    percentage: readInt32(root, "percentage", -1),
    thumbnailRequest: {
      assetID: readGuid(textOf(thumbnail, "assetID")),
      clipPath: textOf(thumbnail, "clipPath"),
      thumbPath: textOf(thumbnail, "thumbPath"),
      startTime: thumbnail ? readTime(thumbnail, "startTime", ticksPerFrame(thumbnail)) : null,
    },
    allowExit: readTriState(root, "allowExit"),
    taskIDList: childElements(childElement(root, "taskIDList"), "taskID")
      .map((e) => readGuid(attributeOf(e, "ID")))
      .filter((id) => id !== ""),
    actionResultList: childElements(childElement(root, "actionResultList"), "actionResult").map((e) => ({
      assetID: guidAttribute(e, "assetID"),
      path: attributeOf(childElement(e, "filePath"), "path"),
      resultCode: readResultCode(textOf(e, "result")),
      errorMessage: textOf(e, "errorMessage"),
      ...readFileTimes(e),
    })),
    commandList: childElements(childElement(root, "commandList"), "command")
      .map((e) => attributeOf(e, "ID"))
      .filter((command) => command !== ""),
    host: attributeOf(childElement(root, "host"), "ID"),
    fileInfoList: childElements(childElement(root, "fileInfoList"), "fileInfo").map((e) => ({
      assetID: guidAttribute(e, "assetID"),
      path: attributeOf(childElement(e, "filePath"), "path"),
      lastModifyTime: textOf(e, "fileLastModificationTime"),
    })),
    customMetadata: readCustomMetadata(childElement(root, "customMetadata")),
    event: {
      eventType: textOf(event, "eventType"),
      eventString: textOf(event, "eventString"),
      showMessage: readFlag(event, "showMessage"),
    },
    unassociatedMetadataList: [],
    unassociatedMetadataValue: 0,
  };
}

/**
 * The start-up information of a requestInitInfoStatus payload.
 * @param {string} xml
 * @param {{DOMParser?: any}} [options]
 * @returns {{id: string, preferencesDirectory: string, applicationDirectory: string, javaHomePath: string}}
 */
export function parseInitInfo(xml, options = {}) {
  const root = parseDocument(xml, options, "start-up information");
  const need = (name, attribute) => {
    const element = childElement(root, name);
    if (!element || (attribute && !element.hasAttribute(attribute))) {
      throw malformed(`start-up information: no ${name}${attribute ? ` with ${attribute}` : ""} element`);
    }
    return attribute ? (element.getAttribute(attribute) ?? "") : valueOf(element);
  };
  return {
    id: need("Id"),
    preferencesDirectory: need("preferences", "directory"),
    applicationDirectory: need("application", "directory"),
    javaHomePath: need("java", "homePath"),
  };
}

// --- The client ---------------------------------------------------------------

function randomGuid() {
  const bytes = new Uint8Array(16);
  if (globalThis.crypto?.getRandomValues) globalThis.crypto.getRandomValues(bytes);
  else for (let i = 0; i < 16; ++i) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0"))
    .join("")
    .toUpperCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function defaultReport(error) {
  if (typeof globalThis.reportError === "function") globalThis.reportError(error);
  else console.error(error);
}

function checkTimeout(timeoutMs) {
  if (typeof timeoutMs !== "number" || !(timeoutMs > 0)) {
    throw new AcPanelError("usage", "timeoutMs must be a number above 0 (Infinity waits for ever)");
  }
  return timeoutMs;
}

/**
 * Speaks the protocol over a transport: one promise per request, answered by
 * the notification that carries its msgID; the start-up and exit handshakes;
 * subscriptions for the notifications no request waits for.
 */
export class PanelClient {
  /**
   * @param {{transport: {send(eventName: string, payload: string): void, onEvent(handler: (eventName: string, payload: string) => void): () => void},
   *   browserID?: string, timeoutMs?: number, DOMParser?: any, newGuid?: () => string, onError?: (error: unknown) => void}} options
   */
  constructor(options) {
    const {
      transport,
      browserID = "",
      timeoutMs = 10000,
      DOMParser,
      newGuid = randomGuid,
      onError = defaultReport,
    } = options ?? {};
    if (!transport || typeof transport.send !== "function" || typeof transport.onEvent !== "function") {
      throw new AcPanelError(
        "usage",
        "PanelClient needs a transport with send(eventName, payload) and onEvent(handler)",
      );
    }
    if (typeof browserID !== "string") throw new AcPanelError("usage", "browserID: expected a string");
    this.transport = transport;
    this.browserID = browserID;
    this.timeoutMs = checkTimeout(timeoutMs);
    this.parseOptions = DOMParser ? { DOMParser } : {};
    this.newGuid = newGuid;
    this.reportError = onError;
    /** @type {Map<string, {resolve: Function, reject: Function, timer: any}>} */
    this.pending = new Map();
    /** @type {{resolve: Function, reject: Function, timer: any}[]} */
    this.pendingStarts = [];
    /** @type {Map<string, Set<Function>>} */
    this.handlers = new Map();
    this.exitHandlerSet = false;
    this.isClosed = false;
    this.unsubscribe = transport.onEvent((eventName, payload) => this.receive(eventName, payload));
  }

  /** Whether close() was called. */
  get closed() {
    return this.isClosed;
  }

  /**
   * The start-up handshake: sends requestInitInfo, resolves with the start-up
   * information.
   * @param {string} extensionID
   * @param {{timeoutMs?: number}} [options]
   */
  start(extensionID, options = {}) {
    return new Promise((resolve, reject) => {
      this.checkOpen();
      const payload = buildRequest("requestInitInfo", { extensionID });
      const timeoutMs = checkTimeout(options.timeoutMs ?? this.timeoutMs);
      const entry = { resolve, reject, timer: null };
      entry.timer = this.timer(timeoutMs, () => {
        this.pendingStarts.splice(this.pendingStarts.indexOf(entry), 1);
        reject(new AcPanelError("timeout", `no start-up information within ${timeoutMs} ms`));
      });
      this.pendingStarts.push(entry);
      try {
        this.transport.send(EVENT_PREFIX.initInfo, payload);
      } catch (error) {
        this.pendingStarts.splice(this.pendingStarts.indexOf(entry), 1);
        clearTimeout(entry.timer);
        reject(
          new AcPanelError("transport", `could not send requestInitInfo: ${error?.message ?? error}`, { cause: error }),
        );
      }
    });
  }

  /**
   * Registers the panel's browser identity; resolves with RegisterBrowserStatus.
   * @param {{timeoutMs?: number}} [options]
   */
  register(options = {}) {
    if (this.browserID === "") {
      return Promise.reject(new AcPanelError("usage", "register() needs the browserID given to the PanelClient"));
    }
    return this.request("RegisterBrowser", {}, options);
  }

  /**
   * Sends a request and resolves with the notification that carries its msgID
   * (rejects with code "result" when its result is ERROR, "timeout" when none
   * comes in time). Requests nobody answers resolve at once with their ids.
   * @param {string} name
   * @param {object} [fields]
   * @param {{timeoutMs?: number}} [options]
   */
  request(name, fields = {}, options = {}) {
    if (name === "requestInitInfo") return this.start(fields?.extensionID ?? "", options);
    return new Promise((resolve, reject) => {
      const { payload, ids } = this.prepare(name, fields);
      const timeoutMs = checkTimeout(options.timeoutMs ?? this.timeoutMs);
      if (REQUESTS[name] === null) {
        this.transmit(name, payload);
        resolve(ids);
        return;
      }
      if (ids.msgID === "") {
        throw new AcPanelError("usage", `${name}: the null GUID as msgID; no answer could be told apart`);
      }
      if (this.pending.has(ids.msgID)) {
        throw new AcPanelError("usage", `a request with msgID ${ids.msgID} is already waiting`);
      }
      const entry = { resolve, reject, timer: null };
      entry.timer = this.timer(timeoutMs, () => {
        this.pending.delete(ids.msgID);
        reject(new AcPanelError("timeout", `${name}: no answer to msgID ${ids.msgID} within ${timeoutMs} ms`));
      });
      // Waiting before sending: a transport may hand over the answer at once.
      this.pending.set(ids.msgID, entry);
      try {
        this.transmit(name, payload);
      } catch (error) {
        this.pending.delete(ids.msgID);
        clearTimeout(entry.timer);
        throw error;
      }
    });
  }

  /**
   * Sends a request without waiting for an answer.
   * @param {string} name
   * @param {object} [fields]
   * @returns {{taskID: string, msgID: string}}
   */
  send(name, fields = {}) {
    if (name === "requestInitInfo") {
      this.checkOpen();
      this.transmit(name, buildRequest(name, fields));
      return { taskID: "", msgID: "" };
    }
    const { payload, ids } = this.prepare(name, fields);
    this.transmit(name, payload);
    return ids;
  }

  /**
   * Calls handler with every notification of that short name ("*": of any name)
   * that no request waits for. Returns the unsubscribe function.
   * @param {string} name
   * @param {(notification: object) => void} handler
   * @returns {() => void}
   */
  on(name, handler) {
    if (typeof name !== "string" || typeof handler !== "function") {
      throw new AcPanelError("usage", 'on(name, handler): a short name (or "*") and a function');
    }
    if (!this.handlers.has(name)) this.handlers.set(name, new Set());
    const set = this.handlers.get(name);
    const wrapped = (notification) => handler(notification);
    set.add(wrapped);
    return () => set.delete(wrapped);
  }

  /**
   * The exit handshake: decide(appExit) says whether the application may exit
   * (only true allows); the answer goes back as ExitApp with the AppExit's ids.
   * A decision that throws or rejects refuses the exit and is reported to onError.
   * @param {(notification: object) => boolean | Promise<boolean>} decide
   * @returns {() => void}
   */
  onAppExit(decide) {
    if (typeof decide !== "function") throw new AcPanelError("usage", "onAppExit(decide): decide must be a function");
    if (this.exitHandlerSet) throw new AcPanelError("usage", "an exit handler is already set; unsubscribe it first");
    this.exitHandlerSet = true;
    const unsubscribe = this.on("AppExit", (notification) => {
      Promise.resolve()
        .then(() => decide(notification))
        .then(
          (allow) => allow === true,
          (error) => {
            this.reportError(error);
            return false;
          },
        )
        .then((allow) => {
          if (this.isClosed) return;
          this.send("ExitApp", { taskID: notification.taskID, msgID: notification.msgID, allowExit: allow ? 1 : 0 });
        })
        .catch((error) => this.reportError(error));
    });
    return () => {
      unsubscribe();
      this.exitHandlerSet = false;
    };
  }

  /** Rejects every waiting request with code "closed" and leaves the transport. */
  close() {
    if (this.isClosed) return;
    this.isClosed = true;
    this.unsubscribe?.();
    const closed = () => new AcPanelError("closed", "the panel client was closed");
    for (const entry of this.pending.values()) {
      clearTimeout(entry.timer);
      entry.reject(closed());
    }
    this.pending.clear();
    for (const entry of this.pendingStarts.splice(0)) {
      clearTimeout(entry.timer);
      entry.reject(closed());
    }
    this.handlers.clear();
  }

  // --- inside ---

  checkOpen() {
    if (this.isClosed) throw new AcPanelError("closed", "the panel client was closed");
  }

  prepare(name, fields) {
    this.checkOpen();
    if (!Object.prototype.hasOwnProperty.call(REQUESTS, name)) {
      throw new AcPanelError("usage", `unknown request "${name}"`);
    }
    if (!isPlainObject(fields)) throw new AcPanelError("usage", `${name}: fields must be an object`);
    const filled = { ...fields };
    if (filled.browserID === undefined) filled.browserID = this.browserID;
    if (!filled.taskID) filled.taskID = this.newGuid();
    if (!filled.msgID) filled.msgID = this.newGuid();
    const payload = buildRequest(name, filled);
    return { payload, ids: { taskID: guidOf(filled.taskID, "taskID"), msgID: guidOf(filled.msgID, "msgID") } };
  }

  transmit(name, payload) {
    const eventName = name === "requestInitInfo" ? EVENT_PREFIX.initInfo : EVENT_PREFIX.request + name;
    try {
      this.transport.send(eventName, payload);
    } catch (error) {
      throw new AcPanelError("transport", `could not send ${name}: ${error?.message ?? error}`, { cause: error });
    }
  }

  timer(timeoutMs, expire) {
    return Number.isFinite(timeoutMs) ? setTimeout(expire, timeoutMs) : null;
  }

  receive(eventName, payload) {
    if (this.isClosed) return;
    if (eventName === EVENT_PREFIX.initInfoStatus) {
      this.receiveInitInfo(payload);
      return;
    }
    if (typeof eventName !== "string" || !eventName.startsWith(EVENT_PREFIX.notification)) return;
    const name = eventName.slice(EVENT_PREFIX.notification.length);
    let notification;
    try {
      notification = { eventName: name, ...parseNotification(payload, { ...this.parseOptions, event: name }) };
    } catch (error) {
      if (error instanceof AcPanelError) error.message = `${name}: ${error.message}`;
      this.reportError(error);
      return;
    }
    const entry = notification.msgID === "" ? undefined : this.pending.get(notification.msgID);
    if (entry) {
      this.pending.delete(notification.msgID);
      clearTimeout(entry.timer);
      if (notification.result === "ERROR") {
        const what = notification.errorInfo ? `: ${notification.errorInfo}` : "";
        entry.reject(new AcPanelError("result", `${name} reports ERROR${what}`, { notification }));
      } else {
        entry.resolve(notification);
      }
      return;
    }
    this.dispatch(name, notification);
  }

  receiveInitInfo(payload) {
    let info;
    try {
      info = parseInitInfo(payload, this.parseOptions);
    } catch (error) {
      const entry = this.pendingStarts.shift();
      if (entry) {
        clearTimeout(entry.timer);
        entry.reject(error);
      } else {
        this.reportError(error);
      }
      return;
    }
    const entry = this.pendingStarts.shift();
    if (entry) {
      clearTimeout(entry.timer);
      entry.resolve(info);
    } else {
      this.dispatch("requestInitInfoStatus", { eventName: "requestInitInfoStatus", ...info });
    }
  }

  dispatch(name, notification) {
    for (const key of [name, "*"]) {
      for (const handler of [...(this.handlers.get(key) ?? [])]) {
        try {
          handler(notification);
        } catch (error) {
          this.reportError(error);
        }
      }
    }
  }
}
