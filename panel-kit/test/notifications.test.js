// Notifications the plug-in sends, read by the kit: the reviewed traces, plain
// documents of the plug-in's encoder, unescaped ones dispatched by the plug-in,
// and documents that are not notifications at all.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { AcPanelError, EVENT_PREFIX, NOTIFICATIONS, RESULT_CODE, parseInitInfo, parseNotification } from "../ac-panel.js";
import {
  DOMParser, HOSTILE, actionResult, assetItem, decode, emptyRecord, encode, mediaInfo, play, repositoryRoot,
} from "./support.js";

const G = (n) => `6F1C0B6E-3E3A-4C2B-9D4E-${n.toString(16).toUpperCase().padStart(12, "0")}`;
const TICKS = 254016000000;
const TRI_STATES = ["mediaUseLocalFile", "roughCutUseLocalFile", "deleteOnDisk", "allowExit"];

// The record as the host wrote it: flags it left out are not set (-1).
function hostRecord(fields = {}) {
  const record = emptyRecord();
  for (const name of TRI_STATES) record[name] = -1;
  return { ...record, ...fields };
}

function shortName(eventName) {
  return eventName.slice(EVENT_PREFIX.notification.length);
}

describe("every notification of the reviewed traces", () => {
  const traces = join(repositoryRoot, "tests", "data", "traces");
  const payloads = [];
  for (const file of readdirSync(traces).filter((name) => name.endsWith(".jsonl")).sort()) {
    for (const line of readFileSync(join(traces, file), "utf8").split("\n").filter(Boolean)) {
      const entry = JSON.parse(line);
      if (entry.trace === "panel") payloads.push({ file, ...entry });
    }
  }
  test("the traces hold notifications", () => assert.ok(payloads.length >= 9));

  // Where the kit reads more than the plug-in's request decoder: the flags left
  // out are not set, `host` is read, and markup sent as markup is its text.
  const MARKUP = { CreateRoughCutStatus: (record) => (record.assetMediaInfoList[0].FileContent = "<roughCut/>\n") };
  for (const { file, event, payload } of payloads) {
    test(`${file}: ${event}`, () => {
      if (event === EVENT_PREFIX.initInfoStatus) {
        assert.deepEqual(parseInitInfo(payload, { DOMParser }), {
          id: "com.example.assetpanel", preferencesDirectory: "prefs/RAD", applicationDirectory: "app", javaHomePath: "",
        });
        return;
      }
      const expected = decode(payload);
      for (const name of TRI_STATES) if (!payload.includes(`<${name}>`)) expected[name] = -1;
      expected.host = /<host ID="([^"]*)"\/>/.exec(payload)?.[1] ?? "";
      MARKUP[shortName(event)]?.(expected);
      assert.deepEqual(parseNotification(payload, { DOMParser, event }), expected);
    });
  }
});

describe("plain notifications of the plug-in's encoder read back as the record", () => {
  const record = (value) => hostRecord({
    browserID: value,
    taskID: G(1),
    msgID: G(2),
    assetMediaInfoList: [mediaInfo({
      AssetMediaInfoGUID: G(3), AssetMediaType: 1, MediaPath: value, AliasName: value, XMPString: value,
      CustomMetadata: value, FileContent: value, RateTimeBase: value, RateNtsc: value, CreateTime: value,
      LastModifyTime: value, ForceLoadFromLocalDisk: 1,
    })],
    assetItemList: [assetItem({
      AssetGUID: G(4), AssetName: value, MediaPath: value, RelativePath: value, AssetMetadata: value, AssetMediaType: 3,
      InPoint: 5 * TICKS, Duration: 2 ** 40, SubAssetItemList: [assetItem({ AssetName: value, AssetMediaType: 4 })],
    })],
    ingestItemList: [{ path: value, aliasName: value }],
    fileList: [value],
    thumbnailRequest: { assetID: G(5), clipPath: value, thumbPath: value, startTime: -TICKS },
    taskIDList: [G(6), G(7)],
    actionResultList: [
      actionResult({ assetID: G(8), path: value, resultCode: RESULT_CODE.UserCanceled, errorMessage: value, createTime: value, lastModifyTime: value }),
      actionResult({ resultCode: RESULT_CODE.Ignore }),
      actionResult({ resultCode: RESULT_CODE.ERROR }),
    ],
    commandList: [value],
    customMetadata: { stringSet: [], minimumMetadata: { namespaces: [{ uri: value, prefix: value, properties: { p: value } }], keywords: [value], storeEmptyInfo: true } },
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
  for (const value of HOSTILE) {
    test(JSON.stringify(value), () => {
      const expected = record(value);
      assert.deepEqual(parseNotification(encode(expected), { DOMParser, form: "plain" }), expected);
    });
  }
  test("tick times beyond 2^53 arrive as bigint", () => {
    // JSON text of its own: the number is beyond what a JavaScript number holds.
    const xml = encode('{"assetItemList":[{"InPoint":4611686018427387904,"Duration":7}]}');
    const [item] = parseNotification(xml, { DOMParser }).assetItemList;
    assert.equal(item.InPoint, 2n ** 62n);
    assert.equal(item.Duration, 7);
  });
});

describe("unescaped notifications dispatched by the plug-in read back whole", () => {
  // Values whose unescaping would be ambiguous keep their plain form in the
  // plug-in; markup arrives as markup and reads back as its text. A value that
  // holds references of its own ("&amp;" as text) is the one the unescaped form
  // cannot carry outside metadata (docs/panel-protocol.md).
  const carried = HOSTILE.filter((value) => !/&[a-z#0-9]+;/.test(value));
  const prefixed = "<rc:cut/><b:i>x</b:i>";
  const markup = ["<roughCut>\n  <clip name=\"a\"/>\n</roughCut>\n", "<a><![CDATA[x]]><!-- c --></a>", "<?pi data?><e a=\"1 &amp; 2\"/>", prefixed];
  const session = [
    { action: "setting", mediaCollection: false, browser: true },
    { action: "initialize" },
  ];
  const cases = [];
  const info = (value, fields = {}) => mediaInfo({
    AssetMediaInfoGUID: G(0x30), AssetMediaType: 1, MediaPath: value, AliasName: value, XMPString: value,
    CustomMetadata: value, FileContent: value, CreateTime: value, LastModifyTime: value, ...fields,
  });
  [...carried, ...markup].forEach((value, index) => {
    const ids = { taskID: G(0x100 + index), msgID: G(0x200 + index) };
    cases.push({ value, event: "SaveAsset", ids, mediaInfos: [info(value)] });
    session.push({ action: "notify", operation: "NotifySaveAssets", arguments: { ...ids, mediaInfos: [info(value)] } });
  });
  for (const value of HOSTILE) {
    // Metadata is escaped once more than the document: every value arrives.
    const ids = { taskID: G(0x300 + cases.length), msgID: G(0x400 + cases.length) };
    const infos = [info("m", { CustomMetadata: value, XMPString: value.includes("\r") ? "" : value })];
    cases.push({ value, event: "UpdateXMPWithCustomDataStatus", ids, mediaInfos: infos, result: "OK" });
    session.push({ action: "notify", operation: "NotifyUpdateXMPWithCustomDataFinished", arguments: { ...ids, result: 0, mediaInfos: infos } });
  }
  const trace = play(session).filter((entry) => entry.trace === "panel");
  test("every notification was sent", () => assert.equal(trace.length, cases.length));
  cases.forEach(({ value, event, ids, mediaInfos, result = "" }, index) => {
    // The plug-in still writes a packet's CR inside its CDATA section as a
    // reference, and unescapes prefixed markup into elements a
    // namespace-aware parser refuses: both are being mended in the plug-in.
    const todo = event === "SaveAsset" && value.includes("\r") ? "CR in the packet of the unescaped form (plug-in fault)"
      : value === prefixed ? "prefixed markup unescaped into undeclared prefixes (plug-in fault)" : undefined;
    test(`${event} ${JSON.stringify(value)}`, { todo }, () => {
      assert.equal(trace[index].event, EVENT_PREFIX.notification + event);
      const parsed = parseNotification(trace[index].payload, { DOMParser, event });
      assert.deepEqual(parsed, hostRecord({ ...ids, result, assetMediaInfoList: mediaInfos }));
      // Without the event's name the form is recognised by the packet's CDATA section.
      assert.deepEqual(parseNotification(trace[index].payload, { DOMParser }), parsed);
    });
  });
  test("the notifications are unescaped ones", () => {
    assert.match(trace[0].payload, /<xmp><!\[CDATA\[/);
    assert.equal(NOTIFICATIONS.SaveAsset, "unescaped");
  });
});

describe("documents that are no notification are refused whole", () => {
  const valid = "<hostNotification><result>OK</result></hostNotification>";
  const MALFORMED = [
    ["not text", 42, /expected the payload text, got number/],
    ["empty text", "", /no root element|not well-formed/],
    ["plain text", "OK", /not well-formed|no root element/],
    ["a truncated document", valid.slice(0, -3), /not well-formed/],
    ["mismatched tags", "<hostNotification><result>OK</errorInfo></hostNotification>", /not well-formed/],
    ["two roots", `${valid}<hostNotification/>`, /not well-formed/],
    ["another root", "<browserMessage><result>OK</result></browserMessage>", /root element is "browserMessage", not "hostNotification"/],
    ["a document type declaration", `<!DOCTYPE hostNotification [<!ENTITY e "x">]>${valid}`, /document type declaration/],
    ["an unknown entity", "<hostNotification><result>&ok;</result></hostNotification>", /"&ok;", which is no reference/],
    ["a bare ampersand", "<hostNotification><result>a & b</result></hostNotification>", /"& ", which is no reference|"&", which is no reference/],
    ["a reference to U+0000", "<hostNotification><result>&#0;</result></hostNotification>", /"&#0;", which is no reference/],
    ["a reference beyond Unicode", "<hostNotification><result>&#x110000;</result></hostNotification>", /which is no reference/],
    ["a control character", "<hostNotification><result>\u0001</result></hostNotification>", /U\+0001, which XML cannot carry/],
    ["a lone surrogate", "<hostNotification><result>\uDC00</result></hostNotification>", /U\+DC00/],
    ["an undeclared prefix", "<hostNotification><fileContent><rc:cut/></fileContent></hostNotification>", /not well-formed/],
    ["a less-than sign in an attribute", '<hostNotification><filePath path="<"/></hostNotification>', /not well-formed/],
    ["an attribute value without quotes", "<hostNotification><filePath path=a/></hostNotification>", /not well-formed/],
    ["attributes without space between them", '<hostNotification><filePath path="a"ID="b"/></hostNotification>', /not well-formed/],
    ["a repeated attribute", '<hostNotification><filePath path="a" path="b"/></hostNotification>', /not well-formed/],
  ];
  for (const [what, xml, message] of MALFORMED) {
    test(what, () => {
      assert.throws(() => parseNotification(xml, { DOMParser }), (error) => {
        assert.ok(error instanceof AcPanelError, `${error}`);
        assert.equal(error.code, "malformed");
        assert.match(error.message, message);
        return true;
      });
    });
  }
  const INIT_INFO = [
    ["without Id", '<hostNotification><preferences directory="p"/><application directory="a"/><java homePath=""/></hostNotification>', /no Id element/],
    ["without the java element's path", '<hostNotification><Id>x</Id><preferences directory="p"/><application directory="a"/><java/></hostNotification>', /no java with homePath/],
    ["not well-formed", '<hostNotification><Id>x</Id><preferences directory="p&q"/></hostNotification>', /which is no reference/],
  ];
  for (const [what, xml, message] of INIT_INFO) {
    test(`start-up information ${what}`, () => {
      assert.throws(() => parseInitInfo(xml, { DOMParser }), (error) => error instanceof AcPanelError &&
        error.code === "malformed" && message.test(error.message));
    });
  }
  test("a byte order mark before the document is no part of it", () => {
    assert.equal(parseNotification(`\uFEFF${valid}`, { DOMParser }).result, "OK");
  });
  test("no DOM parser at hand", () => {
    assert.throws(() => parseNotification(valid), (error) => error instanceof AcPanelError && error.code === "usage");
  });
});
