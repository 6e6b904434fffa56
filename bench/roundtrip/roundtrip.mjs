// Round trips through the live bridge beside a bare WebSocket echo on the same
// server, in the same run: page -> plug-in -> dispatcher -> notification -> page.
//
//   node bench/roundtrip/roundtrip.mjs [--count N] [--batch K] [--ac-host PATH] [--codec-bench PATH]
//                                       [--no-browser] [--no-validate]
//
// Each figure is N sequential request-and-answer round trips after a warm-up; the
// median and the 99th percentile are printed in milliseconds. From Node each trip is
// one sample. In Chromium a sample is the mean of K trips in a row (--batch, 20 by
// default), the same K for every figure: a page that is not cross-origin isolated
// reads its clock in steps of 0.1 ms, too coarse for one trip, fine enough for K.
// - echo: a frame to `/echo` and back: the transport alone, both ways (the sockets,
//   the frames' writing and reading in the client and in the server). Its length is
//   the mean of the request frame's and the answer frame's (all three are printed),
//   so that it moves the bytes a round trip moves, and its text is cut from the
//   request's, so that it holds the same kinds of characters.
// - raw: an UpdateXMPWithCustomData request (one media info with a 1.5 KB packet and
//   one asset item) answered by UpdateXMPWithCustomDataStatus (the media info, its
//   packet in the unescaped form); prebuilt frames, the answer found by its msgID.
// - kit (browser only): the same request through the panel kit's PanelClient, which
//   builds the document and parses the answer with the browser's DOMParser.
// - validated: the raw round trip from Node to a second server run with --validate,
//   which checks the request against the schema before it plays it, taken in blocks
//   of trips in turn with the raw trip to the first so that both see the same load;
//   what it adds is set against Decode/1 (the target: at most 0.3 x Decode/1), and
//   beside codec_bench's own Validate/1 ratio.
// Echo and raw are found alike, in Node and in the page: by a test of the frame's
// text (its first key, then the trip's msgID, which the echo frame carries too), with
// no JSON parse, so that what the client does to find its answer weighs the same in
// both and the difference is the bridge's.
// The codec alone comes from the Google Benchmark program codec_bench in the same
// run: Decode/1 and Encode/1, a record of one media info with a 1.5 KB packet and
// one asset item, the same shape as the request here. It is taken from the build
// tree of the ac-host measured (BUILD/tools/ac-host beside BUILD/bench/codec_bench)
// unless --codec-bench names it; without it the run stops before measuring, since
// figures without the codec beside them answer nothing.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startServer, startBrowser, workdir, CHROMIUM } from "../../tests/browser/harness.mjs";
import { connect } from "../../tests/browser/ws-client.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const options = { count: 1000, warmup: 100, batch: 20, browser: true, validate: true };
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  if (arg === "--count") options.count = Number(process.argv[++i]);
  else if (arg === "--batch") options.batch = Number(process.argv[++i]);
  else if (arg === "--ac-host") options.acHost = process.argv[++i];
  else if (arg === "--codec-bench") options.codecBench = process.argv[++i];
  else if (arg === "--no-browser") options.browser = false;
  else if (arg === "--no-validate") options.validate = false;
  else throw new Error(`unknown argument ${arg}`);
}
for (const name of ["count", "batch"]) {
  if (!(Number.isInteger(options[name]) && options[name] > 0))
    throw new Error(`--${name} takes a positive whole number`);
}
options.acHost ??= process.env.AC_HOST ?? path.join(root, "build/release/tools/ac-host");
options.codecBench ??= path.join(path.dirname(path.resolve(options.acHost)), "../bench/codec_bench");
// The target: the round trip's median within echo + this many times the codec alone.
const CODEC_FACTOR = 1.2;

const TASK = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D";
const MSG = "00000000-0000-4000-8000-000000000000";
const BROWSER_ID = "Bench-1";
const REQUEST_EVENT = "com.norvik.browser.event.UpdateXMPWithCustomData";
const ANSWER_EVENT = "com.norvik.host.notification.UpdateXMPWithCustomDataStatus";
const INIT_FRAME = JSON.stringify({
  event: "com.norvik.eabrowser.event.requestInitInfo",
  payload: "<request><extensionID>bench</extensionID></request>",
});
const INIT_ANSWER = "com.norvik.eabrowser.event.requestInitInfoStatus";

// The packet of codec_bench, character for character.
function xmpPacket(index) {
  let packet =
    '<?xpacket begin="\uFEFF" id="W5M0MpCehiHzreSzNTczkc9d"?>\n' +
    '<x:xmpmeta xmlns:x="urn:example:xmp-meta/">\n <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n' +
    '  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"\n' +
    '    xmlns:xmp="urn:example:xmp/1.0/">\n' +
    `   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Clip ${index} &amp; more</rdf:li></rdf:Alt></dc:title>\n`;
  while (Buffer.byteLength(packet) < 1400) {
    packet += `   <xmp:Label>Scene ${Buffer.byteLength(packet)}, take 3 &lt;good&gt;</xmp:Label>\n`;
  }
  return packet + '  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end="w"?>';
}

const record = {
  browserID: BROWSER_ID,
  taskID: TASK,
  msgID: MSG,
  assetMediaInfoList: [
    {
      AssetMediaInfoGUID: "A0000000-0000-4000-8000-000000000001",
      AssetMediaType: 1,
      MediaPath: "/media/card 1/clip0.mxf",
      AliasName: "Clip",
      RateTimeBase: "25",
      RateNtsc: "false",
      CreateTime: "2024-01-01T10:00:00Z",
      LastModifyTime: "2024-01-02T10:00:00Z",
      XMPString: xmpPacket(0),
    },
  ],
  assetItemList: [
    {
      AssetGUID: "A0000000-0000-4000-8000-000000000002",
      ParentGUID: "A0000000-0000-4000-8000-000000000003",
      AssetMediaInfoGUID: "A0000000-0000-4000-8000-000000000001",
      AssetMediaType: 2,
      AssetName: "Sub-clip",
      MediaPath: "/media/card 1/clip0.mxf",
      RelativePath: "card 1/clip.mxf",
      InPoint: 0,
      Duration: 2540160000000,
    },
  ],
  mediaUseLocalFile: 0,
};

function median(samples) {
  return percentile(samples, 50);
}
function percentile(samples, p) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function msgIds(count) {
  return Array.from(
    { length: count },
    (_, i) => `00000000-0000-4000-8000-${i.toString(16).toUpperCase().padStart(12, "0")}`,
  );
}

// The frames of every figure, in Node and in the page, and what marks their answers:
// the request frame of each trip; an echo frame of `bytes` that carries the same
// msgID; and that msgID as it stands in the text of either answer (JSON-escaped in
// the answer's payload, and in the echo frame alike). A frame is an answer when it
// starts as that figure's answer does and holds the trip's mark.
function requestFrames(requestText, ids) {
  return ids.map((id) => JSON.stringify({ event: REQUEST_EVENT, payload: requestText.replace(MSG, id) }));
}
// The echo frame's text after the mark is the request's, as the request frame holds
// it, cut to length (never inside an escape; any room left filled with "x"): the
// same kinds of characters as request and answer, since what a client does with a
// text depends on them, not only on its length (in Chromium one character beyond
// ASCII among 2.7 KB makes a round trip about 0.13 ms slower; the packet's byte
// order mark is one).
function echoFrames(bytes, ids, requestText) {
  const heads = ids.map((id) => JSON.stringify({ echo: `<msgID ID="${id}"/>` }).slice(0, -2));
  const room = bytes - Buffer.byteLength(heads[0]) - 2;
  let body = "";
  let used = 0;
  const units = JSON.stringify(requestText)
    .slice(1, -1)
    .match(/\\u[0-9a-fA-F]{4}|\\.|[^]/gu);
  for (const unit of units) {
    const size = Buffer.byteLength(unit);
    if (used + size > room) break;
    body += unit;
    used += size;
  }
  body += "x".repeat(Math.max(0, room - used));
  return heads.map((head) => `${head}${body}"}`);
}
function answerMarks(ids) {
  return ids.map((id) => JSON.stringify(`<msgID ID="${id}"/>`).slice(1, -1));
}
const ECHO_START = '{"echo":';
const ANSWER_START = `{"event":${JSON.stringify(ANSWER_EVENT)},`;
const INIT_START = `{"event":${JSON.stringify(INIT_ANSWER)},`;

// A socket of a page registered with the server's plug-in; its messages are texts.
async function registeredPage(server) {
  const page = await connect(server.wsUrl, { parse: false });
  page.sendJson({
    event: "com.norvik.browser.event.RegisterBrowser",
    payload: `<browserMessage><browserID ID="${BROWSER_ID}"/><taskID ID="${TASK}"/><msgID ID="${TASK}"/></browserMessage>`,
  });
  await page.until((text) => text.startsWith('{"event":"com.norvik.host.notification.RegisterBrowserStatus"'));
  return page;
}

// The lengths in bytes of the request frame, of its answer (one trip before any is
// measured) and of the echo frame that moves as many bytes as the two.
async function frameSizes(server, requestText) {
  const page = await registeredPage(server);
  const [request] = requestFrames(requestText, [TASK]);
  page.send(request);
  const [mark] = answerMarks([TASK]);
  const answer = await page.until((text) => text.startsWith(ANSWER_START) && text.includes(mark), 10000);
  page.close();
  const sizes = { request: Buffer.byteLength(request), answer: Buffer.byteLength(answer) };
  return { ...sizes, echo: Math.round((sizes.request + sizes.answer) / 2) };
}

// Each iteration runs one trip of every figure in turn, so that the load of a
// shared machine falls on all of them alike.
async function nodeFigures(server, requestText, sizes) {
  const echo = await connect(server.url.replace(/^http:/, "ws:") + "echo", { parse: false });
  const page = await registeredPage(server);
  const ids = msgIds(options.warmup + options.count);
  const frames = requestFrames(requestText, ids);
  const echoes = echoFrames(sizes.echo, ids, requestText);
  const marks = answerMarks(ids);
  const trips = {
    echo: {
      socket: echo,
      frame: (i) => echoes[i],
      match: (text, i) => text.startsWith(ECHO_START) && text.includes(marks[i]),
    },
    // The bridge alone: requestInitInfo is answered at once, with no decoding, no
    // dispatcher and a short answer.
    bridge: { socket: page, frame: () => INIT_FRAME, match: (text) => text.startsWith(INIT_START) },
    raw: {
      socket: page,
      frame: (i) => frames[i],
      match: (text, i) => text.startsWith(ANSWER_START) && text.includes(marks[i]),
    },
  };
  const samples = Object.fromEntries(Object.keys(trips).map((name) => [name, []]));
  for (let i = 0; i < frames.length; ++i) {
    for (const [name, trip] of Object.entries(trips)) {
      const t0 = performance.now();
      trip.socket.send(trip.frame(i));
      await trip.socket.until((text) => trip.match(text, i), 10000);
      if (i >= options.warmup) samples[name].push(performance.now() - t0);
    }
  }
  echo.close();
  page.close();
  return samples;
}

// Raw round trips to the plain server and to one that validates, in blocks: a block
// of trips to one server, then a block to the other, in the order ABBA so that a
// drift in the machine's load falls on both alike. Taking the two servers in turn
// trip by trip would measure mostly the switch: each trip would find its server's
// code and data gone cold from the caches, which costs more than the check itself.
// Within a block the server is as warm as the plain round trip above. What the check
// adds is the median over the blocks of the difference between a block's median and
// that of the block beside it, so that a change of load between blocks, on a shared
// machine, weighs on no more than the blocks it fell in.
const VALIDATE_BLOCK = 50;
async function validateFigures(plain, validating, requestText, dir) {
  const pages = { plain: await registeredPage(plain), validated: await registeredPage(validating) };
  const blocks = Math.max(2, Math.ceil(options.count / VALIDATE_BLOCK));
  const perServer = options.warmup + blocks * VALIDATE_BLOCK;
  const ids = msgIds(perServer);
  const frames = requestFrames(requestText, ids);
  const marks = answerMarks(ids);
  const samples = { plain: [], validated: [], added: [] };
  const sent = { plain: 0, validated: 0 };
  let reports = 0;
  const trips = async (name, count, keep) => {
    const page = pages[name];
    for (let n = 0; n < count; ++n) {
      const i = sent[name]++;
      const t0 = performance.now();
      page.send(frames[i]);
      await page.until((text) => {
        if (text.startsWith('{"error":')) ++reports;
        return text.startsWith(ANSWER_START) && text.includes(marks[i]);
      }, 10000);
      if (keep) samples[name].push(performance.now() - t0);
    }
  };
  await trips("plain", options.warmup, false);
  await trips("validated", options.warmup, false);
  for (let b = 0; b < blocks; ++b) {
    const order = b % 2 === 0 ? ["plain", "validated"] : ["validated", "plain"];
    for (const name of order) await trips(name, VALIDATE_BLOCK, true);
    const block = (name) => median(samples[name].slice(-VALIDATE_BLOCK));
    samples.added.push(block("validated") - block("plain"));
  }
  for (const page of Object.values(pages)) page.close();
  // The request is valid: a report would mean the figure measured more than the check.
  if (reports) throw new Error(`the validating server refused the bench's request ${reports} times`);
  samples.blocks = blocks;
  samples.checkOverDecode = checkOverDecode(dir);
  return samples;
}

// The check over the decode as codec_bench measures them in one process, the two in
// turn: warm (Validate/1) and each after other work has filled the caches
// (ValidateCold/1), as the rest of a round trip fills them between two requests.
function checkOverDecode(dir) {
  const runs = codecBench(dir, "^Validate(Cold)?/1(/|$)");
  const ratio = (name) => runs.find((b) => b.name.startsWith(`${name}/`))?.ratio;
  return { warm: ratio("Validate/1"), cold: ratio("ValidateCold/1") };
}

async function browserFigures(server, requestText, sizes) {
  // Whole batches: the warm-up and the count rounded up to multiples of K.
  const batch = options.batch;
  const warmupBatches = Math.ceil(options.warmup / batch);
  const batches = Math.ceil(options.count / batch);
  const ids = msgIds((warmupBatches + batches) * batch);
  const frames = requestFrames(requestText, ids);
  const { default: puppeteer } = await import("puppeteer-core");
  const chromium = await startBrowser(puppeteer);
  try {
    const page = await chromium.browser.newPage();
    // A page of the server's origin that opens no socket of its own.
    await page.goto(new URL("panel.css", server.url).href);
    page.setDefaultTimeout(120000);
    return await page.evaluate(
      async ({
        wsUrl,
        echoUrl,
        echoes,
        frames,
        marks,
        batch,
        warmupBatches,
        batches,
        TASK,
        BROWSER_ID,
        ECHO_START,
        ANSWER_START,
        INIT_START,
        INIT_FRAME,
        ids,
        record,
      }) => {
        const open = (url) =>
          new Promise((resolve, reject) => {
            const socket = new WebSocket(url);
            socket.onopen = () => resolve(socket);
            socket.onerror = () => reject(new Error(`cannot open ${url}`));
          });
        const waiting = new Map();
        let answered = 0;
        const watch = (socket) => {
          socket.onmessage = (event) => {
            const waiter = waiting.get(socket);
            if (waiter && waiter.match(event.data)) {
              waiting.delete(socket);
              ++answered;
              waiter.resolve();
            }
          };
          return socket;
        };
        // A trip that finds no answer fails the run within seconds, by a watchdog
        // rather than a timer per trip, which would weigh on every trip.
        let seen = -1;
        const watchdog = setInterval(() => {
          if (answered === seen) {
            for (const waiter of waiting.values()) waiter.reject(new Error(`no answer for 5 s to ${waiter.what}`));
            waiting.clear();
          }
          seen = answered;
        }, 5000);
        const trip = (socket, text, match) =>
          new Promise((resolve, reject) => {
            waiting.set(socket, { match, resolve, reject, what: text.slice(0, 120) });
            socket.send(text);
          });
        const echo = watch(await open(echoUrl));
        const raw = watch(await open(wsUrl));
        const trips = {
          echo: (i) => trip(echo, echoes[i], (data) => data.startsWith(ECHO_START) && data.includes(marks[i])),
          bridge: () => trip(raw, INIT_FRAME, (data) => data.startsWith(INIT_START)),
          raw: (i) => trip(raw, frames[i], (data) => data.startsWith(ANSWER_START) && data.includes(marks[i])),
        };
        // One sample: the mean of the trips of batch b of one figure, taken in a row;
        // the figures take their batches in turn.
        const timed = async (samples, b, run) => {
          const t0 = performance.now();
          for (let k = 0; k < batch; ++k) await run(b * batch + k);
          if (b >= warmupBatches) samples.push((performance.now() - t0) / batch);
        };
        const samples = Object.fromEntries(Object.keys(trips).map((name) => [name, []]));
        for (let b = 0; b < warmupBatches + batches; ++b) {
          for (const [name, run] of Object.entries(trips)) await timed(samples[name], b, run);
        }
        raw.close();

        const { PanelClient } = await import("/panel-kit/ac-panel.js");
        const { connectWebSocket } = await import("/panel-kit/websocket-transport.js");
        const transport = await connectWebSocket(wsUrl);
        const client = new PanelClient({ transport, browserID: BROWSER_ID });
        await client.register();
        const fields = { ...record };
        delete fields.msgID;
        samples.kit = [];
        samples.kitEcho = [];
        for (let b = 0; b < warmupBatches + batches; ++b) {
          await timed(samples.kit, b, (i) =>
            client.request("UpdateXMPWithCustomData", { ...fields, taskID: TASK, msgID: ids[i] }),
          );
          await timed(samples.kitEcho, b, trips.echo);
        }
        client.close();
        transport.close();
        echo.close();
        clearInterval(watchdog);
        return samples;
      },
      {
        wsUrl: server.wsUrl,
        echoUrl: server.url.replace(/^http:/, "ws:") + "echo",
        echoes: echoFrames(sizes.echo, ids, requestText),
        frames,
        marks: answerMarks(ids),
        batch,
        warmupBatches,
        batches,
        TASK,
        BROWSER_ID,
        ECHO_START,
        ANSWER_START,
        INIT_START,
        INIT_FRAME,
        ids,
        record,
      },
    );
  } finally {
    await chromium.stop();
  }
}

// The runs of codec_bench whose names match the filter, aggregates left out. The
// program prints a summary of its own after the run; the figures go to a file.
function codecBench(dir, filter) {
  const out = path.join(dir, "codec.json");
  execFileSync(
    options.codecBench,
    [
      `--benchmark_filter=${filter}`,
      `--benchmark_out=${out}`,
      "--benchmark_out_format=json",
      "--benchmark_min_time=0.5",
    ],
    { stdio: "ignore" },
  );
  return JSON.parse(fs.readFileSync(out, "utf8")).benchmarks.filter((b) => (b.run_type ?? "iteration") === "iteration");
}

function codecFigures(dir) {
  const runs = codecBench(dir, "^(Decode|Encode)/1(/|$)");
  const ms = (name) => {
    const run = runs.find((b) => b.name === name || b.name.startsWith(`${name}/`));
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[run.time_unit];
    return run.real_time * scale;
  };
  return { decode: ms("Decode/1"), encode: ms("Encode/1") };
}

async function main() {
  for (const [what, option, file] of [
    ["ac-host", "--ac-host", options.acHost],
    ["codec_bench", "--codec-bench", options.codecBench],
  ]) {
    if (!fs.existsSync(file)) {
      throw new Error(
        `${what} not found at ${file}: build it (cmake --build BUILD --target ${what}) or name it with ${option}`,
      );
    }
  }
  const requestText = execFileSync(options.acHost, ["encode", "--root", "browserMessage", "-"], {
    input: JSON.stringify(record),
    encoding: "utf8",
  }).trim();
  const dir = workdir();
  const loadAtStart = os.loadavg()[0];
  const rows = [];
  let codec;
  let sizes;
  let server;
  let validating;
  let validated;
  try {
    server = await startServer(options.acHost, { workdir: dir, maxSeconds: 600 });
    sizes = await frameSizes(server, requestText);
    const fromNode = await nodeFigures(server, requestText, sizes);
    rows.push(
      ["node", "echo", fromNode.echo],
      ["node", "start-up answer", fromNode.bridge],
      ["node", "round trip", fromNode.raw],
    );
    if (options.validate) {
      validating = await startServer(options.acHost, { workdir: dir, args: ["--validate"], maxSeconds: 600 });
      validated = await validateFigures(server, validating, requestText, dir);
      await validating.stop();
      validating = undefined;
      rows.push(["node", "round trip, beside", validated.plain], ["node", "validated", validated.validated]);
    }
    if (options.browser && fs.existsSync(CHROMIUM)) {
      const fromBrowser = await browserFigures(server, requestText, sizes);
      rows.push(
        ["chromium", "echo", fromBrowser.echo],
        ["chromium", "start-up answer", fromBrowser.bridge],
        ["chromium", "round trip", fromBrowser.raw],
        ["chromium", "round trip, kit", fromBrowser.kit],
        ["chromium", "echo beside kit", fromBrowser.kitEcho],
      );
    }
    codec = codecFigures(dir);
  } finally {
    await validating?.stop();
    await server?.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }

  console.log(
    `${options.count} sequential round trips after ${options.warmup} to warm up; frames: request ${sizes.request} ` +
      `bytes, answer ${sizes.answer}, echo ${sizes.echo}` +
      (rows.some(([client]) => client === "chromium")
        ? `; chromium: a sample is the mean of ${options.batch} trips`
        : "") +
      `; load average ${loadAtStart.toFixed(2)} at the start, ${os.loadavg()[0].toFixed(2)} at the end`,
  );
  console.log("client    figure               median ms   p99 ms");
  const medians = {};
  for (const [client, figure, samples] of rows) {
    medians[`${client} ${figure}`] = median(samples);
    console.log(
      `${client.padEnd(9)} ${figure.padEnd(20)} ${median(samples).toFixed(3).padStart(9)} ${percentile(samples, 99).toFixed(3).padStart(8)}`,
    );
  }
  console.log(`codec_bench Decode/1 ${codec.decode.toFixed(3)} ms, Encode/1 ${codec.encode.toFixed(3)} ms (same run)`);
  for (const client of ["node", "chromium"]) {
    const echo = medians[`${client} echo`];
    if (echo === undefined) continue;
    const budget = echo + CODEC_FACTOR * (codec.decode + codec.encode);
    const trip = medians[`${client} round trip`];
    console.log(
      `${client}: round trip median ${trip.toFixed(3)} ms against echo + ${CODEC_FACTOR} x codec = ${budget.toFixed(3)} ms: ` +
        `${trip <= budget ? "within" : "OVER"} (extra over echo ${(trip - echo).toFixed(3)} ms = ` +
        `${((trip - echo) / (codec.decode + codec.encode)).toFixed(2)} x codec)`,
    );
  }
  if (validated) {
    const added = median(validated.added);
    const { warm, cold } = validated.checkOverDecode;
    const figure = (ratio) => (ratio === undefined ? "not measured" : ratio.toFixed(2));
    console.log(
      `node: --validate adds ${added.toFixed(3)} ms to a round trip = ${(added / codec.decode).toFixed(2)} x Decode/1 ` +
        `(target at most 0.3): ${added <= 0.3 * codec.decode ? "within" : "OVER"}; ` +
        `${validated.blocks} blocks of ${VALIDATE_BLOCK} trips to each server in turn; ` +
        `codec_bench check over decode ${figure(warm)} warm, ${figure(cold)} after other work (same run); ` +
        `load average ${os.loadavg()[0].toFixed(2)}`,
    );
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
