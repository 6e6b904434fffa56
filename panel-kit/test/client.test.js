// PanelClient over a fake transport: correlation by msgID, time-outs, ERROR
// results, the start-up and exit handshakes, subscriptions and closing.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { AcPanelError, EVENT_PREFIX, PanelClient, REQUESTS } from "../ac-panel.js";
import { DOMParser } from "./support.js";

class FakeTransport {
  constructor() {
    this.sent = [];
    this.handlers = new Set();
    this.onSend = null;
  }
  send(eventName, payload) {
    this.sent.push({ eventName, payload });
    this.onSend?.(eventName, payload);
  }
  onEvent(handler) {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }
  deliver(eventName, payload) {
    for (const handler of [...this.handlers]) handler(eventName, payload);
  }
  notify(name, fields) {
    this.deliver(EVENT_PREFIX.notification + name, notification(fields));
  }
}

function notification({ msgID = "", taskID = "", result = "", errorInfo = "" } = {}) {
  return (
    `<hostNotification><browserID ID="Panel-1"/>${msgID ? `<msgID ID="${msgID}"/>` : ""}` +
    `${taskID ? `<taskID ID="${taskID}"/>` : ""}${errorInfo ? `<errorInfo>${errorInfo}</errorInfo>` : ""}` +
    `${result ? `<result>${result}</result>` : ""}</hostNotification>`
  );
}

const initInfo =
  '<hostNotification><Id>com.example.panel</Id><preferences directory="prefs/RAD"/>' +
  '<application directory="app"/><java homePath="C:\\jre\\bin\\"/></hostNotification>';

function setup(options = {}) {
  const transport = new FakeTransport();
  let next = 0;
  const errors = [];
  const client = new PanelClient({
    transport,
    browserID: "Panel-1",
    DOMParser,
    timeoutMs: 1000,
    newGuid: () => `00000000-0000-4000-8000-${(++next).toString(16).padStart(12, "0").toUpperCase()}`,
    onError: (error) => errors.push(error),
    ...options,
  });
  return { transport, client, errors };
}

const lastIds = (transport) => {
  const { payload } = transport.sent.at(-1);
  return { msgID: /<msgID ID="([^"]+)"/.exec(payload)[1], taskID: /<taskID ID="([^"]+)"/.exec(payload)[1] };
};

const rejectsWith = (promise, code, message) =>
  assert.rejects(promise, (error) => {
    assert.ok(error instanceof AcPanelError, `${error}`);
    assert.equal(error.code, code);
    if (message) assert.match(error.message, message);
    return true;
  });

describe("requests", () => {
  test("each request resolves with the notification carrying its msgID", async () => {
    const { transport, client } = setup();
    const seen = [];
    client.on("*", (n) => seen.push(n.eventName));
    const first = client.request("ImportXMP", { fileList: ["clips/a.mxf"] });
    const firstIds = lastIds(transport);
    const second = client.request("RefreshXMP", { assetMediaInfoList: [{ AssetMediaType: 1 }] });
    const secondIds = lastIds(transport);
    assert.equal(transport.sent[0].eventName, `${EVENT_PREFIX.request}ImportXMP`);
    assert.match(transport.sent[0].payload, /<browserID ID="Panel-1"\/>/);
    // An answer to somebody else, then the two answers in reverse order.
    transport.notify("XMPChanged", { msgID: "11111111-2222-4333-8444-555555555555" });
    transport.notify("RefreshXMPStatus", { ...secondIds, result: "OK" });
    transport.notify("ImportXMPStatus", { ...firstIds, result: "OK" });
    const [a, b] = await Promise.all([first, second]);
    assert.equal(a.eventName, "ImportXMPStatus");
    assert.equal(a.msgID, firstIds.msgID);
    assert.equal(a.taskID, firstIds.taskID);
    assert.equal(b.eventName, "RefreshXMPStatus");
    assert.deepEqual(seen, ["XMPChanged"]);
  });

  test("the ids given are kept; the browser identity may be overridden", async () => {
    const { transport, client } = setup();
    const ids = { taskID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D", msgID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C02" };
    const answer = client.request("OpenIngestDialog", { ...ids, browserID: "Other" });
    assert.match(
      transport.sent[0].payload,
      /<browserID ID="Other"\/><msgID ID="5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C02"\/>/,
    );
    transport.notify("OpenIngestDialogStatus", { ...ids, result: "OK" });
    assert.equal((await answer).msgID, ids.msgID);
  });

  test("an answer handed over while the request is being sent", async () => {
    const { transport, client } = setup();
    transport.onSend = (eventName, payload) => {
      const msgID = /<msgID ID="([^"]+)"/.exec(payload)[1];
      transport.notify("RegisterBrowserStatus", { msgID, result: "OK" });
    };
    assert.equal((await client.register()).eventName, "RegisterBrowserStatus");
    assert.match(transport.sent[0].payload, /^<browserMessage><browserID ID="Panel-1"\/>/);
  });

  test("an ERROR result rejects with the notification", async () => {
    const { transport, client } = setup();
    const answer = client.request("CreateRoughCut", { filePath: "cuts/a.rcut" });
    transport.notify("CreateRoughCutStatus", { ...lastIds(transport), result: "ERROR", errorInfo: "exists" });
    await rejectsWith(answer, "result", /CreateRoughCutStatus reports ERROR: exists/);
    await answer.catch((error) => assert.equal(error.notification.errorInfo, "exists"));
  });

  test("results other than ERROR resolve", async () => {
    const { transport, client } = setup();
    for (const result of ["OK", "Ignore", "UserCanceled", ""]) {
      const answer = client.request("DeleteAsset", { assetItemList: [{}] });
      transport.notify("DeleteAssetStatus", { ...lastIds(transport), result });
      assert.equal((await answer).result, result);
    }
  });

  test("no answer in time rejects; a late answer goes to the subscribers", async () => {
    const { transport, client } = setup();
    const late = [];
    client.on("AppendClipsStatus", (n) => late.push(n.msgID));
    const answer = client.request("AppendClips", { assetItemList: [{}] }, { timeoutMs: 20 });
    const ids = lastIds(transport);
    await rejectsWith(answer, "timeout", /AppendClips: no answer to msgID .* within 20 ms/);
    transport.notify("AppendClipsStatus", { ...ids, result: "OK" });
    assert.deepEqual(late, [ids.msgID]);
  });

  test("requests nobody answers resolve at once with their ids", async () => {
    const { transport, client } = setup();
    for (const name of Object.keys(REQUESTS).filter((n) => REQUESTS[n] === null)) {
      const fields = name === "FinishImportFile" || name === "SaveAssetStatus" ? { actionResultList: [{}] } : {};
      const ids = await client.request(name, fields);
      assert.deepEqual(ids, lastIds(transport));
      assert.equal(transport.sent.at(-1).eventName, EVENT_PREFIX.request + name);
    }
  });

  test("send() does not wait", () => {
    const { transport, client } = setup();
    const ids = client.send("ReportEvent", { event: { eventType: "INFO", eventString: "hello" } });
    assert.deepEqual(ids, lastIds(transport));
  });

  test("usage errors and failing transports", async () => {
    const { client } = setup();
    await rejectsWith(client.request("OpenClip"), "usage", /unknown request/);
    await rejectsWith(client.request("ImportXMP", {}), "usage", /needs an entry in fileList/);
    await rejectsWith(client.request("ExportAsset", {}, { timeoutMs: 0 }), "usage", /timeoutMs/);
    await rejectsWith(
      client.request("OpenIngestDialog", { msgID: "00000000-0000-0000-0000-000000000000" }),
      "usage",
      /null GUID/,
    );
    const waiting = client.request("OpenIngestDialog", { msgID: "11111111-2222-4333-8444-555555555555" });
    await rejectsWith(
      client.request("OpenIngestDialog", { msgID: "11111111-2222-4333-8444-555555555555" }),
      "usage",
      /already waiting/,
    );
    client.close();
    await rejectsWith(waiting, "closed");
    assert.throws(
      () => new PanelClient({}),
      (error) => error.code === "usage",
    );
    const failing = setup({
      transport: {
        send() {
          throw new Error("socket gone");
        },
        onEvent: () => () => {},
      },
    });
    // A request that could not be sent leaves nothing waiting under its msgID.
    const id = { msgID: "11111111-2222-4333-8444-555555555555" };
    await rejectsWith(failing.client.request("OpenIngestDialog", id), "transport", /socket gone/);
    await rejectsWith(failing.client.request("OpenIngestDialog", id), "transport", /socket gone/);
    await rejectsWith(setup({ browserID: "" }).client.register(), "usage", /browserID/);
  });
});

describe("the start-up handshake", () => {
  test("resolves with the start-up information", async () => {
    const { transport, client } = setup();
    const info = client.start("com.example.panel");
    assert.deepEqual(transport.sent, [
      {
        eventName: EVENT_PREFIX.initInfo,
        payload: "<browserMessage><extensionID>com.example.panel</extensionID></browserMessage>",
      },
    ]);
    transport.deliver(EVENT_PREFIX.initInfoStatus, initInfo);
    assert.deepEqual(await info, {
      id: "com.example.panel",
      preferencesDirectory: "prefs/RAD",
      applicationDirectory: "app",
      javaHomePath: "C:\\jre\\bin\\",
    });
  });
  test("a malformed answer rejects; none in time rejects", async () => {
    const { transport, client } = setup();
    const info = client.start("x");
    transport.deliver(EVENT_PREFIX.initInfoStatus, "<hostNotification><Id>x</Id></hostNotification>");
    await rejectsWith(info, "malformed", /no preferences with directory/);
    await rejectsWith(client.start("x", { timeoutMs: 10 }), "timeout", /no start-up information/);
  });
  test("an answer nobody waits for goes to the subscribers", () => {
    const { transport, client } = setup();
    const seen = [];
    client.on("requestInitInfoStatus", (n) => seen.push(n));
    transport.deliver(EVENT_PREFIX.initInfoStatus, initInfo);
    assert.equal(seen[0].eventName, "requestInitInfoStatus");
    assert.equal(seen[0].id, "com.example.panel");
  });
});

describe("the exit handshake", () => {
  const appExit = { taskID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFE", msgID: "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFF" };
  const answered = async (transport) => {
    for (let i = 0; i < 20 && !transport.sent.some((s) => s.eventName.endsWith("ExitApp")); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    return transport.sent.find((s) => s.eventName === `${EVENT_PREFIX.request}ExitApp`)?.payload;
  };
  const DECISIONS = [
    ["allowed", () => true, "true"],
    ["refused", () => false, "false"],
    ["allowed later", async () => true, "true"],
    ["refused for a truthy answer that is not true", () => "yes", "false"],
    [
      "refused when the decision throws",
      () => {
        throw new Error("unsaved work");
      },
      "false",
    ],
    ["refused when the decision rejects", () => Promise.reject(new Error("no")), "false"],
  ];
  for (const [what, decide, allowExit] of DECISIONS) {
    test(what, async () => {
      const { transport, client, errors } = setup();
      const asked = [];
      client.onAppExit((n) => (asked.push(n.eventName), decide(n)));
      transport.notify("AppExit", appExit);
      assert.equal(
        await answered(transport),
        `<browserMessage><browserID ID="Panel-1"/><msgID ID="${appExit.msgID}"/><taskID ID="${appExit.taskID}"/>` +
          `<allowExit>${allowExit}</allowExit></browserMessage>`,
      );
      assert.deepEqual(asked, ["AppExit"]);
      assert.equal(errors.length, what.includes("decision") ? 1 : 0);
    });
  }
  test("one exit handler at a time", () => {
    const { client } = setup();
    const unsubscribe = client.onAppExit(() => true);
    assert.throws(
      () => client.onAppExit(() => true),
      (error) => error.code === "usage",
    );
    unsubscribe();
    client.onAppExit(() => false);
  });
});

describe("subscriptions", () => {
  test("by name and for all, until unsubscribed", () => {
    const { transport, client } = setup();
    const dirty = [];
    const all = [];
    const stop = client.on("AssetDirty", (n) => dirty.push(n.result));
    client.on("*", (n) => all.push(n.eventName));
    transport.notify("AssetDirty", { result: "Dirty" });
    transport.notify("StartIngest", { taskID: "11111111-2222-4333-8444-555555555555" });
    stop();
    transport.notify("AssetDirty", { result: "Undirty" });
    assert.deepEqual(dirty, ["Dirty"]);
    assert.deepEqual(all, ["AssetDirty", "StartIngest", "AssetDirty"]);
  });
  test("malformed notifications and throwing handlers are reported, others still called", () => {
    const { transport, client, errors } = setup();
    const seen = [];
    client.on("*", () => {
      throw new Error("handler failed");
    });
    client.on("*", (n) => seen.push(n.eventName));
    transport.deliver(`${EVENT_PREFIX.notification}SaveAsset`, "<hostNotification><assetMediaInfoList>");
    transport.deliver(`${EVENT_PREFIX.request}ImportXMP`, "<browserMessage/>");
    transport.notify("FileChanged", {});
    assert.deepEqual(seen, ["FileChanged"]);
    assert.equal(errors.length, 2);
    assert.equal(errors[0].code, "malformed");
    assert.match(errors[0].message, /^SaveAsset: /);
    assert.equal(errors[1].message, "handler failed");
  });
});

test("close rejects what waits and leaves the transport", async () => {
  const { transport, client } = setup();
  const waiting = client.request("SelectAssets", { assetItemList: [{}] });
  const starting = client.start("x");
  client.close();
  await rejectsWith(waiting, "closed");
  await rejectsWith(starting, "closed");
  assert.equal(transport.handlers.size, 0);
  assert.equal(client.closed, true);
  await rejectsWith(client.request("OpenIngestDialog"), "closed");
  assert.throws(
    () => client.send("ExitApp", { allowExit: 1 }),
    (error) => error.code === "closed",
  );
});
