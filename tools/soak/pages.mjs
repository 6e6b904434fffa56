#!/usr/bin/env node
// Soak of random pages against `ac-host serve`: pages connect, send valid, random
// and hostile frames (events, host actions, bad JSON, binary frames, frames in
// fragments, pings, frames of a few megabytes), leave in order or drop the socket,
// take over from one another and come back, for a bounded time and number of pages,
// on 127.0.0.1 only. A seed names the run.
//
// Invariants: the server never crashes and prints no sanitizer report; its resident
// memory (VmRSS sampled from /proc, and the peak VmHWM at the end) stays under
// --max-rss-mb; every page that stays gets its answers (one "done" or "error" for
// each frame that is not an event, in time); a page taken over from is told so and
// closed; SIGTERM, sent while a page floods it, ends the process with status 0
// within two seconds of what an idle server of the same build takes to stop (the
// backlog it must not play would take far longer, sanitizer build or not).
//
//   node tools/soak/pages.mjs --host build/sanitize/tools/ac-host [--seconds 30] [--pages 400] [--seed 1]
import fs from "node:fs";
import { parseArgs } from "node:util";
import { connect, frame, OP_BINARY, OP_CONTINUATION, OP_PING, OP_TEXT } from "../../tests/browser/ws-client.mjs";
import { describeHost, startServer, workdir } from "../node/ac-serve.mjs";
import { exited, step } from "../node/processes.mjs";

const SANITIZER_MARKS = [
  "ERROR: AddressSanitizer",
  "ERROR: LeakSanitizer",
  "runtime error:",
  "UndefinedBehaviorSanitizer",
];
// Sanitizer builds are several times slower: limits are generous, never tight.
const ANSWER_MS = 60000;
const STOP_MARGIN_MS = 2000;

const { values: options } = parseArgs({
  options: {
    host: { type: "string" },
    seconds: { type: "string", default: "30" },
    pages: { type: "string", default: "400" },
    seed: { type: "string", default: "1" },
    "max-rss-mb": { type: "string", default: "1024" },
  },
});
if (!options.host) {
  console.error("pages.mjs: --host names the ac-host to soak");
  process.exit(2);
}

// A small seeded generator (mulberry32): a seed names the whole run.
function random(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

const rng = random(Number(options.seed));
const description = describeHost(options.host);
const EVENTS = description.requests.map((request) => request.event);
const OPERATIONS = description.operations.map((operation) => operation.name);

const guid = () =>
  "5B1D9C2E-7A3F-4E8B-9C1D-" + Array.from({ length: 12 }, () => "0123456789ABCDEF"[rng.int(16)]).join("");
const ids = () => `<browserID ID="Soak-${rng.int(4)}"/><taskID ID="${guid()}"/><msgID ID="${guid()}"/>`;
const text = (most = 40) =>
  Array.from({ length: rng.int(most) }, () =>
    rng.pick(["a", "Z", " ", "<", "&", '"', "\\", "é", "日", "\u{1F600}", "/", "."]),
  ).join("");
const path = () =>
  rng.pick([
    "clips/a.mxf",
    "clips/a.xmp",
    "notes.txt",
    "deep/er/file.rcut",
    "../outside.txt",
    "/absolute/x",
    "a\u0000b",
    "",
  ]);

// One message a page sends: text (a string or bytes), binary, or in fragments.
const valid = [
  () => ({
    event: "com.norvik.eabrowser.event.requestInitInfo",
    payload: `<request><extensionID>soak.${rng.int(9)}</extensionID></request>`,
  }),
  () => ({ event: rng.pick(EVENTS), payload: `<browserMessage>${ids()}</browserMessage>` }),
  () => ({ event: rng.pick(EVENTS), payload: text() }),
  () => ({ event: "com.example.nobody.listens" }),
  () => ({ host: { action: "comment", text: text() } }),
  () => ({ host: { action: "setting", browser: rng.chance(0.5) } }),
  () => ({ host: { action: "deliver" } }),
  () => ({ host: { action: "write-file", path: path(), text: text(200) } }),
  () => ({ host: { action: "read-file", path: path() } }),
  () => ({ host: { action: "notify", operation: rng.pick(OPERATIONS), arguments: { taskID: guid(), msgID: guid() } } }),
];
const hostile = [
  () => '{"event": ',
  () => "1e400",
  () => '{"host":{"action":"deliver","count":1e400}}',
  () => "[".repeat(65 + rng.int(200)) + "]".repeat(65 + rng.int(200)),
  () => '{"event":"x","payload":"","extra":1}',
  () => '{"host":{"action":"explode"}}',
  () => '{"host":{"action":"read-file","path":7}}',
  () => `{"host":${'{"a":'.repeat(70)}1${"}".repeat(70)}}`,
  () => Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d]), // not UTF-8
  () => JSON.stringify({ host: { action: "comment", text: "x".repeat((1 + rng.int(4)) << 20) } }),
  () =>
    JSON.stringify({
      event: rng.pick(EVENTS),
      payload: `<browserMessage>${ids()}${"<a>".repeat(rng.int(3000))}</browserMessage>`,
    }),
  () => `{${Array.from({ length: 20000 }, (_, i) => `"k${i}":${i}`).join(",")}}`,
];
const randomText = () =>
  rng.chance(0.5) ? text(80) : Buffer.from(Array.from({ length: rng.int(64) }, () => rng.int(256)));

function message() {
  const roll = rng.next();
  if (roll < 0.55) return { data: JSON.stringify(rng.pick(valid)()) };
  if (roll < 0.75) return { data: rng.pick(hostile)() };
  if (roll < 0.85) return { data: randomText() };
  if (roll < 0.9) return { data: randomText(), binary: true };
  return { data: JSON.stringify(rng.pick(valid)()), fragments: 2 + rng.int(40) };
}

// Text that is not UTF-8 fails the connection (1007), as RFC 6455 has it.
const notUtf8 = (data) => Buffer.isBuffer(data) && !Buffer.from(data.toString("utf8"), "utf8").equals(data);

// Whether the host takes the text as an event frame, which is answered only when
// nobody listens; every other frame is answered with one "done" or "error".
function isEvent(data) {
  try {
    const value = JSON.parse(Buffer.isBuffer(data) ? data.toString("utf8") : data);
    if (!value || typeof value !== "object" || Array.isArray(value) || !Object.hasOwn(value, "event")) return false;
    return Object.entries(value).every(([key, v]) => (key === "event" || key === "payload") && typeof v === "string");
  } catch {
    return false;
  }
}

async function send(page, item) {
  if (item.binary) return page.sendRaw(frame(OP_BINARY, item.data));
  if (!item.fragments) return page.sendRaw(frame(OP_TEXT, item.data));
  const bytes = Buffer.isBuffer(item.data) ? item.data : Buffer.from(item.data, "utf8");
  const size = Math.ceil(bytes.length / item.fragments) || 1;
  const parts = [];
  for (let at = 0; at < bytes.length || parts.length === 0; at += size) parts.push(bytes.subarray(at, at + size));
  for (let i = 0; i < parts.length; ++i) {
    // A ping between fragments, as RFC 6455 allows.
    if (i > 0 && rng.chance(0.2)) await page.sendRaw(frame(OP_PING, "soak"));
    await page.sendRaw(frame(i === 0 ? OP_TEXT : OP_CONTINUATION, parts[i], { fin: i === parts.length - 1 }));
  }
}

const faults = [];
const stats = { pages: 0, frames: 0, answers: 0, takeovers: 0, dropped: 0, pings: 0, failed: 0 };

// A page sends its frames, then (when it stays) waits for every answer. A text
// frame that is not UTF-8 is its last: the server fails the connection.
async function page(url, { stays, mayFail = true }) {
  const client = await connect(url, { timeoutMs: 20000 });
  ++stats.pages;
  const count = 1 + rng.int(25);
  let expected = 0;
  for (let i = 0; i < count; ++i) {
    const item = message();
    if (!item.binary && notUtf8(item.data)) {
      if (!mayFail) continue;
      await send(client, item);
      const closed = await client.whenClosed(ANSWER_MS).catch(() => null);
      if (closed?.code !== 1007)
        faults.push(`a frame that is not UTF-8 closed the page with ${JSON.stringify(closed)}`);
      ++stats.failed;
      return client;
    }
    if (item.binary || !isEvent(item.data)) ++expected;
    await send(client, item);
    ++stats.frames;
    if (rng.chance(0.05)) {
      for (let p = 0; p < 50; ++p) await client.sendRaw(frame(OP_PING, String(p)));
      stats.pings += 50;
    }
  }
  if (stays) {
    let got = 0;
    while (got < expected) {
      const answer = await client.next(ANSWER_MS).catch((error) => ({ missing: error.message }));
      if (answer.missing) {
        faults.push(`a page that stayed got ${got} of its ${expected} answers: ${answer.missing}`);
        break;
      }
      if ("done" in answer || "error" in answer) ++got;
    }
    stats.answers += got;
  }
  return client;
}

async function round(url) {
  const kind = rng.next();
  if (kind < 0.6) {
    // A page that stays for its answers, then leaves in order or drops its socket.
    const client = await page(url, { stays: true });
    if (rng.chance(0.5)) client.close();
    else client.drop();
  } else if (kind < 0.8) {
    // A page that leaves before its answers come.
    const client = await page(url, { stays: false });
    client.close();
    ++stats.dropped;
  } else {
    // A page taken over from: told so and closed; the one that took over is answered.
    const first = await page(url, { stays: true, mayFail: false });
    const second = await page(url, { stays: true, mayFail: false });
    const told = await first.until((m) => "closing" in m, ANSWER_MS).catch(() => null);
    if (!told) faults.push("a page taken over from was not told so");
    await first.whenClosed(ANSWER_MS).catch(() => faults.push("a page taken over from was not closed"));
    second.close();
    ++stats.takeovers;
  }
}

function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0) / 1024;
  return { rss: field("VmRSS"), peak: field("VmHWM") };
}

// How long a fresh server of the same build, with one quiet page, takes to stop.
async function idleStopMs() {
  const dir = workdir();
  const server = await startServer(options.host, { workdir: dir, maxSeconds: 60 });
  try {
    const quiet = await connect(server.wsUrl, { timeoutMs: 20000 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const signalled = process.hrtime.bigint();
    process.kill(server.pid, "SIGTERM");
    if (!(await exited(server.child, 30000))) throw new Error("an idle server did not exit within 30 s of SIGTERM");
    const ms = Number(process.hrtime.bigint() - signalled) / 1e6;
    quiet.drop();
    return ms;
  } finally {
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const seconds = Number(options.seconds);
  const maxRss = Number(options["max-rss-mb"]);
  const dir = workdir();
  const server = await startServer(options.host, { workdir: dir, maxSeconds: seconds + 120 });
  const started = Date.now();
  let highest = 0;
  const sampler = setInterval(() => {
    try {
      highest = Math.max(highest, memory(server.pid).rss);
    } catch {}
  }, 100);
  try {
    let stopMs = NaN;
    let idleMs = NaN;
    try {
      while (Date.now() - started < seconds * 1000 && stats.pages < Number(options.pages)) {
        await step("a round of pages", 4 * ANSWER_MS, () => round(server.wsUrl));
      }
      // The stop: a page floods 1 MB frames that it never waits for, then SIGTERM.
      const flood = await connect(server.wsUrl, { timeoutMs: 20000 });
      const big = frame(OP_TEXT, JSON.stringify({ host: { action: "comment", text: "f".repeat(1 << 20) } }));
      for (let i = 0; i < 64; ++i) flood.sendRaw(big).catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, 300));
      const { peak } = memory(server.pid);
      highest = Math.max(highest, peak);
      const signalled = process.hrtime.bigint();
      process.kill(server.pid, "SIGTERM");
      const ended = await exited(server.child, 30000);
      stopMs = Number(process.hrtime.bigint() - signalled) / 1e6;
      flood.close();
      if (!ended) {
        faults.push("no exit within 30 s of SIGTERM");
      } else {
        idleMs = await idleStopMs();
        if (stopMs > idleMs + STOP_MARGIN_MS) {
          faults.push(
            `exit ${stopMs.toFixed(0)} ms after SIGTERM, over an idle stop's ${idleMs.toFixed(0)} + ${STOP_MARGIN_MS} ms`,
          );
        }
      }
    } catch (error) {
      // A server that ended early is the fault to report; its status and messages follow.
      faults.push(`the run broke off: ${error.message}`);
      if (!(await exited(server.child, 5000))) process.kill(server.pid, "SIGKILL");
    }
    const { code, signal } = await server.exit;
    if (code !== 0) faults.push(`exit status ${code}${signal ? ` (signal ${signal})` : ""}`);
    if (highest > maxRss) faults.push(`resident memory reached ${highest.toFixed(0)} MB, over ${maxRss} MB`);
    const stderr = server.output.stderr.join("\n");
    for (const mark of SANITIZER_MARKS) if (stderr.includes(mark)) faults.push(`sanitizer report: ${mark}`);
    console.log(
      `pages soak: seed ${options.seed}, ${stats.pages} pages, ${stats.frames} frames, ${stats.answers} answers awaited and ` +
        `received, ${stats.takeovers} takeovers, ${stats.dropped} left early, ${stats.failed} failed on bytes that are not ` +
        `UTF-8, ${stats.pings} pings in ` +
        `${((Date.now() - started) / 1000).toFixed(0)} s; highest RSS ${highest.toFixed(0)} MB (limit ${maxRss}); ` +
        `stopped ${stopMs.toFixed(0)} ms after SIGTERM (an idle server: ${idleMs.toFixed(0)} ms)`,
    );
    if (faults.length) {
      console.log(`pages soak: ${faults.length} faults:\n  ${faults.slice(0, 20).join("\n  ")}`);
      if (stderr.trim()) console.log(`stderr of ac-host serve:\n${stderr.slice(-4000)}`);
    }
  } finally {
    clearInterval(sampler);
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return faults.length ? 1 : 0;
}

process.exitCode = await main().catch((error) => {
  console.error(`pages soak: ${error.stack ?? error}`);
  return 1;
});
