// The live bridge's transport against a fake WebSocket: frames both ways, host
// actions, bad frames and the end of the connection.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { AcPanelError, EVENT_PREFIX, PanelClient } from "../ac-panel.js";
import { connectWebSocket } from "../websocket-transport.js";
import { DOMParser } from "./support.js";

class FakeWebSocket {
  static last = null;
  constructor(url) {
    this.url = url;
    this.readyState = 0;
    this.sent = [];
    this.listeners = {};
    FakeWebSocket.last = this;
  }
  addEventListener(type, listener) {
    (this.listeners[type] ??= []).push(listener);
  }
  emit(type, event = {}) {
    for (const listener of this.listeners[type] ?? []) listener(event);
  }
  open() {
    this.readyState = 1;
    this.emit("open");
  }
  receive(frame) {
    this.emit("message", { data: typeof frame === "string" ? frame : JSON.stringify(frame) });
  }
  send(text) {
    if (this.readyState !== 1) throw new Error("not open");
    this.sent.push(JSON.parse(text));
  }
  close(code = 1000, reason = "") {
    this.readyState = 3;
    this.emit("close", { code, reason });
  }
}

async function connected() {
  const connecting = connectWebSocket("ws://127.0.0.1:1/ws", { WebSocket: FakeWebSocket });
  const socket = FakeWebSocket.last;
  socket.open();
  const transport = await connecting;
  const errors = [];
  transport.onError((text) => errors.push(text));
  return { socket, transport, errors };
}

describe("connecting", () => {
  test("resolves once the socket is open", async () => {
    const { socket, transport } = await connected();
    assert.equal(socket.url, "ws://127.0.0.1:1/ws");
    assert.equal(transport.closed, false);
  });
  test("rejects when the socket fails or closes before it opens", async () => {
    const failing = connectWebSocket("ws://127.0.0.1:1/ws", { WebSocket: FakeWebSocket });
    FakeWebSocket.last.emit("error");
    FakeWebSocket.last.close(1006);
    await assert.rejects(failing, (error) => error instanceof AcPanelError && error.code === "transport");
    const closing = connectWebSocket("ws://127.0.0.1:1/ws", { WebSocket: FakeWebSocket });
    FakeWebSocket.last.close(1008, "busy");
    await assert.rejects(closing, (error) => error.code === "closed" && /busy/.test(error.message));
  });
  test("without a WebSocket class", async () => {
    await assert.rejects(connectWebSocket("ws://127.0.0.1:1/ws", { WebSocket: {} }), (error) => error.code === "usage");
  });
});

describe("frames", () => {
  test("events go out and come in as frames", async () => {
    const { socket, transport } = await connected();
    transport.send("com.norvik.browser.event.RegisterBrowser", "<browserMessage/>");
    assert.deepEqual(socket.sent, [
      { event: "com.norvik.browser.event.RegisterBrowser", payload: "<browserMessage/>" },
    ]);
    const received = [];
    const stop = transport.onEvent((name, payload) => received.push([name, payload]));
    socket.receive({ event: "com.norvik.host.notification.AppExit", payload: "<hostNotification/>" });
    stop();
    socket.receive({ event: "com.norvik.host.notification.AppExit", payload: "<hostNotification/>" });
    assert.deepEqual(received, [["com.norvik.host.notification.AppExit", "<hostNotification/>"]]);
    assert.throws(
      () => transport.send("x", 1),
      (error) => error.code === "usage",
    );
  });
  test("a dropped event", async () => {
    const { socket, transport } = await connected();
    const dropped = [];
    transport.onDropped((name) => dropped.push(name));
    socket.receive({ dropped: "com.norvik.browser.event.Nothing" });
    assert.deepEqual(dropped, ["com.norvik.browser.event.Nothing"]);
  });
  test("host actions are answered in order, or refused", async () => {
    const { socket, transport, errors } = await connected();
    const notify = transport.host({ action: "notify", operation: "NotifyAppExit", arguments: {} });
    const read = transport.host({ action: "read-file", path: "clips/a.xmp" });
    const refused = transport.host({ action: "explode" });
    assert.deepEqual(
      socket.sent.map((frame) => frame.host.action),
      ["notify", "read-file", "explode"],
    );
    socket.receive({ done: { action: "notify" } });
    socket.receive({ done: { action: "read-file", path: "clips/a.xmp", exists: false, text: "" } });
    socket.receive({ error: 'unknown action "explode"' });
    assert.deepEqual(await notify, { action: "notify" });
    assert.deepEqual(await read, { action: "read-file", path: "clips/a.xmp", exists: false, text: "" });
    await assert.rejects(refused, (error) => error.code === "host" && /unknown action/.test(error.message));
    socket.receive({ error: "frame too large" });
    assert.deepEqual(errors, ["frame too large"]);
    await assert.rejects(transport.host("notify"), (error) => error.code === "usage");
  });
  test("a request's schema report while a host action waits is reported, and the action keeps its answer", async () => {
    const { socket, transport, errors } = await connected();
    const notify = transport.host({ action: "notify", operation: "NotifyAppExit", arguments: {} });
    const report = "the request com.norvik.browser.event.ExitApp does not validate against the schema";
    socket.receive({ error: report, event: "com.norvik.browser.event.ExitApp", line: 1, column: 30 });
    socket.receive({ done: { action: "notify" } });
    assert.deepEqual(await notify, { action: "notify" });
    assert.deepEqual(errors, [report]);
  });
  const BAD = [
    ["not JSON", "{event", /not JSON/],
    ["not an object", "[1,2]", /not a JSON object/],
    ["of an unknown kind", { hello: 1 }, /unknown kind/],
    ["an event without its payload", { event: "x" }, /unknown kind/],
    ["done with nothing waiting", { done: { action: "notify" } }, /no host action waiting/],
  ];
  for (const [what, frame, message] of BAD) {
    test(`a frame ${what} is reported`, async () => {
      const { socket, errors } = await connected();
      socket.receive(frame);
      assert.equal(errors.length, 1);
      assert.match(errors[0], message);
    });
  }
  test("a binary frame is reported", async () => {
    const { socket, errors } = await connected();
    socket.emit("message", { data: new ArrayBuffer(4) });
    assert.match(errors[0], /binary frame/);
  });
});

test("the end of the connection", async () => {
  const { socket, transport } = await connected();
  const reasons = [];
  transport.onClose((reason) => reasons.push(reason));
  const waiting = transport.host({ action: "deliver" });
  socket.receive({ closing: "another page took over" });
  socket.close(1000, "");
  assert.deepEqual(reasons, ["another page took over"]);
  await assert.rejects(waiting, (error) => error.code === "closed" && /another page took over/.test(error.message));
  assert.equal(transport.closed, true);
  assert.throws(
    () => transport.send("x", "y"),
    (error) => error.code === "closed",
  );
});

test("a PanelClient over the bridge", async () => {
  const { socket, transport } = await connected();
  const client = new PanelClient({ transport, browserID: "Panel-1", DOMParser, timeoutMs: 1000 });
  const answer = client.register();
  const [frame] = socket.sent;
  assert.equal(frame.event, `${EVENT_PREFIX.request}RegisterBrowser`);
  const msgID = /<msgID ID="([^"]+)"/.exec(frame.payload)[1];
  socket.receive({
    event: `${EVENT_PREFIX.notification}RegisterBrowserStatus`,
    payload: `<hostNotification><browserID ID="Panel-1"/><msgID ID="${msgID}"/><result>OK</result><host ID="TSSL"/></hostNotification>`,
  });
  const status = await answer;
  assert.equal(status.host, "TSSL");
  assert.equal(status.msgID, msgID);
  client.close();
});
