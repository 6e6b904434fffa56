// Requests built by the kit, read by the plug-in's own decoder (ac-host decode).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { AcPanelError, REQUESTS, buildRequest, parseInitInfo } from "../ac-panel.js";
import { CASES, G, ids } from "./request-cases.js";
import {
  DOMParser,
  HOSTILE,
  actionResult,
  assetItem,
  decode,
  emptyRecord,
  encode,
  mediaInfo,
  mediaInfoHolding,
  play,
} from "./support.js";

describe("requests decode through the plug-in to the record meant", () => {
  test("the table covers every request", () => {
    assert.deepEqual([...CASES.map((c) => c.name), "requestInitInfo"].sort(), Object.keys(REQUESTS).sort());
  });
  for (const { name, fields, reads = {} } of CASES) {
    test(name, () => {
      const xml = buildRequest(name, { ...ids, ...fields });
      assert.deepEqual(decode(xml), { ...emptyRecord(), ...ids, ...fields, ...reads });
    });
  }
});

describe("requests are written as the plug-in's encoder writes the same record", () => {
  // The encoder never writes the two read-only elements.
  for (const { name, fields } of CASES.filter((c) => !c.fields.fileInfoList && !c.fields.event)) {
    test(name, () => {
      assert.equal(buildRequest(name, { ...ids, ...fields }), encode({ ...ids, ...fields }, "browserMessage"));
    });
  }
});

describe("hostile values arrive whole", () => {
  for (const value of HOSTILE) {
    test(JSON.stringify(value), () => {
      const fields = {
        ...ids,
        browserID: value,
        assetMediaInfoList: [mediaInfoHolding(value)],
        assetItemList: [assetItem({ AssetName: value, MediaPath: value, RelativePath: value, AssetMetadata: value })],
        ingestItemList: [{ path: value, aliasName: value }],
        fileList: [value],
        thumbnailRequest: { assetID: "", clipPath: value, thumbPath: value, startTime: null },
        actionResultList: [
          actionResult({ path: value, errorMessage: value, createTime: value, lastModifyTime: value }),
        ],
        commandList: [value],
        customMetadata: {
          stringSet: [],
          minimumMetadata: {
            namespaces: [{ uri: value, prefix: value, properties: { value } }],
            keywords: [value],
            storeEmptyInfo: false,
          },
        },
        filePath: value,
        errorInfo: value,
        fileContent: value,
        fileInfoList: [{ assetID: "", path: value, lastModifyTime: value }],
        event: { eventType: value, eventString: value, showMessage: false },
      };
      assert.deepEqual(decode(buildRequest("SelectAssets", fields)), { ...emptyRecord(), ...fields });
    });
  }
  test("an XMP packet holding markers, line ends and references of its own", () => {
    const packet = '<?xpacket begin="\uFEFF"?>\r\n<x:xmpmeta><![CDATA[a]]>]]></x:xmpmeta>\r<?xpacket end="w"?>&#xD;';
    const fields = { ...ids, assetMediaInfoList: [mediaInfo({ AssetMediaType: 1, XMPString: packet })] };
    assert.equal(decode(buildRequest("WriteXMPToDisk", fields)).assetMediaInfoList[0].XMPString, packet);
  });
  test("asset items nest 256 levels deep", () => {
    let item = assetItem({ AssetName: "leaf" });
    for (let level = 1; level < 256; ++level)
      item = assetItem({ AssetName: `level ${level}`, SubAssetItemList: [item] });
    const fields = { ...ids, assetItemList: [item] };
    assert.deepEqual(decode(buildRequest("AppendClips", fields)).assetItemList, [item]);
  });
  test("tick times beyond 2^53 as bigint or decimal text", () => {
    const xml = buildRequest("AppendClips", {
      ...ids,
      assetItemList: [{ InPoint: 2n ** 60n, Duration: "-9223372036854775807" }],
    });
    assert.match(xml, /<startTime>1152921504606846976<\/startTime><duration>-9223372036854775807<\/duration>/);
  });
});

describe("requests the kit refuses", () => {
  const deep = () => {
    let item = {};
    for (let level = 0; level < 256; ++level) item = { SubAssetItemList: [item] };
    return item;
  };
  const REFUSED = [
    ["an unknown request", "OpenClip", {}, /unknown request "OpenClip"/],
    ["a host notification's name", "ImportXMPStatus", {}, /unknown request/],
    ["an unknown field", "RegisterBrowser", { browserId: "x" }, /unknown field "browserId"/],
    [
      "an unknown media info field",
      "RefreshXMP",
      { assetMediaInfoList: [{ Path: "x" }] },
      /assetMediaInfoList\[0\]: unknown field "Path"/,
    ],
    [
      "a control character",
      "RegisterBrowser",
      { browserID: "a\u0001b" },
      /browserID: U\+0001 cannot be carried by XML/,
    ],
    ["a lone surrogate", "CreateRoughCut", { filePath: "a\uD800" }, /filePath: U\+D800/],
    ["U+FFFE", "CreateRoughCut", { errorInfo: "\uFFFE" }, /errorInfo: U\+FFFE/],
    ["a text that is no GUID", "RegisterBrowser", { taskID: "task-1" }, /taskID: "task-1" is not a GUID/],
    ["unpaired braces", "RegisterBrowser", { msgID: `{${G(1)}` }, /is not a GUID/],
    [
      "a property name that is no XML name",
      "UpdateXMPWithCustomData",
      {
        customMetadata: {
          minimumMetadata: { namespaces: [{ uri: "u", prefix: "p", properties: { "1st take": "x" } }] },
        },
      },
      /"1st take" is not an XML name/,
    ],
    [
      "a tick count beyond safe integers",
      "AppendClips",
      { assetItemList: [{ InPoint: 2 ** 60 }] },
      /InPoint: expected a tick count/,
    ],
    ["a tick count beyond 64 bits", "AppendClips", { assetItemList: [{ Duration: 2n ** 63n }] }, /outside the range/],
    ["a fractional percentage", "RegisterBrowser", { percentage: 1.5 }, /percentage: expected a 32-bit integer/],
    ["a tri-state of text", "ExitApp", { allowExit: "true" }, /allowExit: expected 1, 0, -1 or a boolean/],
    [
      "the string set",
      "UpdateXMPWithCustomData",
      { customMetadata: { stringSet: ["x"] } },
      /stringSet has no XML form/,
    ],
    ["a result word the host does not know", "SaveAssetStatus", { result: "Done" }, /"Done" is none of OK, ERROR/],
    ["the host's identity", "RegisterBrowser", { host: "TSSL" }, /host: the host's identity is the host's to send/],
    [
      "unassociated metadata",
      "RegisterBrowser",
      { unassociatedMetadataValue: 3 },
      /unassociated metadata has no XML form/,
    ],
    [
      "half a rate",
      "RefreshXMP",
      { assetMediaInfoList: [{ RateTimeBase: "25" }] },
      /RateTimeBase and RateNtsc travel together/,
    ],
    [
      "half the file times",
      "SaveAssetStatus",
      { actionResultList: [{ createTime: "c" }] },
      /createTime and lastModifyTime travel together/,
    ],
    ["ImportXMP without a file", "ImportXMP", { fileList: [""] }, /ImportXMP needs an entry in fileList/],
    ["WriteXMPToDisk without a media info", "WriteXMPToDisk", {}, /needs an entry in assetMediaInfoList/],
    ["AppendClips without items", "AppendClips", {}, /needs an entry in assetItemList/],
    ["ReSyncAsset without file infos", "ReSyncAsset", {}, /needs an entry in fileInfoList/],
    ["OpenAsset with two items", "OpenAsset", { assetItemList: [{}, {}] }, /exactly one entry/],
    [
      "sub-items the host would not read",
      "AppendClips",
      { roughCutUseLocalFile: 1, assetItemList: [{ SubAssetItemList: [{}] }] },
      /sub-items are not read/,
    ],
    ["items nested 257 levels", "AppendClips", { assetItemList: [deep()] }, /nest deeper than 256 levels/],
    [
      "an identifier the host echoes unparsed",
      "requestInitInfo",
      { extensionID: "a&b" },
      /"<" and "&" cannot be carried/,
    ],
  ];
  for (const [what, name, fields, message] of REFUSED) {
    test(what, () => {
      assert.throws(
        () => buildRequest(name, fields),
        (error) => {
          assert.ok(error instanceof AcPanelError);
          assert.equal(error.code, "usage");
          assert.match(error.message, message);
          return true;
        },
      );
    });
  }
});

test("the start-up request is answered with the identifier it carries", () => {
  const identifiers = ["com.example.assetpanel", "quote \" apostrophe ' greater > space", "beyond \u{1F600} the plane"];
  const actions = [
    { action: "setting", mediaCollection: false, browser: true },
    { action: "initialize" },
    { action: "extension-manager", message: "AddConduitListenerEvent" },
    { action: "deliver" },
  ];
  for (const extensionID of identifiers) {
    actions.push(
      {
        action: "panel-event",
        name: "com.norvik.eabrowser.event.requestInitInfo",
        payload: buildRequest("requestInitInfo", { extensionID }),
      },
      { action: "deliver" },
    );
  }
  const answers = play(actions).filter((entry) => entry.trace === "panel");
  assert.deepEqual(
    answers.map((entry) => parseInitInfo(entry.payload, { DOMParser }).id),
    identifiers,
  );
});
