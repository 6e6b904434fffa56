// Reading notifications: a `hostNotification` document, in either of the host's
// forms, as a plain object keyed as in the record's JSON form, read as leniently
// as the plug-in's own decoder reads it; and the start-up information. The
// document is parsed by the page's DOMParser (or one passed in), after the checks
// that make every parser read it alike.

import { AcPanelError } from "./errors.js";
import { decodeReserved, escapeCarriedAttribute, escapeCarriedText, uncarriable } from "./escaping.js";
import {
  EVENT_PREFIX,
  INT64_MIN,
  MEDIA_TYPE_TEXT,
  NOTIFICATIONS,
  RESULT_CODE,
  TICKS_PER_SECOND,
  canonicalGuid,
} from "./protocol.js";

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
  const bad = uncarriable(xml);
  if (bad) throw malformed(`the document holds ${bad}, which XML cannot carry`);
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
        ok = code <= 0x10ffff && uncarriable(String.fromCodePoint(code)) === null;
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

// Markup as text: the value of an element that arrived as markup in the
// unescaped form (a rough cut's content, for one).
function serialize(node) {
  switch (node.nodeType) {
    case ELEMENT: {
      let text = `<${node.nodeName}`;
      for (const attribute of Array.from(node.attributes)) {
        text += ` ${attribute.name}="${escapeCarriedAttribute(attribute.value)}"`;
      }
      if (!node.firstChild) return `${text}/>`;
      text += ">";
      for (let child = node.firstChild; child; child = child.nextSibling) text += serialize(child);
      return `${text}</${node.nodeName}>`;
    }
    case TEXT:
      return escapeCarriedText(node.data);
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
  return canonicalGuid(text) ?? "";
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
