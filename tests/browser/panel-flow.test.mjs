// The sample panel in a headless browser against the live plug-in: every button of
// its flow, by clicking, with what the page shows and what lands on disk.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { prerequisites, startServer, startBrowser, workdir, Session, step, waitFor } from "./harness.mjs";

const session = new Session();
let server;
let page;
let dir;
let acHostPath;
let scratch; // beside the work directory: the record and the trace of the live session
const pageErrors = [];
const requested = [];

// A packet that tests the way back too: markup, an ampersand, text beyond ASCII,
// a line end and "]]>" (which the unescaped form must split over CDATA sections).
const EDITED_XMP =
  '<x:xmpmeta xmlns:x="urn:example:xmp-meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n' +
  '<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/" dc:title="Anchor &amp; desk, café – Ωμέγα"' +
  ' dc:description="cut ]]> here"/>\n</rdf:RDF></x:xmpmeta>';

const click = (selector) => step(`click ${selector}`, 5000, () => page.click(selector));
const clip = (clipPath) => `li[data-testid=clip][data-path="${clipPath}"]`;
const logged = (direction, event) =>
  waitFor(
    page,
    `log shows ${direction} ${event}`,
    ([d, e]) =>
      [...document.querySelectorAll("#log li")].some((li) => li.dataset.direction === d && li.dataset.event === e),
    [direction, event],
  );
// The dispatcher's calls of one operation in the live trace so far. The host writes
// the trace after it has played what the page sent, which may be later than the
// page's own log shows it.
const dispatched = (operation) =>
  fs
    .readFileSync(path.join(scratch, "trace.jsonl"), "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((entry) => entry.trace === "dispatcher" && entry.operation === operation);
async function dispatchedAtLeast(operation, count, ms = 10000) {
  for (const deadline = Date.now() + ms; ; await new Promise((resolve) => setTimeout(resolve, 50))) {
    const calls = dispatched(operation);
    if (calls.length >= count || Date.now() > deadline) return calls;
  }
}
const text = (selector) => page.$eval(selector, (element) => element.textContent);

// The payloads of the log's entries for one event, newest last.
const payloads = (direction, event) =>
  page.$$eval(
    "#log li",
    (entries, [d, e]) =>
      entries
        .filter((li) => li.dataset.direction === d && li.dataset.event === e)
        .map((li) => li.querySelector("pre")?.textContent ?? ""),
    [direction, event],
  );

before(async () => {
  const { acHost, puppeteer } = await prerequisites();
  acHostPath = acHost;
  dir = workdir();
  session.add(() => fs.rmSync(dir, { recursive: true, force: true }));
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "ac-session-"));
  session.add(() => fs.rmSync(scratch, { recursive: true, force: true }));
  server = await startServer(acHost, {
    workdir: dir,
    args: [
      "--seed",
      "7",
      "--record",
      path.join(scratch, "session.jsonl"),
      "--trace",
      path.join(scratch, "trace.jsonl"),
    ],
  });
  session.add(() => server.stop());
  const chromium = await startBrowser(puppeteer);
  session.add(() => chromium.stop());
  page = await chromium.browser.newPage();
  page.setDefaultTimeout(10000);
  await page.setViewport({ width: 1200, height: 1000 });
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("request", (request) => requested.push(request.url()));
  page.on("requestfailed", (request) => pageErrors.push(`request failed: ${request.url()}`));
});

after(() => session.close());

test("the panel starts up and registers", async () => {
  await step("open the panel", 15000, () => page.goto(server.url, { waitUntil: "load" }));
  await waitFor(page, "status ready", () => document.getElementById("status").dataset.state === "ready");
  assert.match(await text("#status"), /registered as SamplePanel-1 with host TSSL/);
  assert.match(await text("#init-info"), /extension com\.example\.assetpanel/);
  for (const [direction, event] of [
    ["out", "requestInitInfo"],
    ["in", "requestInitInfoStatus"],
    ["out", "RegisterBrowser"],
    ["in", "RegisterBrowserStatus"],
  ]) {
    await logged(direction, event);
  }
  const [register] = await payloads("out", "RegisterBrowser");
  assert.match(register, /<browserID ID="SamplePanel-1"\/>/);
});

test("a clip without a sidecar is listed; its edited XMP lands beside it byte for byte", async () => {
  await click("#host-write-clip");
  await logged("in", "done write-file");
  assert.equal(fs.readFileSync(path.join(dir, "clips/anchor.mxf"), "utf8"), "(media essence)");

  await click("#import");
  await waitFor(
    page,
    "clip listed",
    (s) => document.querySelector(s)?.dataset.result === "ERROR",
    clip("clips/anchor.mxf"),
  );
  assert.equal(await text(`${clip("clips/anchor.mxf")} [data-testid=clip-state]`), "no sidecar yet");
  assert.equal(fs.existsSync(path.join(dir, "clips/anchor.xmp")), false);

  await click(`${clip("clips/anchor.mxf")} [data-testid=clip-edit]`);
  assert.equal(await text("#editor-clip"), "clips/anchor.mxf");
  await page.$eval(
    "#xmp",
    (area, value) => {
      area.value = value;
    },
    EDITED_XMP,
  );
  await click("#write-xmp");
  await waitFor(page, "write answered", () =>
    /written to its sidecar/.test(document.getElementById("message").textContent),
  );
  await logged("in", "WriteXMPToDiskStatus");
  assert.deepEqual(fs.readFileSync(path.join(dir, "clips/anchor.xmp")), Buffer.from(EDITED_XMP, "utf8"));

  await click("#show-sidecar");
  await waitFor(page, "sidecar shown", (x) => document.getElementById("sidecar").textContent === x, EDITED_XMP);
});

test("the packet read back from disk reaches the page whole", async () => {
  await page.$eval("#xmp", (area) => {
    area.value = "";
  });
  await click(`${clip("clips/anchor.mxf")} [data-testid=clip-read]`);
  await waitFor(
    page,
    "read answered",
    (s) => document.querySelector(s)?.dataset.result === "OK",
    clip("clips/anchor.mxf"),
  );
  assert.equal(await text(`${clip("clips/anchor.mxf")} [data-testid=clip-state]`), "XMP read (ReadXMPFromDiskStatus)");
  assert.equal(await page.$eval("#xmp", (area) => area.value), EDITED_XMP);
});

test("a clip opens", async () => {
  await click(`${clip("clips/anchor.mxf")} [data-testid=clip-open]`);
  await waitFor(page, "open answered", () => /^opened /.test(document.getElementById("message").textContent));
  assert.equal(await text("#message"), "opened clips/anchor.mxf: OK");
  await logged("in", "OpenAssetStatus");
  const [request] = await payloads("out", "OpenAsset");
  assert.match(request, /<assetItemList><assetItem[^>]*>.*<filePath path="clips\/anchor\.mxf"\/>/s);
});

test("a rough cut is created on disk and the ticked clips are appended", async () => {
  await page.$eval("#clip-path", (input) => {
    input.value = "";
  });
  await step("type a second clip", 5000, () => page.type("#clip-path", "clips/weather.mxf"));
  await click("#host-write-clip");
  await click("#import");
  await waitFor(page, "second clip listed", (s) => !!document.querySelector(s), clip("clips/weather.mxf"));
  assert.equal((await page.$$("li[data-testid=clip]")).length, 2);

  await click("#append-clips");
  await waitFor(page, "nothing ticked", () => /tick the clips/.test(document.getElementById("message").textContent));

  await click("#create-cut");
  await waitFor(page, "cut created", () => /^created /.test(document.getElementById("cut-status").textContent));
  assert.equal(await text("#cut-status"), "created cuts/evening-news.rcut");
  assert.ok(fs.existsSync(path.join(dir, "cuts/evening-news.rcut")), "the rough-cut file exists");

  await click(`${clip("clips/anchor.mxf")} [data-testid=clip-tick]`);
  await click(`${clip("clips/weather.mxf")} [data-testid=clip-tick]`);
  await click("#append-clips");
  await waitFor(page, "clips appended", () => /^appended /.test(document.getElementById("cut-status").textContent));
  assert.equal(await text("#cut-status"), "appended clips/anchor.mxf, clips/weather.mxf (OK)");
  const [request] = await payloads("out", "AppendClips");
  assert.equal((request.match(/<assetItem /g) || []).length, 2);

  // A second rough cut under the same name is refused, and the page says so.
  await click("#create-cut");
  await waitFor(page, "second cut refused", () => /^result/.test(document.getElementById("message").textContent));
});

test("the exit handshake: the person refuses, then allows", async () => {
  const answers = [];
  for (const [button, allow] of [
    ["#exit-refuse", "false"],
    ["#exit-allow", "true"],
  ]) {
    const before = (await payloads("in", "AppExit")).length;
    await click("#host-exit");
    await waitFor(
      page,
      "exit asked",
      (n) =>
        [...document.querySelectorAll("#log li")].filter(
          (li) => li.dataset.direction === "in" && li.dataset.event === "AppExit",
        ).length > n,
      before,
    );
    await waitFor(page, "dialog open", () => document.getElementById("exit-dialog").open);
    await click(button);
    await waitFor(page, "dialog closed", () => !document.getElementById("exit-dialog").open);
    await waitFor(
      page,
      "answer sent",
      (n) =>
        [...document.querySelectorAll("#log li")].filter(
          (li) => li.dataset.direction === "out" && li.dataset.event === "ExitApp",
        ).length > n,
      answers.length,
    );
    const asked = (await payloads("in", "AppExit")).at(-1);
    const answer = (await payloads("out", "ExitApp")).at(-1);
    answers.push(answer);
    // The answer carries the ask's task and message and the person's choice.
    for (const id of ["taskID", "msgID"]) {
      const [, guid] = new RegExp(`<${id} ID="([0-9A-F-]{36})"/>`).exec(asked);
      assert.ok(answer.includes(`<${id} ID="${guid}"/>`), `${id} ${guid} is echoed in ${answer}`);
    }
    assert.match(answer, new RegExp(`<allowExit>${allow}</allowExit>`));
    assert.equal(
      await text("#message"),
      allow === "true" ? "You let the application exit." : "You kept the application open.",
    );
    // The dispatcher hears the answer either way: 0 lets the application exit,
    // 0x80000000 refuses.
    const exits = await dispatchedAtLeast("ExitApp", answers.length);
    assert.equal(exits.length, answers.length, JSON.stringify(exits));
    assert.equal(exits.at(-1).arguments.status, allow === "true" ? 0 : 0x80000000 | 0, JSON.stringify(exits));
  }
  assert.equal(answers.length, 2);
});

test("the page loaded nothing from elsewhere and threw nothing", async () => {
  if (process.env.AC_SCREENSHOT) {
    await step("screenshot", 10000, () => page.screenshot({ path: process.env.AC_SCREENSHOT, fullPage: true }));
  }
  assert.deepEqual(pageErrors, []);
  // data: and blob: URLs never leave the browser (Firefox reports its own built-in
  // font as one); anything else must come from the server.
  const fetched = requested.filter((url) => !/^(data|blob):/.test(url));
  assert.deepEqual(
    fetched.filter((url) => !url.startsWith(server.url) && !url.startsWith(server.wsUrl)),
    [],
  );
  assert.ok(requested.includes(new URL("/panel-kit/ac-panel.js", server.url).href), "the kit came from the server");
});

test("the server stops cleanly", async () => {
  const { code, signal } = await server.stop();
  assert.equal(signal, null, server.output.stderr.join("\n"));
  assert.equal(code, 0, server.output.stderr.join("\n"));
});

test("the recorded session replays to the same trace", async () => {
  const replayDir = fs.mkdtempSync(path.join(os.tmpdir(), "ac-replay-"));
  try {
    const replayed = await step("ac-host run of the record", 60000, () =>
      execFileSync(acHostPath, ["run", "--seed", "7", "--workdir", replayDir, path.join(scratch, "session.jsonl")], {
        encoding: "utf8",
        timeout: 60000,
      }),
    );
    const live = fs.readFileSync(path.join(scratch, "trace.jsonl"), "utf8");
    assert.ok(live.includes('"trace":"panel"'), "the live trace shows the panel events");
    assert.equal(replayed, live);
    assert.deepEqual(fs.readFileSync(path.join(replayDir, "clips/anchor.xmp")), Buffer.from(EDITED_XMP, "utf8"));
  } finally {
    fs.rmSync(replayDir, { recursive: true, force: true });
  }
});
