// What one large frame costs `ac-host serve` in memory: the growth of the server's
// peak resident set (VmHWM) while it reads and plays one frame, divided by the
// frame's size.
//
//   node bench/frame-memory/frame-memory.mjs [--ac-host PATH] [--megabytes N] [--case NAME]...
//
// Each case runs in a server of its own on 127.0.0.1: a small frame first, so that
// the start-up's own peak is behind it, then the large frame, then a small host
// action whose answer says that the large one has been played (frames are played in
// order). The cases, each a frame of N MB (default 120, under the frame limit):
// - comment: {"host": {"action": "comment", "text": …}}
// - write-file: {"host": {"action": "write-file", "path": …, "text": …}}
// - init-info: the panel's requestInitInfo event whose payload is the text, which
//   the plug-in reads undecoded
// - import-xmp: the panel's ImportXMP request naming one file whose path is the
//   bulk of the frame, in two-byte UTF-8 characters (one code unit each), so that the
//   request stays within the longest message text the decoder reads
// Linux only (it reads /proc/PID/status).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startServer, workdir } from "../../tools/node/ac-serve.mjs";
import { connect } from "../../tests/browser/ws-client.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const options = { megabytes: 120, cases: [] };
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  if (arg === "--ac-host") options.acHost = process.argv[++i];
  else if (arg === "--megabytes") options.megabytes = Number(process.argv[++i]);
  else if (arg === "--case") options.cases.push(process.argv[++i]);
  else throw new Error(`unknown argument ${arg}`);
}
options.acHost ??= process.env.AC_HOST ?? path.join(root, "build/release/tools/ac-host");

const INIT_EVENT = "com.norvik.eabrowser.event.requestInitInfo";
const IMPORT_EVENT = "com.norvik.browser.event.ImportXMP";
const MARKER = JSON.stringify({ host: { action: "comment", text: "played" } });

// The frame of each case, as near to `bytes` long as its shape allows.
const CASES = {
  comment: (bytes) => JSON.stringify({ host: { action: "comment", text: "x".repeat(bytes - 40) } }),
  "write-file": (bytes) =>
    JSON.stringify({ host: { action: "write-file", path: "large.txt", text: "x".repeat(bytes - 60) } }),
  "init-info": (bytes) =>
    JSON.stringify({
      event: INIT_EVENT,
      payload: `<request><extensionID>${"x".repeat(bytes - 120)}</extensionID></request>`,
    }),
  "import-xmp": (bytes) =>
    JSON.stringify({
      event: IMPORT_EVENT,
      payload:
        '<request><browserID ID="Memory-1"/><msgID ID="00000000-0000-4000-8000-000000000001"/>' +
        '<taskID ID="5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D"/><fileList><filePath path="clips/' +
        "\u00e9".repeat(Math.floor((bytes - 260) / 2)) +
        '.mxf"/></fileList></request>',
    }),
};

function peakBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const found = /VmHWM:\s+(\d+) kB/.exec(status);
  if (!found) throw new Error(`no VmHWM for process ${pid}`);
  return Number(found[1]) * 1024;
}

// Reads answers until the marker's {"done": …}; a host action of the case answers
// one more before it.
async function untilDone(client, count, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  const seen = [];
  while (count > 0) {
    const left = deadline - Date.now();
    if (left <= 0) throw new Error(`no answer within ${timeoutMs} ms; seen: ${seen.join(" | ")}`);
    const message = await client.next(left);
    const text = JSON.stringify(message);
    seen.push(text.length > 200 ? `${text.slice(0, 200)}…` : text);
    if (message && "done" in message) --count;
  }
  return seen;
}

async function measure(name) {
  const frameText = CASES[name](options.megabytes * 1000 * 1000);
  const frameBytes = Buffer.byteLength(frameText);
  const server = await startServer(options.acHost, { workdir: workdir(), maxSeconds: 120 });
  try {
    const client = await connect(server.wsUrl);
    client.send(MARKER);
    await untilDone(client, 1, 10000);
    const before = peakBytes(server.pid);
    client.send(frameText);
    client.send(MARKER);
    const seen = await untilDone(client, name in { comment: 1, "write-file": 1 } ? 2 : 1, 300000);
    const after = peakBytes(server.pid);
    client.close?.();
    return { name, frameBytes, growth: after - before, seen };
  } finally {
    await server.stop();
  }
}

const names = options.cases.length ? options.cases : Object.keys(CASES);
for (const name of names) {
  if (!(name in CASES)) throw new Error(`unknown case ${name}; the cases: ${Object.keys(CASES).join(", ")}`);
  const { frameBytes, growth, seen } = await measure(name);
  const mb = (bytes) => (bytes / 1e6).toFixed(1);
  console.log(
    `${name}: frame ${mb(frameBytes)} MB, peak RSS +${mb(growth)} MB = ${(growth / frameBytes).toFixed(2)} x frame`,
  );
  if (process.env.AC_VERBOSE) console.log(`  answers: ${seen.join(" | ")}`);
}
