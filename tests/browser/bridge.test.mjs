// The live bridge seen from real pages: an event nobody listens for, frames that
// break the rules, a page that reloads, and a second page that takes over.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { prerequisites, startServer, startBrowser, workdir, Session, step, waitFor } from "./harness.mjs";
import { connect, frame } from "./ws-client.mjs";

const session = new Session();
let server;
let chromium;
let first;
let dir;

const ready = (page, name) =>
  waitFor(page, `${name} ready`, () => document.getElementById("status").dataset.state === "ready");
const closed = (page, name) =>
  waitFor(page, `${name} told to close`, () => document.getElementById("status").dataset.state === "closed");

async function openPanel() {
  const page = await chromium.browser.newPage();
  page.setDefaultTimeout(10000);
  await step("open the panel", 15000, () => page.goto(server.url, { waitUntil: "load" }));
  return page;
}

// Opens a raw WebSocket from the page, sends each frame and collects what comes
// back to each one within the time limit.
function exchange(page, frames) {
  return step("raw WebSocket exchange", 20000, () =>
    page.evaluate(
      async (url, frames) => {
        const socket = new WebSocket(url);
        const inbox = [];
        let wake = null;
        socket.onmessage = (event) => {
          inbox.push(JSON.parse(event.data));
          wake?.();
        };
        await new Promise((resolve, reject) => {
          socket.onopen = resolve;
          socket.onerror = () => reject(new Error("WebSocket did not open"));
        });
        const next = async () => {
          const deadline = Date.now() + 5000;
          while (!inbox.length && Date.now() < deadline) {
            await new Promise((resolve) => {
              wake = resolve;
              setTimeout(resolve, 100);
            });
          }
          return inbox.shift() ?? { timeout: true };
        };
        const answers = [];
        for (const item of frames) {
          socket.send(item.binary ? new Uint8Array(item.binary) : item.text);
          answers.push(await next());
        }
        socket.close();
        return answers;
      },
      server.wsUrl,
      frames,
    ),
  );
}

before(async () => {
  const { acHost, puppeteer } = await prerequisites();
  dir = workdir();
  session.add(() => fs.rmSync(dir, { recursive: true, force: true }));
  server = await startServer(acHost, { workdir: dir });
  session.add(() => server.stop());
  chromium = await startBrowser(puppeteer);
  session.add(() => chromium.stop());
  first = await openPanel();
  await ready(first, "the panel");
});

after(() => session.close());

test("an event without a listener is dropped, bad frames get an error, and the session goes on", async () => {
  const initInfo = JSON.stringify({
    event: "com.norvik.eabrowser.event.requestInitInfo",
    payload: "<request><extensionID>raw.page</extensionID></request>",
  });
  const cases = [
    {
      name: "no listener",
      text: JSON.stringify({ event: "com.norvik.browser.event.NoSuchRequest", payload: "<browserMessage/>" }),
      expect: { dropped: "com.norvik.browser.event.NoSuchRequest" },
    },
    {
      name: "letter case differs",
      text: JSON.stringify({ event: "com.norvik.browser.event.registerbrowser", payload: "<browserMessage/>" }),
      expect: { dropped: "com.norvik.browser.event.registerbrowser" },
    },
    { name: "not JSON", text: '{"event": ', expect: "error" },
    { name: "not an object", text: '["event", "payload"]', expect: "error" },
    {
      name: "unknown key",
      text: JSON.stringify({ event: "com.norvik.browser.event.ReportEvent", payload: "", extra: 1 }),
      expect: "error",
    },
    { name: "wrong type", text: JSON.stringify({ event: 7, payload: "<browserMessage/>" }), expect: "error" },
    { name: "event missing", text: JSON.stringify({ payload: "<browserMessage/>" }), expect: "error" },
    { name: "host action not an object", text: JSON.stringify({ host: "notify" }), expect: "error" },
    { name: "binary frame", binary: [0x7b, 0x7d], expect: "error" },
    { name: "unknown host action", text: JSON.stringify({ host: { action: "no-such-action" } }), expect: "error" },
    {
      name: "a file outside the work directory",
      text: JSON.stringify({ host: { action: "write-file", path: "../escaped.txt", text: "x" } }),
      expect: "error",
    },
    {
      name: "an absolute path",
      text: JSON.stringify({ host: { action: "read-file", path: "/etc/hostname" } }),
      expect: "error",
    },
    { name: "still answered afterwards", text: initInfo, expect: "requestInitInfoStatus" },
  ];
  const answers = await exchange(first, cases);
  cases.forEach((item, i) => {
    const answer = answers[i];
    if (item.expect === "error") {
      assert.equal(typeof answer.error, "string", `${item.name}: ${JSON.stringify(answer)}`);
      assert.ok(answer.error.length > 0, `${item.name}: the error says something`);
    } else if (item.expect === "requestInitInfoStatus") {
      assert.equal(
        answer.event,
        "com.norvik.eabrowser.event.requestInitInfoStatus",
        `${item.name}: ${JSON.stringify(answer)}`,
      );
      assert.match(answer.payload, /<Id>raw\.page<\/Id>/);
    } else {
      assert.deepEqual(answer, item.expect, item.name);
    }
  });
  assert.equal(fs.existsSync(path.join(path.dirname(dir), "escaped.txt")), false);
  // The raw socket took over from the panel, which was told so.
  await closed(first, "the panel");
  assert.match(await first.$eval("#status", (e) => e.textContent), /disconnected/);
});

test("a page of another origin cannot open the bridge", async () => {
  const stranger = await chromium.browser.newPage();
  try {
    await stranger.goto("about:blank");
    const outcome = await step("WebSocket from about:blank", 10000, () =>
      stranger.evaluate(
        (url) =>
          new Promise((resolve) => {
            const socket = new WebSocket(url);
            socket.onopen = () => resolve("open");
            socket.onclose = () => resolve("refused");
          }),
        server.wsUrl,
      ),
    );
    assert.equal(outcome, "refused");
  } finally {
    await stranger.close();
  }
});

test("a frame over the size limit is refused and the session goes on", async () => {
  const limit = 128 * 1024 * 1024;
  const client = await step("connect from Node", 5000, () => connect(server.wsUrl));
  try {
    // A zero mask key leaves the payload as it is, so the frame can go out in pieces
    // of zeros without building 128 MiB.
    const zeroMask = Buffer.alloc(4);
    const piece = Buffer.alloc(1024 * 1024);
    await step("send a frame of limit + 1 bytes", 30000, async () => {
      await client.sendRaw(frame(0x1, Buffer.alloc(0), { declaredLength: limit + 1, mask: zeroMask }));
      for (let sent = 0; sent < limit + 1; sent += piece.length) {
        await client.sendRaw(piece.subarray(0, Math.min(piece.length, limit + 1 - sent)));
      }
    });
    const refusal = await step("refusal", 30000, () => client.next(29000));
    assert.match(refusal.error ?? "", /limit/, JSON.stringify(refusal));
    client.sendJson({ event: "com.norvik.eabrowser.event.requestInitInfo", payload: "<request/>" });
    const answer = await step("answer on the same connection", 10000, () =>
      client.until((m) => m.event === "com.norvik.eabrowser.event.requestInitInfoStatus", 9000),
    );
    assert.match(answer.payload, /^<hostNotification>/);
  } finally {
    client.close();
  }
});

test("a page that reloads starts again; a second page takes over and the first can take it back", async () => {
  await step("reload", 15000, () => first.reload({ waitUntil: "load" }));
  await ready(first, "the reloaded panel");

  const second = await openPanel();
  await ready(second, "the second panel");
  await closed(first, "the first panel");
  assert.match(await first.$eval("#status", (e) => e.textContent), /another page took over/);
  assert.equal(await first.$eval("#reconnect", (e) => e.hidden), false);

  // A page in a background tab gets no frames; the person looks at it before clicking.
  await first.bringToFront();
  await step("click reconnect", 5000, () => first.click("#reconnect"));
  await ready(first, "the first panel again");
  await closed(second, "the second panel");

  // The page that took over is the one the host talks to now.
  await step("click host-write-clip", 5000, () => first.click("#host-write-clip"));
  await step("click import", 5000, () => first.click("#import"));
  await waitFor(first, "import answered", () => !!document.querySelector("li[data-testid=clip]"));
  assert.equal(await second.$$eval("li[data-testid=clip]", (items) => items.length), 0);
  await second.close();
});

test("the server stops cleanly", async () => {
  const { code, signal } = await server.stop();
  assert.equal(signal, null, server.output.stderr.join("\n"));
  assert.equal(code, 0, server.output.stderr.join("\n"));
});
