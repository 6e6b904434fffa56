// Documents the plug-in sends to the panel, each with the object the kit must read
// from it. The kit's Node tests read them with a DOM package for Node, the browser
// tests (tests/browser/) with each engine's own parser; the cases are built once,
// here, through the real plug-in (ac-host).
//
// A case: { name, parse: "parseNotification" | "parseInitInfo", payload, options, expected }.
// `options` is what the parse function takes besides the DOM parser.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { EVENT_PREFIX, RESULT_CODE } from "../ac-panel.js";
import {
  actionResult,
  assetItem,
  decode,
  emptyRecord,
  encode,
  mediaInfoHolding,
  play,
  repositoryRoot,
} from "./support.js";

const G = (n) => `6F1C0B6E-3E3A-4C2B-9D4E-${n.toString(16).toUpperCase().padStart(12, "0")}`;
const TICKS = 254016000000;
const TRI_STATES = ["mediaUseLocalFile", "roughCutUseLocalFile", "deleteOnDisk", "allowExit"];
const START = [{ action: "setting", mediaCollection: false, browser: true }, { action: "initialize" }];

/** Markup sent as markup, a prefixed name among it. */
export const MARKUP = [
  '<roughCut>\n  <clip name="a"/>\n</roughCut>\n',
  "<a><![CDATA[x]]><!-- c --></a>",
  '<?pi data?><e a="1 &amp; 2"/>',
  "<rc:cut/><b:i>x</b:i>",
];

/** Reads one case with the kit's module and a DOM parser: what both test runners call. */
export function parseCase(kit, DOMParser, { parse, payload, options }) {
  return kit[parse](payload, { ...options, DOMParser });
}

/** The record as the host wrote it: flags it left out are not set (-1). */
export function hostRecord(fields = {}) {
  const record = emptyRecord();
  for (const name of TRI_STATES) record[name] = -1;
  return { ...record, ...fields };
}

/** Every notification of the reviewed traces (tests/data/traces). */
export function traceCases() {
  const traces = join(repositoryRoot, "tests", "data", "traces");
  const cases = [];
  // Where the kit reads more than the plug-in's request decoder: the flags left
  // out are not set, `host` is read, and markup sent as markup is its text.
  const MARKUP = {
    [`${EVENT_PREFIX.notification}CreateRoughCutStatus`]: (record) =>
      (record.assetMediaInfoList[0].FileContent = "<roughCut/>\n"),
  };
  for (const file of readdirSync(traces)
    .filter((name) => name.endsWith(".jsonl"))
    .sort()) {
    for (const line of readFileSync(join(traces, file), "utf8").split("\n").filter(Boolean)) {
      const { trace, event, payload } = JSON.parse(line);
      if (trace !== "panel") continue;
      const name = `${file}: ${event}`;
      if (event === EVENT_PREFIX.initInfoStatus) {
        cases.push({
          name,
          parse: "parseInitInfo",
          payload,
          options: {},
          expected: {
            id: "com.example.assetpanel",
            preferencesDirectory: "prefs/RAD",
            applicationDirectory: "app",
            javaHomePath: "",
          },
        });
        continue;
      }
      const expected = decode(payload);
      for (const name of TRI_STATES) if (!payload.includes(`<${name}>`)) expected[name] = -1;
      expected.host = /<host ID="([^"]*)"\/>/.exec(payload)?.[1] ?? "";
      MARKUP[event]?.(expected);
      cases.push({ name, parse: "parseNotification", payload, options: { event }, expected });
    }
  }
  return cases;
}

/** The plug-in encoder's plain form of a record that holds the value in every text and attribute. */
export function plainCases(values) {
  const record = (value) =>
    hostRecord({
      browserID: value,
      taskID: G(1),
      msgID: G(2),
      assetMediaInfoList: [mediaInfoHolding(value, { AssetMediaInfoGUID: G(3), ForceLoadFromLocalDisk: 1 })],
      assetItemList: [
        assetItem({
          AssetGUID: G(4),
          AssetName: value,
          MediaPath: value,
          RelativePath: value,
          AssetMetadata: value,
          AssetMediaType: 3,
          InPoint: 5 * TICKS,
          Duration: 2 ** 40,
          SubAssetItemList: [assetItem({ AssetName: value, AssetMediaType: 4 })],
        }),
      ],
      ingestItemList: [{ path: value, aliasName: value }],
      fileList: [value],
      thumbnailRequest: { assetID: G(5), clipPath: value, thumbPath: value, startTime: -TICKS },
      taskIDList: [G(6), G(7)],
      actionResultList: [
        actionResult({
          assetID: G(8),
          path: value,
          resultCode: RESULT_CODE.UserCanceled,
          errorMessage: value,
          createTime: value,
          lastModifyTime: value,
        }),
        actionResult({ resultCode: RESULT_CODE.Ignore }),
        actionResult({ resultCode: RESULT_CODE.ERROR }),
      ],
      commandList: [value],
      customMetadata: {
        stringSet: [],
        minimumMetadata: {
          namespaces: [{ uri: value, prefix: value, properties: { p: value } }],
          keywords: [value],
          storeEmptyInfo: true,
        },
      },
      filePath: value,
      taskItemID: G(9),
      errorInfo: value,
      fileContent: value,
      deleteOnDisk: 0,
      result: value,
      percentage: 42,
      allowExit: 1,
      host: value,
    });
  return values.map((value) => {
    const expected = record(value);
    return {
      name: `plain ${label(value)}`,
      parse: "parseNotification",
      payload: encode(expected),
      options: { form: "plain" },
      expected,
    };
  });
}

/**
 * Unescaped notifications dispatched by the plug-in: SaveAsset with the value in
 * every text of a media info, and UpdateXMPWithCustomDataStatus with it in the
 * metadata. Each is read with the event's name and without it (the form then
 * recognised by the packet's CDATA section).
 */
export function unescapedCases(values, markup = []) {
  // Values whose unescaping would be ambiguous keep their plain form in the
  // plug-in; markup arrives as markup and reads back as its text. A value that
  // holds references of its own ("&amp;" as text) is the one the unescaped form
  // cannot carry outside metadata (docs/panel-protocol.md).
  const carried = values.filter((value) => !/&[a-z#0-9]+;/.test(value));
  const session = [...START];
  const sent = [];
  const info = (value, fields = {}) =>
    mediaInfoHolding(value, { AssetMediaInfoGUID: G(0x30), RateTimeBase: "", RateNtsc: "", ...fields });
  for (const value of [...carried, ...markup]) {
    const ids = { taskID: G(0x100 + sent.length), msgID: G(0x200 + sent.length) };
    sent.push({ value, event: "SaveAsset", ids, mediaInfos: [info(value)], result: "" });
    session.push({ action: "notify", operation: "NotifySaveAssets", arguments: { ...ids, mediaInfos: [info(value)] } });
  }
  for (const value of values) {
    // Metadata is escaped once more than the document: every value arrives.
    const ids = { taskID: G(0x300 + sent.length), msgID: G(0x400 + sent.length) };
    const infos = [info("m", { CustomMetadata: value, XMPString: value })];
    sent.push({ value, event: "UpdateXMPWithCustomDataStatus", ids, mediaInfos: infos, result: "OK" });
    session.push({
      action: "notify",
      operation: "NotifyUpdateXMPWithCustomDataFinished",
      arguments: { ...ids, result: 0, mediaInfos: infos },
    });
  }
  const trace = play(session).filter((entry) => entry.trace === "panel");
  if (trace.length !== sent.length) {
    throw new Error(`the plug-in sent ${trace.length} notifications for ${sent.length} notifier calls`);
  }
  return sent.flatMap(({ value, event, ids, mediaInfos, result }, index) => {
    const fullName = EVENT_PREFIX.notification + event;
    if (trace[index].event !== fullName)
      throw new Error(`notification ${index} is ${trace[index].event}, not ${fullName}`);
    const expected = hostRecord({ ...ids, result, assetMediaInfoList: mediaInfos });
    const { payload } = trace[index];
    return [
      { name: `${event} ${label(value)}`, parse: "parseNotification", payload, options: { event }, expected },
      { name: `${event} ${label(value)}, form recognised`, parse: "parseNotification", payload, options: {}, expected },
    ];
  });
}

/** The start-up document, with the value in the application and preferences directories. */
export function initInfoCases(values) {
  const session = [
    ...START,
    { action: "extension-manager", message: "AddConduitListenerEvent" },
    { action: "deliver" },
  ];
  for (const value of values) {
    // The preferences directory the host names is two levels above its own.
    session.push(
      { action: "setting", appDir: value, prefDir: `${value}/user/settings` },
      {
        action: "panel-event",
        name: EVENT_PREFIX.initInfo,
        payload: "<request><extensionID>com.example.assetpanel</extensionID></request>",
      },
      { action: "deliver" },
    );
  }
  const trace = play(session).filter((entry) => entry.trace === "panel");
  if (trace.length !== values.length) throw new Error(`${trace.length} start-up answers for ${values.length} requests`);
  return values.map((value, index) => ({
    name: `start-up ${label(value)}`,
    parse: "parseInitInfo",
    payload: trace[index].payload,
    options: {},
    expected: {
      id: "com.example.assetpanel",
      preferencesDirectory: `${value}/RAD`,
      applicationDirectory: value,
      javaHomePath: "",
    },
  }));
}

/** A short, printable name for a value in a test's title. */
export function label(value) {
  const text = JSON.stringify(value);
  return text.length > 60 ? `${text.slice(0, 40)}… (${value.length} units)` : text;
}
