// A panel session through the real plug-in and the reference dispatcher: the
// client's requests are played by ac-host, and what the plug-in dispatched is
// handed back to the client, which must match every answer to its request.
import assert from "node:assert/strict";
import { test } from "node:test";

import { AcPanelError, EVENT_PREFIX, PanelClient } from "../ac-panel.js";
import { DOMParser, play } from "./support.js";

class RecordingTransport {
  constructor() {
    this.sent = [];
    this.handlers = new Set();
  }
  send(eventName, payload) {
    this.sent.push({ eventName, payload });
  }
  onEvent(handler) {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }
  deliver(eventName, payload) {
    for (const handler of [...this.handlers]) handler(eventName, payload);
  }
}

const SETUP = [
  { action: "setting", mediaCollection: false, browser: true },
  { action: "write-file", path: "clips/anchor.mxf", text: "(media essence)" },
  { action: "initialize" },
  { action: "extension-manager", message: "AddConduitListenerEvent" },
  { action: "deliver" },
];
const APP_EXIT = { taskID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFE", msgID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFF" };

function played(sent) {
  return sent.flatMap(({ eventName, payload }) => [
    { action: "panel-event", name: eventName, payload },
    { action: "deliver" },
  ]);
}

test("a session: start-up, registration, XMP written and read back, a rough cut, failures and the exit", async () => {
  const transport = new RecordingTransport();
  let next = 0;
  const errors = [];
  const client = new PanelClient({
    transport,
    browserID: "AssetPanel-1",
    DOMParser,
    timeoutMs: 60000,
    onError: (error) => errors.push(error),
    newGuid: () => `5B1D9C2E-7A3F-4E8B-9C1D-${(++next).toString(16).toUpperCase().padStart(12, "0")}`,
  });
  const packet = '<x:xmpmeta xmlns:x="urn:example:xmp-meta/">take ]]> 2 &amp; "3" \u{1F3AC}</x:xmpmeta>';
  const clip = {
    AssetMediaType: 1,
    MediaPath: "clips/anchor.mxf",
    AssetMediaInfoGUID: "A0000000-0000-4000-8000-000000000001",
  };
  const answers = {
    info: client.start("com.example.assetpanel"),
    registered: client.register(),
    written: client.request("WriteXMPToDisk", { assetMediaInfoList: [{ ...clip, XMPString: packet }] }),
    imported: client.request("ImportXMP", { fileList: ["clips/anchor.mxf"] }),
    read: client.request("ReadXMPFromDisk", { assetMediaInfoList: [clip] }),
    created: client.request("CreateRoughCut", { filePath: "cuts/news.rcut", roughCutUseLocalFile: 1 }),
    createdAgain: client.request("CreateRoughCut", { filePath: "cuts/news.rcut", roughCutUseLocalFile: 1 }),
    noSidecar: client.request("ImportXMP", { fileList: ["clips/missing.mxf"] }),
  };
  const exits = [];
  client.onAppExit((appExit) => (exits.push(appExit.msgID), true));
  const unsolicited = [];
  client.on("*", (n) => unsolicited.push(n.eventName));

  const session = [
    ...SETUP,
    ...played(transport.sent),
    { action: "notify", operation: "NotifyAppExit", arguments: APP_EXIT },
  ];
  const dispatched = play(session).filter((entry) => entry.trace === "panel");
  for (const { event, payload } of dispatched) transport.deliver(event, payload);

  assert.equal((await answers.info).id, "com.example.assetpanel");
  assert.equal((await answers.registered).host, "TSSL");
  assert.equal((await answers.written).eventName, "WriteXMPToDiskStatus");
  const imported = await answers.imported;
  assert.equal(imported.eventName, "ImportXMPStatus");
  assert.equal(imported.assetMediaInfoList[0].XMPString, packet);
  const read = await answers.read;
  assert.equal(read.eventName, "ReadXMPFromDiskStatus");
  assert.equal(read.assetMediaInfoList[0].XMPString, packet);
  assert.equal(read.assetMediaInfoList[0].AssetMediaInfoGUID, clip.AssetMediaInfoGUID);
  const created = await answers.created;
  assert.equal(created.assetMediaInfoList[0].MediaPath, "cuts/news.rcut");
  assert.equal(created.assetMediaInfoList[0].AssetMediaType, 3);
  for (const refused of [answers.createdAgain, answers.noSidecar]) {
    await assert.rejects(
      refused,
      (error) => error instanceof AcPanelError && error.code === "result" && error.notification.result === "ERROR",
    );
  }
  assert.deepEqual(unsolicited, ["AppExit"]);
  assert.deepEqual(exits, [APP_EXIT.msgID]);
  assert.deepEqual(errors, []);

  // The client's answer to AppExit lets the application exit.
  for (let i = 0; i < 50 && transport.sent.at(-1).eventName !== `${EVENT_PREFIX.request}ExitApp`; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  const answer = transport.sent.at(-1);
  assert.equal(answer.eventName, `${EVENT_PREFIX.request}ExitApp`);
  const replay = play([...session, ...played([answer])]);
  const calls = replay.filter((entry) => entry.trace === "dispatcher" && entry.operation === "ExitApp");
  assert.deepEqual(
    calls.map((entry) => entry.arguments),
    [{ status: 0 }],
  );
  client.close();
});
