// The payloads shown beside the kit in docs/panel-protocol.md are what the kit
// sends and reads, so that the page stays true.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { buildRequest, parseInitInfo, parseNotification } from "../ac-panel.js";
import { DOMParser, repositoryRoot } from "./support.js";

const page = readFileSync(join(repositoryRoot, "docs", "panel-protocol.md"), "utf8");
const section = page.slice(page.indexOf("\n## The panel kit\n"));
const blocks = [...section.matchAll(/```xml\n([\s\S]*?)\n```/g)].map((m) => m[1]);
const panel = "AssetPanel-1";
const task = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D";

test("the section shows eight payloads", () => assert.equal(blocks.length, 8));

test("start-up", () => {
  assert.equal(blocks[0], buildRequest("requestInitInfo", { extensionID: "com.example.assetpanel" }));
  assert.deepEqual(parseInitInfo(blocks[1], { DOMParser }), {
    id: "com.example.assetpanel",
    preferencesDirectory: "prefs/RAD",
    applicationDirectory: "app",
    javaHomePath: "",
  });
});

test("registering", () => {
  const msgID = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C01";
  assert.equal(blocks[2], buildRequest("RegisterBrowser", { browserID: panel, taskID: task, msgID }));
  const status = parseNotification(blocks[3], { DOMParser, event: "RegisterBrowserStatus" });
  assert.deepEqual([status.msgID, status.result, status.host], [msgID, "OK", "TSSL"]);
});

test("a request and its answer", () => {
  const msgID = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C02";
  assert.equal(
    blocks[4],
    buildRequest("ImportXMP", { browserID: panel, taskID: task, msgID, fileList: ["clips/anchor.mxf"] }),
  );
  const answer = parseNotification(blocks[5], { DOMParser, event: "ImportXMPStatus" });
  assert.equal(answer.msgID, msgID);
  assert.equal(answer.assetMediaInfoList[0].MediaPath, "clips/anchor.mxf");
  assert.equal(answer.assetMediaInfoList[0].XMPString, '<x:xmpmeta xmlns:x="urn:example:xmp-meta/"/>');
});

test("exit", () => {
  const appExit = parseNotification(blocks[6], { DOMParser, event: "AppExit" });
  assert.equal(
    blocks[7],
    buildRequest("ExitApp", {
      browserID: panel,
      taskID: appExit.taskID,
      msgID: appExit.msgID,
      allowExit: 1,
    }),
  );
});
