// The host console: fires any notification at the panel by hand, plays the
// application's part, and shows every frame between the host and the panel.
// Everything shown comes from the wire and is hostile text: it goes into the page
// as textContent only, never as markup (the log, the kit's EventLog, does the same).
import { EventLog } from "/panel-kit/event-log.js";

const $ = (id) => document.getElementById(id);

let socket = null;
let catalogue = null;
const waiting = []; // resolvers of host actions, answered in the order sent

function say(text) {
  $("message").textContent = text;
}

function setStatus(state, text) {
  $("status").dataset.state = state;
  $("status").textContent = text;
  $("reconnect").hidden = state !== "closed";
}

function setPanel(page) {
  $("panel").dataset.state = page === null ? "none" : "shown";
  $("panel").textContent = page === null ? "no page connected" : `page ${page} connected`;
}

function newGuid() {
  return crypto.randomUUID().toUpperCase();
}

// ---- the log -----------------------------------------------------------------

const ARROWS = { "from-page": "←", "to-page": "→", console: "▷", note: "•" };
const events = new EventLog($("log"), { mark: (way) => ARROWS[way] ?? "•", attribute: "way" });

function log(way, title, detail = "", event = title) {
  events.add(way, title, detail, event);
}

function parsed(text) {
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

// A copy of a frame between the host and the panel, as the server saw it.
function logCopy(copy) {
  const frame = parsed(copy.frame);
  const cut = typeof copy.bytes === "number" ? ` (first ${copy.frame.length} characters of ${copy.bytes} bytes)` : "";
  if (typeof frame.event === "string") {
    const payload = typeof frame.payload === "string" ? frame.payload : "";
    log(copy.way, `${frame.event}${cut}`, payload || (cut ? copy.frame : ""), frame.event);
  } else {
    const key = Object.keys(frame)[0] ?? "frame";
    log(copy.way, `${key}${cut}`, copy.frame, key);
  }
}

// ---- the console's connection ------------------------------------------------

function onFrame(text) {
  const frame = parsed(text);
  if ("copy" in frame && frame.copy && typeof frame.copy.frame === "string") {
    logCopy(frame.copy);
  } else if ("skipped" in frame) {
    log("note", `${frame.skipped} frames not shown: the console fell behind`, "", "skipped");
  } else if ("page" in frame) {
    setPanel(typeof frame.page === "number" ? frame.page : null);
    log("note", typeof frame.page === "number" ? `page ${frame.page} connected` : "no page connected", "", "page");
  } else if ("done" in frame || "error" in frame) {
    const answer = waiting.shift();
    log(
      "console",
      "done" in frame ? `done ${frame.done?.action ?? ""}` : "error",
      text,
      "done" in frame ? "done" : "error",
    );
    answer?.(frame);
  } else if ("closing" in frame) {
    log("note", `closing: ${frame.closing}`, "", "closing");
  } else {
    log("note", "unexpected frame", text, "unexpected");
  }
}

function connect() {
  setStatus("connecting", "connecting…");
  const url = new URL("ws", location.href);
  url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
  const live = new WebSocket(url.href);
  socket = live;
  live.addEventListener("open", () => setStatus("open", "connected"));
  live.addEventListener("message", (message) => {
    if (typeof message.data === "string") onFrame(message.data);
  });
  live.addEventListener("close", (event) => {
    if (socket !== live) return;
    socket = null;
    for (const answer of waiting.splice(0)) answer({ error: "the console was disconnected" });
    setStatus("closed", `disconnected${event.reason ? `: ${event.reason}` : ""}`);
    setPanel(null);
  });
}

// Plays a host action; resolves with the host's answer ({done} or {error}).
function host(action) {
  if (!socket || socket.readyState !== WebSocket.OPEN) return Promise.reject(new Error("the console is not connected"));
  const text = JSON.stringify({ host: action });
  log("console", `host ${action.action}${action.operation ? ` ${action.operation}` : ""}`, text, "host");
  socket.send(text);
  return new Promise((resolve) => waiting.push(resolve));
}

// Runs a button's work and shows what went wrong instead of losing it.
function guarded(work) {
  return async () => {
    say("");
    try {
      const answer = await work();
      if (answer?.error) say(answer.error);
    } catch (error) {
      say(String(error.message || error));
    }
  };
}

// ---- the catalogue -------------------------------------------------------------

// Fresh IDs for the ones a notifier operation takes: a panel may match what it gets
// by them, so each send can carry its own.
function freshIds(operation) {
  const ids = {};
  for (const name of operation.arguments) {
    if (name === "taskID" || name === "msgID") ids[name] = newGuid();
    if (name === "taskIDs") ids[name] = [newGuid()];
  }
  return ids;
}

// What an operation's editor starts with: its typical arguments from the catalogue,
// ready to send or to edit, with fresh IDs.
function startingArguments(operation) {
  return { ...(operation.typicalArguments ?? {}), ...freshIds(operation) };
}

function element(tag, text, attributes = {}) {
  const node = document.createElement(tag);
  if (text) node.textContent = text;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

function operationEditor(operation) {
  const box = element("div", "", { class: "operation", "data-operation": operation.name });
  box.append(element("div", `${operation.name}(${operation.arguments.join(", ")})`));
  const area = element("textarea", "", {
    spellcheck: "false",
    "data-testid": "arguments",
    "aria-label": `arguments of ${operation.name}`,
  });
  area.value = JSON.stringify(startingArguments(operation), null, 2);
  area.rows = Math.min(16, area.value.split("\n").length);
  const send = element("button", `Send ${operation.name}`, { type: "button", "data-testid": "send" });
  const fresh = element("button", "New IDs", { type: "button", "data-testid": "fresh-ids" });
  send.addEventListener(
    "click",
    guarded(() => {
      let args;
      try {
        args = JSON.parse(area.value);
      } catch (error) {
        throw new Error(`the arguments of ${operation.name} are not JSON: ${error.message}`);
      }
      return host({ action: "notify", operation: operation.name, arguments: args });
    }),
  );
  fresh.addEventListener("click", () => {
    let args = {};
    try {
      args = JSON.parse(area.value);
    } catch {
      // replaced whole below
    }
    area.value = JSON.stringify({ ...args, ...freshIds(operation) }, null, 2);
  });
  box.append(area, send, fresh);
  return box;
}

function kindEntry(kind, operations) {
  const entry = element("details", "", { class: "kind", "data-kind": kind.name });
  entry.append(element("summary", kind.name));
  entry.append(element("div", kind.event, { class: "note" }));
  const sentBy = kind.sentBy.map((name) => operations.get(name)).filter(Boolean);
  if (sentBy.length === 0) {
    const answers = kind.answers.length ? kind.answers.join(", ") : "nothing";
    entry.append(
      element("p", `No notifier operation sends it: the plug-in sends it in answer to ${answers}.`, { class: "note" }),
    );
  }
  for (const operation of sentBy) entry.append(operationEditor(operation));
  const example = element("details");
  example.append(element("summary", "Example record: what the panel gets, in the JSON form"));
  const record = element("pre", JSON.stringify(kind.example, null, 2), { "data-testid": "example" });
  example.append(record);
  entry.append(example);
  return entry;
}

async function loadCatalogue() {
  const response = await fetch("describe.json");
  if (!response.ok) throw new Error(`the catalogue did not load: HTTP ${response.status}`);
  catalogue = await response.json();
  const operations = new Map(catalogue.operations.map((operation) => [operation.name, operation]));
  const kinds = $("kinds");
  kinds.replaceChildren(...catalogue.notifications.map((kind) => kindEntry(kind, operations)));
  kinds.dataset.count = String(catalogue.notifications.length);
}

function filterKinds() {
  const wanted = $("filter").value.trim().toLowerCase();
  for (const entry of $("kinds").children) {
    const names = [
      entry.dataset.kind,
      ...[...entry.querySelectorAll("[data-operation]")].map((box) => box.dataset.operation),
    ];
    entry.hidden = wanted !== "" && !names.some((name) => name.toLowerCase().includes(wanted));
  }
}

// ---- wiring ------------------------------------------------------------------

$("host-write-clip").addEventListener(
  "click",
  guarded(() => host({ action: "write-file", path: $("clip-path").value, text: "(media essence)" })),
);
$("host-exit").addEventListener(
  "click",
  guarded(() =>
    host({ action: "notify", operation: "NotifyAppExit", arguments: { taskID: newGuid(), msgID: newGuid() } }),
  ),
);
$("reconnect").addEventListener("click", connect);
$("clear-log").addEventListener("click", () => events.clear());
$("filter").addEventListener("input", filterKinds);

loadCatalogue().catch((error) => say(String(error.message || error)));
connect();
