// The notifications built around each case of the tricky-value table
// (tests/data/tricky-values.json): the kit's Node tests send them through the
// reference host, the browser tests (tests/browser/tricky-values.test.mjs) through
// its live bridge, and both read what arrives against the same table.
import { trickyValues } from "./support.js";

export const table = trickyValues;

export const G = (n) => `6F1C0B6E-3E3A-4C2B-9D4E-${n.toString(16).toUpperCase().padStart(12, "0")}`;
export const PATH = "clips/anchor.mxf";
export const FAILURE = 2147483648; // the host's failure status, 0x80000000

/** The code point of the first code unit of a case's text that its reading replaced ("" if none). */
export function lostCode(c) {
  for (let i = 0; i < c.text.length; i += 1) {
    if (c.text[i] !== c.reads[i]) return `U+${c.text.charCodeAt(i).toString(16).toUpperCase().padStart(4, "0")}`;
  }
  return "";
}

/** The notifier call, [operation, arguments], that carries a property-name case as the index-th. */
export function propertyNameCall(c, index) {
  return [
    "NotifyImportItemsReady",
    {
      taskID: G(index + 1),
      taskItemID: G(0x100),
      ingestItems: [{ path: PATH, aliasName: "anchor" }],
      customMetadata: {
        stringSet: [],
        minimumMetadata: {
          namespaces: [{ uri: c.uri, prefix: c.prefix, properties: { [c.name]: "value", kept: "other" } }],
          keywords: ["news"],
          storeEmptyInfo: false,
        },
      },
    },
  ];
}

/**
 * The notifier calls, [operation, arguments], that carry a character case in an error text (closed,
 * rough cut failed) and in every text of a media info of PATH (in the plain and the unescaped form);
 * `ids(n)` gives the n-th call its taskID and msgID.
 */
export function characterCalls(c, ids) {
  const info = {
    AssetMediaInfoGUID: G(0x30),
    AssetMediaType: 1,
    MediaPath: PATH,
    AliasName: c.text,
    XMPString: c.text,
    CustomMetadata: c.text,
    FileContent: c.text,
  };
  return [
    ["NotifyCloseAssetsFinished", { ...ids(0), result: FAILURE, errorText: c.text }],
    ["NotifyCreateRoughCutFinished", { ...ids(1), result: -1, errorText: c.text, fileContent: "", mediaInfos: [] }],
    ["NotifyXMPChanged", { ...ids(2), mediaInfos: [info] }],
    ["NotifySaveAssets", { ...ids(3), mediaInfos: [info] }],
  ];
}
