// Writing requests: the `browserMessage` document of each request, from a record
// in part keyed as in the record's JSON form. Every value is checked (type, range,
// what XML can carry) and escaped on its way in; a request the host would drop or
// misread is refused with a "usage" error naming the field.

import { AcPanelError } from "./errors.js";
import { checkChars, encodeReserved, escapeAttribute, escapeText, isXmlName } from "./escaping.js";
import { FIELDS, INT64_MAX, INT64_MIN, MEDIA_TYPE_TEXT, REQUESTS, RESULT_CODE, canonicalGuid } from "./protocol.js";

const WRITER_RATE = "f254016000000";
const MAX_ITEM_NESTING = 256;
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

export function isPlainObject(value) {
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
export function guidOf(value, where) {
  const text = stringOf(value, where);
  if (text === "") return "";
  const guid = canonicalGuid(text);
  if (guid === undefined) {
    throw new AcPanelError("usage", `${where}: "${text}" is not a GUID (8-4-4-4-12 hexadecimal digits)`);
  }
  return guid;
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
  checkKeys(info, FIELDS.AssetMediaInfo, where);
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
    checkKeys(item, FIELDS.AssetItem, at);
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
  checkKeys(metadata, FIELDS.CustomMetadataInfo, where);
  if (listOf(metadata.stringSet, `${where}.stringSet`).length > 0) {
    throw new AcPanelError("usage", `${where}.stringSet has no XML form; a panel cannot send it`);
  }
  const minimum = metadata.minimumMetadata ?? {};
  const at = `${where}.minimumMetadata`;
  checkKeys(minimum, FIELDS.MinimumMetadataInfo, at);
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
    checkKeys(space, FIELDS.NamespaceMetadata, ns);
    const uri = escapeAttribute(stringOf(space.uri, `${ns}.uri`), `${ns}.uri`);
    const prefix = escapeAttribute(stringOf(space.prefix, `${ns}.prefix`), `${ns}.prefix`);
    w.open("namespace", ` URI="${uri}" prefix="${prefix}"`);
    const properties = space.properties ?? {};
    if (!isPlainObject(properties)) throw new AcPanelError("usage", `${ns}.properties: expected an object`);
    for (const name of Object.keys(properties).sort()) {
      // A property is an element named after it: only XML names can travel.
      if (!isXmlName(name)) {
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
  checkKeys(event, FIELDS.EventInfo, where);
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

// The lists of a request that its checks look into, each read once.
function readLists(name, f) {
  return {
    mediaInfos: listOf(f.assetMediaInfoList, `${name}.assetMediaInfoList`),
    items: listOf(f.assetItemList, `${name}.assetItemList`),
    fileList: listOf(f.fileList, `${name}.fileList`).map((p, i) => stringOf(p, `${name}.fileList[${i}]`)),
    fileInfos: listOf(f.fileInfoList, `${name}.fileInfoList`),
    actionResults: listOf(f.actionResultList, `${name}.actionResultList`),
  };
}

// What the host would drop, misread or never answer, refused before anything is
// written; returns the request's lists.
function checkRequest(name, f) {
  if (
    listOf(f.unassociatedMetadataList, `${name}.unassociatedMetadataList`).length > 0 ||
    (f.unassociatedMetadataValue ?? 0) !== 0
  ) {
    throw new AcPanelError("usage", `${name}: unassociated metadata has no XML form; a panel cannot send it`);
  }
  const lists = readLists(name, f);
  if (
    triStateOf(f.roughCutUseLocalFile, `${name}.roughCutUseLocalFile`) === 1 &&
    lists.items.some((item) => isPlainObject(item) && listOf(item.SubAssetItemList, name).length > 0)
  ) {
    throw new AcPanelError("usage", `${name}: sub-items are not read while roughCutUseLocalFile is 1`);
  }
  const needed = FIRST_ENTRY_NEEDED[name];
  const entries = {
    fileList: lists.fileList.filter((p) => p !== ""),
    actionResultList: lists.actionResults,
    assetMediaInfoList: lists.mediaInfos,
    assetItemList: lists.items,
    fileInfoList: lists.fileInfos,
  };
  if (needed && entries[needed].length === 0) {
    throw new AcPanelError("usage", `${name} needs an entry in ${needed} (the host drops it otherwise)`);
  }
  if (name === "OpenAsset" && lists.items.length !== 1) {
    throw new AcPanelError(
      "usage",
      "OpenAsset needs exactly one entry in assetItemList (the host opens nothing otherwise)",
    );
  }
  return lists;
}

function writeThumbnailRequest(w, t, at) {
  if (t === undefined || t === null) return;
  checkKeys(t, FIELDS.ThumbnailRequest, at);
  const assetID = guidOf(t.assetID, `${at}.assetID`);
  const clipPath = stringOf(t.clipPath, `${at}.clipPath`);
  const thumbPath = stringOf(t.thumbPath, `${at}.thumbPath`);
  const startTime = ticksOf(t.startTime, `${at}.startTime`);
  if (clipPath === "" && startTime === null) {
    if (assetID !== "" || thumbPath !== "") {
      throw new AcPanelError("usage", `${at}: travels only with a clipPath or a startTime`);
    }
    return;
  }
  w.open("thumbnailRequest");
  w.text("assetID", assetID, `${at}.assetID`);
  w.text("clipPath", clipPath, `${at}.clipPath`);
  w.text("thumbPath", thumbPath, `${at}.thumbPath`);
  if (startTime !== null) w.parts.push(`<startTime>${startTime}</startTime><frameRate>${WRITER_RATE}</frameRate>`);
  w.close("thumbnailRequest");
}

function writeIngestItem(w, item, at) {
  checkKeys(item, FIELDS.IngestItem, at);
  w.open("ingestItem");
  w.attribute("filePath", "path", stringOf(item.path, `${at}.path`), `${at}.path`);
  w.text("aliasName", stringOf(item.aliasName, `${at}.aliasName`), `${at}.aliasName`);
  w.close("ingestItem");
}

function writeActionResult(w, result, at) {
  checkKeys(result, FIELDS.ActionResult, at);
  w.open("actionResult");
  w.attribute("assetID", "ID", guidOf(result.assetID, `${at}.assetID`), `${at}.assetID`);
  w.attribute("filePath", "path", stringOf(result.path, `${at}.path`), `${at}.path`);
  w.text("result", resultTextOf(int32Of(result.resultCode, `${at}.resultCode`, 0)), `${at}.resultCode`);
  w.text("errorMessage", stringOf(result.errorMessage, `${at}.errorMessage`), `${at}.errorMessage`);
  writeFileTimes(w, result.createTime, result.lastModifyTime, at, "createTime", "lastModifyTime");
  w.close("actionResult");
}

function writeFileInfo(w, info, at) {
  checkKeys(info, FIELDS.FileInfo, at);
  w.open("fileInfo");
  w.attribute("assetID", "ID", guidOf(info.assetID, `${at}.assetID`), `${at}.assetID`);
  w.attribute("filePath", "path", stringOf(info.path, `${at}.path`), `${at}.path`);
  w.text("fileLastModificationTime", stringOf(info.lastModifyTime, `${at}.lastModifyTime`), `${at}.lastModifyTime`);
  w.close("fileInfo");
}

// A list of entries under one element, each written by writeEntry(w, entry, its path).
function writeEntries(w, element, list, at, writeEntry) {
  writeList(w, element, list, (entry, i) => writeEntry(w, entry, `${at}[${i}]`));
}

// The body of a request in the order the document holds its elements; each part
// reads its fields of the record (f), named in errors after the request (n).
const BODY = [
  (w, f, n) => w.attribute("browserID", "ID", stringOf(f.browserID, `${n}.browserID`), `${n}.browserID`),
  (w, f, n) => w.attribute("msgID", "ID", guidOf(f.msgID, `${n}.msgID`), `${n}.msgID`),
  (w, f, n) => w.attribute("taskID", "ID", guidOf(f.taskID, `${n}.taskID`), `${n}.taskID`),
  (w, f, n, lists) =>
    writeEntries(w, "assetMediaInfoList", lists.mediaInfos, `${n}.assetMediaInfoList`, writeMediaInfo),
  (w, f, n, lists) => writeAssetItems(w, lists.items, `${n}.assetItemList`, 1),
  (w, f, n) =>
    writeEntries(
      w,
      "ingestItemList",
      listOf(f.ingestItemList, `${n}.ingestItemList`),
      `${n}.ingestItemList`,
      writeIngestItem,
    ),
  (w, f, n, lists) =>
    writeList(w, "fileList", lists.fileList, (path, i) => w.attribute("filePath", "path", path, `${n}.fileList[${i}]`)),
  (w, f, n) => writeThumbnailRequest(w, f.thumbnailRequest, `${n}.thumbnailRequest`),
  (w, f, n) => {
    const taskIDs = listOf(f.taskIDList, `${n}.taskIDList`).map((id, i) => guidOf(id, `${n}.taskIDList[${i}]`));
    writeList(w, "taskIDList", taskIDs, (id, i) => w.attribute("taskID", "ID", id, `${n}.taskIDList[${i}]`));
  },
  (w, f, n, lists) =>
    writeEntries(w, "actionResultList", lists.actionResults, `${n}.actionResultList`, writeActionResult),
  (w, f, n) => {
    const commands = listOf(f.commandList, `${n}.commandList`).map((c, i) => stringOf(c, `${n}.commandList[${i}]`));
    writeList(w, "commandList", commands, (command, i) =>
      w.attribute("command", "ID", command, `${n}.commandList[${i}]`),
    );
  },
  (w, f, n) => writeCustomMetadata(w, f.customMetadata, `${n}.customMetadata`),
  (w, f, n) => w.attribute("filePath", "path", stringOf(f.filePath, `${n}.filePath`), `${n}.filePath`),
  (w, f, n) => w.attribute("taskItemID", "ID", guidOf(f.taskItemID, `${n}.taskItemID`), `${n}.taskItemID`),
  (w, f, n) => w.text("errorInfo", stringOf(f.errorInfo, `${n}.errorInfo`), `${n}.errorInfo`),
  (w, f, n) => w.text("fileContent", stringOf(f.fileContent, `${n}.fileContent`), `${n}.fileContent`),
  (w, f, n) => w.flag("deleteOnDisk", triStateOf(f.deleteOnDisk, `${n}.deleteOnDisk`)),
  (w, f, n) => w.flag("mediaUseLocalFile", triStateOf(f.mediaUseLocalFile, `${n}.mediaUseLocalFile`)),
  (w, f, n) => w.flag("roughCutUseLocalFile", triStateOf(f.roughCutUseLocalFile, `${n}.roughCutUseLocalFile`)),
  (w, f, n) => {
    const result = stringOf(f.result, `${n}.result`);
    if (result !== "" && !RESULT_WORDS.includes(result)) {
      throw new AcPanelError("usage", `${n}.result: "${result}" is none of ${RESULT_WORDS.join(", ")}`);
    }
    w.text("result", result, `${n}.result`);
  },
  (w, f, n) => {
    const percentage = int32Of(f.percentage, `${n}.percentage`, -1);
    if (percentage !== -1) w.parts.push(`<percentage>${percentage}</percentage>`);
  },
  (w, f, n) => w.flag("allowExit", triStateOf(f.allowExit, `${n}.allowExit`)),
  // The host's identity is written by the host only; the reader ignores it.
  (w, f, n) => {
    if (stringOf(f.host, `${n}.host`) !== "") {
      throw new AcPanelError(
        "usage",
        `${n}.host: the host's identity is the host's to send; a request cannot carry it`,
      );
    }
  },
  (w, f, n, lists) => writeEntries(w, "fileInfoList", lists.fileInfos, `${n}.fileInfoList`, writeFileInfo),
  (w, f, n) => writeEvent(w, f.event, `${n}.event`),
];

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
  checkKeys(fields, FIELDS.ACMessage, name);
  const lists = checkRequest(name, fields);
  const w = new Writer();
  w.open("browserMessage");
  for (const part of BODY) part(w, fields, name, lists);
  w.close("browserMessage");
  return w.parts.join("");
}
