// The panel checker's checks, in the order they run. Each row names the lowest
// strictness that runs it and one function that does the work against a live
// panel (`PanelUnderCheck`, run.mjs) and returns what it saw:
//   { status: "pass" | "fail" | "info", did, saw, why?, fix? }
// Page errors, unhandled rejections and console errors that appear while a check
// runs fail that check (run.mjs adds them), so a panel that throws on one exchange
// fails the check of that exchange.
import { EVENT_PREFIX } from "../../panel-kit/ac-panel.js";

export const LIMITS = Object.freeze({
  startupMs: 10000, // from the page's load to RegisterBrowserStatus
  exitAnswerMs: 10000, // from AppExit to the panel's ExitApp
  reconnectMs: 5000, // a dropped bridge: how long the checker waits for a new connection
  lagMs: 500, // the longest the page's event loop may stall while a check runs
  burst: 1000, // notifications sent without waiting in the burst check
  burstMs: 60000, // for the host to send them all and the page to take them
  // The longest stall while the page takes the burst. Frames queue up in front of
  // the page's timers, so even a panel that does nothing with them stalls for a
  // while (about 0.6 s in Chromium on a small machine); a panel that spends a few
  // milliseconds on each notification stalls for seconds.
  burstLagMs: 3000,
});

const REQUEST = (name) => (name === "requestInitInfo" ? EVENT_PREFIX.initInfo : EVENT_PREFIX.request + name);
const ANSWER = (name) =>
  name === "requestInitInfoStatus" ? EVENT_PREFIX.initInfoStatus : EVENT_PREFIX.notification + name;

function guid() {
  return crypto.randomUUID().toUpperCase();
}

async function loadsClean(panel) {
  await panel.settle();
  const foreign = panel.foreignRequests();
  const problems = panel.problemsSince(0);
  const saw = [
    `${panel.requests().length} requests, all to ${panel.origin}`,
    ...problems.map((problem) => `${problem.kind}: ${problem.text}`),
    ...foreign.map((url) => `a request to another origin: ${url}`),
  ];
  if (foreign.length === 0 && problems.length === 0) {
    return { status: "pass", did: "opened the panel and waited for the page to settle", saw: saw[0] };
  }
  return {
    status: "fail",
    did: "opened the panel and waited for the page to settle",
    saw: saw.slice(1).join("; "),
    why: foreign.length
      ? "the panel loads from another origin, which the host does not serve"
      : "the page reported errors while it loaded",
    fix: [
      foreign.length &&
        "ship every file (images, fonts, scripts, styles) inside the panel folder and refer to it by a relative path",
      problems.length && "open the panel in a browser with its console open and mend what it reports",
    ]
      .filter(Boolean)
      .join("; "),
  };
}

async function startsAndRegisters(panel) {
  const did = `waited up to ${LIMITS.startupMs} ms from the page's load for requestInitInfo, RegisterBrowser and their answers`;
  const steps = [
    ["out", REQUEST("requestInitInfo")],
    ["in", ANSWER("requestInitInfoStatus")],
    ["out", REQUEST("RegisterBrowser")],
    ["in", ANSWER("RegisterBrowserStatus")],
  ];
  const seen = [];
  for (const [direction, event] of steps) {
    const frame = await panel.waitFrame(
      (f) => f.direction === direction && f.event === event,
      panel.navigatedAt + LIMITS.startupMs,
    );
    if (!frame) {
      return {
        status: "fail",
        did,
        saw: seen.length ? seen.join(", ") : "no start-up exchange at all",
        why: `no ${direction === "out" ? "request" : "answer"} ${event} in time`,
        fix:
          direction === "out"
            ? "send requestInitInfo as soon as the page loads, then RegisterBrowser (PanelClient.start and register)"
            : 'the host answers these at once: check that the request went out on the bridge (ws://HOST/ws) as a {"event","payload"} frame',
      };
    }
    // Frame times are the page's, from the start of its navigation.
    seen.push(
      `${direction === "out" ? "sent" : "got"} ${event.slice(event.lastIndexOf(".") + 1)} at ${Math.round(frame.at)} ms`,
    );
  }
  return { status: "pass", did, saw: seen.join(", ") };
}

// The person's two answers to a panel that asks: the words of the button that says
// so (its value or text), and the answer the panel must then give.
const EXIT_CHOICES = [
  { choice: "stay", words: "\\b(stay|refuse|cancel|keep|no|don.t)\\b", allow: false },
  { choice: "exit", words: "\\b(exit|allow|quit|leave|yes|ok)\\b", allow: true },
];

// AppExit twice. A panel that asks the person (an open dialog with buttons) is
// answered as a person would: first "stay", then "exit", and its ExitApp must say
// the same; a panel that decides by itself has its decisions reported.
async function answersExit(panel) {
  const did =
    `sent AppExit twice and waited up to ${LIMITS.exitAnswerMs} ms each for ExitApp with its taskID and msgID; ` +
    "where the panel asked in a dialog, pressed its button to stay the first time and to exit the second";
  const decisions = [];
  for (const { choice, words, allow: wanted } of EXIT_CHOICES) {
    const ids = { taskID: guid(), msgID: guid() };
    const done = await panel.host({ action: "notify", operation: "NotifyAppExit", arguments: ids });
    if (done.error)
      return {
        status: "fail",
        did,
        saw: `the host refused AppExit: ${done.error}`,
        why: "the panel lost its bridge",
        fix: "keep the connection open",
      };
    const deadline = Date.now() + LIMITS.exitAnswerMs;
    const isAnswer = (f) =>
      f.direction === "out" &&
      f.event === REQUEST("ExitApp") &&
      f.payload.includes(ids.taskID) &&
      f.payload.includes(ids.msgID);
    // The panel answers by itself, or shows a dialog whose button the checker presses.
    let pressed = null;
    let answer = await panel.waitUntil(async () => {
      await panel.pull();
      const found = panel.frames().find(isAnswer);
      if (found) return found;
      pressed = await panel.pressDialogButton(words);
      return pressed ? true : null;
    }, deadline);
    if (pressed) answer = await panel.waitFrame(isAnswer, deadline);
    if (!answer) {
      const other = panel.frames().some((f) => f.direction === "out" && f.event === REQUEST("ExitApp"));
      return {
        status: "fail",
        did,
        saw: `${decisions.length ? `${decisions.join(", ")}; then ` : ""}no ExitApp for the AppExit${pressed ? ` after "${pressed}" was pressed` : ""}`,
        why: other
          ? "an ExitApp went out without the AppExit's taskID and msgID"
          : "the panel does not answer AppExit; the application waits for it",
        fix: "answer every AppExit with ExitApp carrying its taskID and msgID (PanelClient.onAppExit), within a few seconds even when nobody decides",
      };
    }
    const asked = panel
      .frames()
      .find((f) => f.direction === "in" && f.event === ANSWER("AppExit") && f.payload.includes(ids.msgID));
    const allowed = /<allowExit>\s*true\s*<\/allowExit>/.test(answer.payload);
    const took = asked ? ` in ${Math.round(answer.at - asked.at)} ms` : "";
    decisions.push(
      `${allowed ? "allowed" : "vetoed"}${took}${pressed ? ` after "${pressed}" was pressed` : " by itself"}`,
    );
    if (pressed && allowed !== wanted) {
      return {
        status: "fail",
        did,
        saw: decisions.join(", "),
        why: `the person chose to ${choice} ("${pressed}"), and the panel ${allowed ? "let the application exit" : "kept it open"}`,
        fix: "answer AppExit with allowExit true only when the person chose to exit, false otherwise (return the choice from the PanelClient.onAppExit decision)",
      };
    }
  }
  return { status: "pass", did, saw: decisions.join(", ") };
}

// Words with which a page tells the person that its connection is gone.
const DISCONNECTED = /\b(disconnected|offline|not connected|connection (lost|closed|dropped))\b/i;

// The first line the page shows now, and did not before, that says it is disconnected.
function newlyShownDisconnect(before, now) {
  const old = new Set(before.split("\n").map((line) => line.trim()));
  const line = now
    .split("\n")
    .map((text) => text.trim())
    .find((text) => !old.has(text) && DISCONNECTED.test(text));
  return line && line.length > 100 ? `${line.slice(0, 100)}…` : line;
}

async function survivesDrop(panel) {
  const did =
    `closed the panel's bridge connection and waited ${LIMITS.reconnectMs} ms for a new one; ` +
    "without one, read whether the page shows that it is disconnected";
  const before = await panel.socketCount();
  const shownBefore = await panel.shownText();
  await panel.dropBridge();
  const reconnected = await panel.waitUntil(
    async () => (await panel.openSockets()) > 0 && (await panel.socketCount()) > before,
    Date.now() + LIMITS.reconnectMs,
  );
  if (reconnected) {
    const registered = await panel.waitFrame(
      (f) => f.direction === "out" && f.event === REQUEST("RegisterBrowser") && f.socket > before,
      Date.now() + LIMITS.startupMs,
    );
    return {
      status: "info",
      did,
      saw: `the panel reconnected${registered ? " and registered again" : ", but did not register again"}`,
    };
  }
  const shown = newlyShownDisconnect(shownBefore, await panel.shownText());
  if (shown) {
    return { status: "info", did, saw: `the panel did not reconnect, and shows that it is disconnected ("${shown}")` };
  }
  return {
    status: "info",
    did,
    saw: "the panel did not reconnect, and shows nothing of it",
    fix: "show the person that the panel is disconnected (and offer to reconnect), or reconnect by itself",
  };
}

// Has the host call every notifier operation of the protocol's description (`ac-host
// describe`) that sends to the panel, once each, with `argumentsOf(operation)` and
// fresh IDs, and reports the kinds that reached the page and the operations after
// which the page reported errors. NotifyAppExit has its own check: it asks the panel
// for an answer.
async function sendEveryKind(panel, argumentsOf, arrivalMs) {
  const operations = panel.protocol.operations.filter(
    (o) => o.panelEvents.length > 0 && !o.panelEvents.includes("AppExit"),
  );
  const reached = new Set();
  const silent = [];
  const troubled = [];
  let largest = 0;
  for (const operation of operations) {
    const ids = Object.fromEntries(
      ["taskID", "msgID"].filter((name) => operation.arguments.includes(name)).map((name) => [name, guid()]),
    );
    const events = new Set(operation.panelEvents.map(ANSWER));
    const mark = panel.problemCount();
    const before = panel.frames().length;
    const done = await panel.host({
      action: "notify",
      operation: operation.name,
      arguments: { ...argumentsOf(operation), ...ids },
    });
    const arrived = done.error
      ? null
      : await panel.waitFrame(
          (f, index) => index >= before && f.direction === "in" && events.has(f.event),
          Date.now() + arrivalMs,
        );
    if (arrived) reached.add(arrived.event.slice(EVENT_PREFIX.notification.length));
    else silent.push(`${operation.name}${done.error ? ` (${done.error})` : ""}`);
    largest = Math.max(largest, arrived?.payload.length ?? 0);
    // What the notification sets off in the page is given a moment before the next one.
    await panel.settleBriefly();
    const problems = panel.problemsSince(mark);
    if (problems.length)
      troubled.push(`${operation.name}: ${problems.map((problem) => `${problem.kind}: ${problem.text}`).join("; ")}`);
  }
  return { count: operations.length, reached, silent, troubled, largest };
}

// Every kind with the typical arguments of the description (`typicalArguments`), as a
// user's session would send them, besides fresh IDs.
async function takesEveryKind(panel) {
  const { count, reached, silent, troubled } = await sendEveryKind(panel, (o) => o.typicalArguments ?? {}, 2000);
  const did =
    `had the host call each of ${count} notifier operations that send to the panel, once, with typical values, and ` +
    "waited for the page to take what they sent";
  const saw = [
    `${reached.size} kinds reached the page (${[...reached].join(", ")})`,
    silent.length && `with typical values nothing went out for ${silent.join(", ")}`,
    ...troubled,
  ]
    .filter(Boolean)
    .join("; ");
  if (troubled.length === 0) return { status: "pass", did, saw };
  return {
    status: "fail",
    did,
    saw,
    why: "the page failed on a notification kind",
    fix: "handle every notification kind, or ignore the ones the panel does not use, without throwing (PanelClient.on)",
  };
}

// Every kind again with the description's hostile arguments (`hostileArguments`):
// every character class that XML carries and markup in every text, long lists and
// empty ones, large packets, prefixed property names. The page must take each
// without an error and still answer (run.mjs probes its event loop).
async function takesHostileValues(panel) {
  // Large payloads: more time to arrive than the typical ones get.
  const { count, reached, silent, troubled, largest } = await sendEveryKind(
    panel,
    (o) => o.hostileArguments ?? {},
    5000,
  );
  const did =
    `had the host call each of ${count} notifier operations that send to the panel, once, with the hostile ` +
    "arguments of ac-host describe (every character class and markup in every text, long and empty lists, " +
    "large packets, prefixed property names), and waited for the page to take what they sent";
  const saw = [
    `${reached.size} kinds reached the page, the largest payload ${Math.round(largest / 1024)} KiB of text`,
    silent.length && `nothing reached the page for ${silent.join(", ")}`,
    ...troubled,
  ]
    .filter(Boolean)
    .join("; ");
  if (troubled.length === 0 && silent.length === 0) return { status: "pass", did, saw };
  return {
    status: "fail",
    did,
    saw,
    why: troubled.length
      ? "the page failed on a hostile but legal value"
      : "a notification did not reach the page: the panel's connection dropped or stalled",
    fix:
      "read every value as data: put text into the page with textContent (never innerHTML), look properties up by their " +
      "whole name, prefix included, and render long lists without assuming a size (PanelClient.on)",
  };
}

// A notification the host sends on its own, which asks the panel for nothing back:
// the page must only take it.
const BURST_OPERATION = "NotifyIngestStarted";

async function survivesBurst(panel) {
  const did = `had the host send ${LIMITS.burst} notifications (${BURST_OPERATION}) at once and watched the page's event loop`;
  const before = panel.frames().filter((f) => f.direction === "in" && f.event).length;
  const started = Date.now();
  const answered = await panel.burst(
    { action: "notify", operation: BURST_OPERATION, arguments: { taskID: guid() } },
    LIMITS.burst,
    started + LIMITS.burstMs,
  );
  const refused = answered === null ? LIMITS.burst : answered.refused;
  const arrived = await panel.waitUntil(async () => {
    await panel.pull();
    const count = panel.frames().filter((f) => f.direction === "in" && f.event).length - before;
    return count >= LIMITS.burst ? count : 0;
  }, started + LIMITS.burstMs);
  const lag = await panel.peekLag();
  const saw =
    `${arrived || "not all"} notifications reached the page in ${Date.now() - started} ms; ` +
    `the longest stall of its event loop was ${lag === null ? "unknown (the page did not answer)" : `${Math.round(lag)} ms`}`;
  if (refused || !arrived) {
    return {
      status: "fail",
      did,
      saw: refused
        ? `${saw}; ${answered ? `the host refused ${refused}` : "the host had not answered them all in time"}`
        : saw,
      why: "the page lost its bridge or stopped reading during the burst",
      fix: "keep a notification handler short; the host does not wait for the page between notifications",
    };
  }
  // The stall itself is judged after the check, as for every check (run.mjs).
  return { status: "pass", did, saw };
}

// The bridge runs with --validate and reports each request that leaves the schema of
// requests just before it plays it; this reads those reports for the whole run.
async function requestsValidate(panel) {
  await panel.pull();
  const did =
    "served the panel with ac-host serve --validate, which checks every request the panel sends against " +
    "schema/browserMessage.xsd, and read what it reported over the whole run";
  const sent = panel.frames().filter((f) => f.direction === "out" && f.event);
  const kinds = new Set(sent.map((f) => f.event.slice(f.event.lastIndexOf(".") + 1)));
  const reports = new Map();
  for (const frame of panel.frames().filter((f) => f.report)) {
    const text = `${frame.event.slice(frame.event.lastIndexOf(".") + 1)} at line ${frame.report.line}, column ${frame.report.column}: ${frame.report.schema}`;
    reports.set(text, (reports.get(text) ?? 0) + 1);
  }
  const summary = `${sent.length} requests of ${kinds.size} kinds (${[...kinds].join(", ")})`;
  if (reports.size === 0) return { status: "pass", did, saw: `${summary}, every one valid` };
  return {
    status: "fail",
    did,
    saw: `${summary}; ${[...reports].map(([text, count]) => (count > 1 ? `${count} x ${text}` : text)).join("; ")}`,
    why: "the panel sent requests that the schema of requests refuses; the host reads them leniently, so they may work here and fail elsewhere",
    fix:
      "write each request as schema/browserMessage.xsd and docs/message-format.md describe it: known elements only, each once, " +
      "GUIDs, flags and words as the schema spells them (PanelClient.request builds them so)",
  };
}

/** The checks, each with the lowest strictness that runs it and, where it differs, its bound on stalls. */
export const CHECKS = [
  { id: "loads-clean", title: "loads with no error and nothing from another origin", level: 1, run: loadsClean },
  { id: "starts-and-registers", title: "start-up and RegisterBrowser in time", level: 1, run: startsAndRegisters },
  {
    id: "answers-exit",
    title: "AppExit answered with ExitApp in time, a veto and an allow",
    level: 2,
    run: answersExit,
  },
  { id: "every-kind", title: "every notification kind taken without an error", level: 3, run: takesEveryKind },
  {
    id: "hostile-values",
    title: "every notification kind taken with hostile values",
    level: 4,
    run: takesHostileValues,
  },
  {
    id: "burst",
    title: `a burst of ${LIMITS.burst} notifications`,
    level: 5,
    run: survivesBurst,
    lagMs: LIMITS.burstLagMs,
  },
  // Late: it leaves the panel without its first connection.
  { id: "bridge-dropped", title: "the bridge dropped and back", level: 4, run: survivesDrop },
  // Last: it judges every request of the run.
  { id: "requests-validate", title: "every request valid against the schema", level: 1, run: requestsValidate },
];
