// The host console in a second tab beside the sample panel: a notification fired
// from the console reaches the panel and shows in the console's log both ways; the
// console's host actions reach the panel; what it shows of hostile payloads is text.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { prerequisites, startServer, startBrowser, workdir, Session, step, waitFor } from "./harness.mjs";

const session = new Session();
let server;
let dir;
let panel;
let consolePage;
let described; // the catalogue the console was given
const pageErrors = [];
const requested = [];

// A media path that is markup, to see that neither page turns it into elements.
const HOSTILE_PATH = 'clips/<img src=x onerror="window.__hit=1">&amp;.mxf';

// Entries of the panel's log (direction, event) and the console's log (way, event).
const panelLogged = (direction, event) =>
  waitFor(
    panel,
    `panel log shows ${direction} ${event}`,
    ([d, e]) =>
      [...document.querySelectorAll("#log li")].some((li) => li.dataset.direction === d && li.dataset.event === e),
    [direction, event],
  );
const consoleLogged = (way, event, count = 1) =>
  waitFor(
    consolePage,
    `console log shows ${way} ${event}`,
    ([w, e, n]) =>
      [...document.querySelectorAll("#log li")].filter((li) => li.dataset.way === w && li.dataset.event.endsWith(e))
        .length >= n,
    [way, event, count],
  );
const consolePayloads = (way, event) =>
  consolePage.$$eval(
    "#log li",
    (entries, [w, e]) =>
      entries
        .filter((li) => li.dataset.way === w && li.dataset.event.endsWith(e))
        .map((li) => li.querySelector("pre")?.textContent ?? ""),
    [way, event],
  );

// A click goes to the tab in front, as a person's would.
async function click(page, selector) {
  await step("bring the tab to the front", 5000, () => page.bringToFront());
  await step(`click ${selector}`, 5000, () => page.click(selector));
}

// Opens a kind's entry in the console and fills in the operation's arguments.
async function fillArguments(kind, operation, text) {
  const entry = `#kinds [data-kind=${kind}]`;
  if (!(await consolePage.$eval(entry, (details) => details.open))) await click(consolePage, `${entry} > summary`);
  await consolePage.$eval(
    `${entry} [data-operation=${operation}] textarea`,
    (area, value) => {
      area.value = value;
    },
    text,
  );
  return `${entry} [data-operation=${operation}] [data-testid=send]`;
}

// Runs in the console's page before its own script: the catalogue it fetches is
// wrapped so that every read of a key the catalogue lacks is written down, at every
// depth and whichever way the page reads it (a missing key reads as undefined and
// would otherwise show as an empty line, or fall back to a default unseen). The keys
// that JSON.stringify and await look up on any object are left out.
function recordAbsentCatalogueReads() {
  const absent = (window.__absentCatalogueReadsForTesting = new Set());
  const asked = new Set(["toJSON", "then"]);
  const wrap = (value, where) =>
    value === null || typeof value !== "object"
      ? value
      : new Proxy(value, {
          get(target, key, receiver) {
            if (typeof key !== "string") return Reflect.get(target, key, receiver);
            if (!asked.has(key) && !(key in target)) absent.add(`${where}.${key}`);
            return wrap(Reflect.get(target, key, receiver), Array.isArray(target) ? `${where}[]` : `${where}.${key}`);
          },
        });
  const json = Response.prototype.json;
  Response.prototype.json = async function () {
    const value = await json.call(this);
    return new URL(this.url).pathname.endsWith("/describe.json") ? wrap(value, "catalogue") : value;
  };
}

function watch(page) {
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("request", (request) => requested.push(request.url()));
  page.on("requestfailed", (request) => pageErrors.push(`request failed: ${request.url()}`));
}

before(async () => {
  const { acHost, puppeteer } = await prerequisites();
  dir = workdir();
  session.add(() => fs.rmSync(dir, { recursive: true, force: true }));
  server = await startServer(acHost, { workdir: dir, args: ["--console"] });
  session.add(() => server.stop());
  const browser = await startBrowser(puppeteer);
  session.add(() => browser.stop());
  panel = await browser.browser.newPage();
  consolePage = await browser.browser.newPage();
  for (const page of [panel, consolePage]) {
    page.setDefaultTimeout(10000);
    watch(page);
  }
  await consolePage.evaluateOnNewDocument(recordAbsentCatalogueReads);
});

after(() => session.close());

test("the panel and the console open side by side", async () => {
  await step("open the panel", 15000, () => panel.goto(server.url, { waitUntil: "load" }));
  await waitFor(panel, "panel ready", () => document.getElementById("status").dataset.state === "ready");
  await step("open the console", 15000, () =>
    consolePage.goto(new URL("/.console/", server.url).href, { waitUntil: "load" }),
  );
  await waitFor(consolePage, "console connected", () => document.getElementById("status").dataset.state === "open");
  await waitFor(consolePage, "panel shown", () => document.getElementById("panel").dataset.state === "shown");
  // Every kind of the catalogue is listed, each operation that sends one with its editor.
  described = JSON.parse(await (await fetch(new URL("/.console/describe.json", server.url))).text());
  await waitFor(
    consolePage,
    "kinds listed",
    (n) => document.querySelectorAll("#kinds [data-kind]").length === n,
    described.notifications.length,
  );
  const operations = await consolePage.$$eval(
    "#kinds [data-operation]",
    (boxes) => new Set(boxes.map((box) => box.dataset.operation)).size,
  );
  const sending = new Set(described.notifications.flatMap((kind) => kind.sentBy));
  assert.equal(operations, sending.size);
  // Listing every kind with every editor read only keys that the catalogue carries.
  assert.deepEqual(await consolePage.evaluate(() => [...window.__absentCatalogueReadsForTesting]), []);
  assert.equal(await consolePage.$eval("#message", (element) => element.textContent), "");
});

test("an operation's editor starts at its typical arguments, which reach the panel as they stand", async () => {
  const entry = "#kinds [data-kind=XMPFileTimeChanged]";
  const box = `${entry} [data-operation=NotifyXMPFileTimeChanged]`;
  const typical = described.operations.find((o) => o.name === "NotifyXMPFileTimeChanged").typicalArguments;
  await click(consolePage, `${entry} > summary`);
  const { taskID, msgID, ...editor } = JSON.parse(await consolePage.$eval(`${box} textarea`, (area) => area.value));
  const { taskID: typicalTask, msgID: typicalMsg, ...rest } = typical;
  assert.deepEqual(editor, rest);
  // The IDs are fresh ones, so that each send can be told apart.
  for (const [id, typicalId] of [
    [taskID, typicalTask],
    [msgID, typicalMsg],
  ]) {
    assert.match(id, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
    assert.notEqual(id.toLowerCase(), typicalId.toLowerCase());
  }

  await click(consolePage, `${box} [data-testid=send]`);
  await panelLogged("in", "XMPFileTimeChanged");
  const [got] = await panel.$$eval("#log li", (entries) =>
    entries
      .filter((li) => li.dataset.direction === "in" && li.dataset.event === "XMPFileTimeChanged")
      .map((li) => li.querySelector("pre").textContent),
  );
  assert.ok(got.includes(`<msgID ID="${msgID}"/>`), got);
  assert.ok(got.includes(`path="${typical.actionResults[0].path}"`), got);
  assert.equal(await consolePage.$eval("#message", (element) => element.textContent), "");
});

test("a notification sent from the console reaches the panel and both logs", async () => {
  const args = {
    taskID: "1E2D3C4B-5A69-4788-9AA1-B2C3D4E5F607",
    msgID: "2F3E4D5C-6B7A-4899-8AB2-C3D4E5F60718",
    mediaInfos: [{ AssetMediaInfoGUID: "3A4B5C6D-7E8F-4A0B-8C1D-2E3F4A5B6C7D", MediaPath: HOSTILE_PATH }],
  };
  await click(consolePage, await fillArguments("XMPChanged", "NotifyXMPChanged", JSON.stringify(args)));
  await consoleLogged("console", "done");
  await panelLogged("in", "XMPChanged");
  await consoleLogged("to-page", "XMPChanged");

  const [sent] = await consolePayloads("to-page", "XMPChanged");
  const shown = await panel.$$eval("#log li", (entries) =>
    entries
      .filter((li) => li.dataset.direction === "in" && li.dataset.event === "XMPChanged")
      .map((li) => li.querySelector("pre").textContent),
  );
  // The console shows the payload the panel got, character for character.
  assert.equal(sent, shown.at(-1));
  assert.ok(sent.includes(args.msgID), sent);
  assert.ok(sent.includes("&lt;img src=x"), sent);
  for (const page of [panel, consolePage]) {
    assert.equal(await page.evaluate(() => document.querySelectorAll("#log img").length + (window.__hit ?? 0)), 0);
  }
  assert.equal(await consolePage.$eval("#message", (element) => element.textContent), "");
});

test("a refused action is shown, and the console still works", async () => {
  await click(consolePage, await fillArguments("XMPChanged", "NotifyXMPChanged", '{"mediaInfos": 7}'));
  await waitFor(consolePage, "refusal shown", () =>
    /action refused/.test(document.getElementById("message").textContent),
  );
  await click(consolePage, await fillArguments("XMPChanged", "NotifyXMPChanged", '{"mediaInfos": '));
  await waitFor(consolePage, "bad JSON shown", () => /not JSON/.test(document.getElementById("message").textContent));
});

test("the console writes a clip and asks to exit; the panel answers and the console sees it", async () => {
  const answered = (await consolePayloads("console", "done")).length;
  await click(consolePage, "#host-write-clip");
  await consoleLogged("console", "done", answered + 1);
  assert.match((await consolePayloads("console", "done")).at(-1), /^\{"done":\{"action":"write-file"/);
  assert.equal(fs.readFileSync(path.join(dir, "clips/anchor.mxf"), "utf8"), "(media essence)");

  await click(consolePage, "#host-exit");
  await panelLogged("in", "AppExit");
  await waitFor(panel, "dialog open", () => document.getElementById("exit-dialog").open);
  await click(panel, "#exit-allow");
  await panelLogged("out", "ExitApp");
  await consoleLogged("to-page", "AppExit");
  await consoleLogged("from-page", "ExitApp");
  const [asked] = await consolePayloads("to-page", "AppExit");
  const [answer] = await consolePayloads("from-page", "ExitApp");
  const [, msgID] = /<msgID ID="([0-9A-F-]{36})"\/>/.exec(asked);
  assert.ok(answer.includes(`<msgID ID="${msgID}"/>`), answer);
  assert.match(answer, /<allowExit>true<\/allowExit>/);
});

test("the pages loaded nothing from elsewhere and threw nothing", async () => {
  assert.deepEqual(pageErrors, []);
  const fetched = requested.filter((url) => !/^(data|blob):/.test(url));
  assert.deepEqual(
    fetched.filter((url) => !url.startsWith(server.url) && !url.startsWith(server.wsUrl.replace(/ws$/, ""))),
    [],
  );
});

test("the server stops cleanly", async () => {
  const { code, signal } = await server.stop();
  assert.equal(signal, null, server.output.stderr.join("\n"));
  assert.equal(code, 0, server.output.stderr.join("\n"));
});
