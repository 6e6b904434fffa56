// The sample asset panel: a page that talks to the plug-in through the panel kit.
// Copy it as a starting point; everything here is plain DOM code.
import {
  PanelClient,
  AcPanelError,
  EVENT_PREFIX,
  MEDIA_TYPE,
  RESULT_CODE,
  TICKS_PER_SECOND,
} from "/panel-kit/ac-panel.js";
import { connectWebSocket } from "/panel-kit/websocket-transport.js";
import { EventLog } from "/panel-kit/event-log.js";

const EXTENSION_ID = "com.example.assetpanel";
const BROWSER_ID = "SamplePanel-1";
const SAMPLE_XMP = '<x:xmpmeta xmlns:x="urn:example:xmp-meta/"/>';

const $ = (id) => document.getElementById(id);

let transport = null;
let client = null;
let current = null; // the clip shown in the editor
const clips = new Map(); // media path -> { mediaInfo, element }

// ---- the event log -------------------------------------------------------

function shortName(name) {
  for (const prefix of [EVENT_PREFIX.request, EVENT_PREFIX.notification]) {
    if (name.startsWith(prefix)) return name.slice(prefix.length);
  }
  return name.slice(name.lastIndexOf(".") + 1);
}

// The log shows payloads as text only, and keeps the newest entries in view.
const MARKS = { in: "←", out: "→" };
const events = new EventLog($("log"), { mark: (direction) => MARKS[direction] ?? "•", attribute: "direction" });

function log(direction, title, detail = "") {
  events.add(direction, title, detail);
}

// Every event in and out goes through here, so the log shows the wire exactly.
function logged(inner) {
  return {
    send(name, payload) {
      log("out", shortName(name), payload);
      inner.send(name, payload);
    },
    onEvent(handler) {
      return inner.onEvent((name, payload) => {
        log("in", shortName(name), payload);
        handler(name, payload);
      });
    },
  };
}

function say(text) {
  $("message").textContent = text;
}

function setStatus(state, text) {
  $("status").dataset.state = state;
  $("status").textContent = text;
  $("reconnect").hidden = state !== "closed";
}

// Runs a button's work, and shows what went wrong instead of losing it.
function guarded(label, work) {
  return async () => {
    say("");
    try {
      await work();
    } catch (error) {
      say(error instanceof AcPanelError ? `${error.code}: ${error.message}` : String(error.message || error));
      log("note", `failed: ${label}`, String(error.message || error));
    }
  };
}

function action(id, work) {
  $(id).addEventListener("click", guarded(id, work));
}

// Host actions are not part of the panel protocol: they ask the reference host to
// play the application's part (write a file, make the project notify, ...).
async function host(request) {
  if (!transport) throw new Error("not connected");
  log("out", `host ${request.action}`, JSON.stringify(request));
  const done = await transport.host(request);
  log("in", `done ${request.action}`, JSON.stringify(done));
  return done;
}

function newGuid() {
  return crypto.randomUUID().toUpperCase();
}

// ---- connection, start-up and registration ---------------------------------

async function connect() {
  setStatus("connecting", "connecting…");
  const url = new URL("/ws", location.href);
  url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
  const live = await connectWebSocket(url.href);
  transport = live;
  live.onDropped((name) => log("note", `dropped ${shortName(name)}`, "no listener for this event"));
  live.onError((text) => log("note", "error", text));
  live.onClose((reason) => {
    if (transport !== live) return;
    transport = null;
    client?.close();
    client = null;
    setStatus("closed", `disconnected${reason ? `: ${reason}` : ""}`);
  });

  client = new PanelClient({ transport: logged(live), browserID: BROWSER_ID });
  client.on("*", (notification) => unsolicited(notification));
  client.onAppExit(() => askToExit());

  const info = await client.start(EXTENSION_ID);
  $("init-info").textContent =
    `extension ${info.id}; preferences in ${info.preferencesDirectory}; application in ${info.applicationDirectory}`;
  const registered = await client.register();
  setStatus("ready", `registered as ${registered.browserID || BROWSER_ID} with host ${registered.host}`);
}

function unsolicited(notification) {
  // Reads that the host starts on its own report under the same names as the answers.
  if (notification.eventName === "ImportXMPStatus" || notification.eventName === "ReadXMPFromDiskStatus") {
    showClips(notification);
  }
}

// ---- the exit handshake ----------------------------------------------------

// The application waits for the answer, so nobody at the screen must not hold it
// up for ever: without a choice in time the panel keeps the application open.
const EXIT_DECISION_MS = 5000;

function askToExit() {
  const dialog = $("exit-dialog");
  return new Promise((resolve) => {
    const timer = setTimeout(() => dialog.close("timeout"), EXIT_DECISION_MS);
    dialog.addEventListener(
      "close",
      () => {
        clearTimeout(timer);
        const allow = dialog.returnValue === "allow";
        say(
          allow
            ? "You let the application exit."
            : dialog.returnValue === "timeout"
              ? "No answer in time: the application stays open."
              : "You kept the application open.",
        );
        resolve(allow);
      },
      { once: true },
    );
    dialog.returnValue = "";
    dialog.showModal();
  });
}

// ---- clips -----------------------------------------------------------------

function mediaInfoOf(clip) {
  const { AssetMediaInfoGUID, AssetMediaType, MediaPath, AliasName } = clip.mediaInfo;
  return { AssetMediaInfoGUID, AssetMediaType, MediaPath, AliasName };
}

function itemOf(clip) {
  const info = clip.mediaInfo;
  return {
    AssetGUID: info.AssetMediaInfoGUID,
    AssetMediaInfoGUID: info.AssetMediaInfoGUID,
    AssetMediaType: MEDIA_TYPE.masterClip,
    AssetName: info.AliasName,
    MediaPath: info.MediaPath,
    InPoint: 0,
    Duration: 10 * TICKS_PER_SECOND,
  };
}

function showClips(notification) {
  for (const info of notification.assetMediaInfoList || []) {
    let clip = clips.get(info.MediaPath);
    if (!clip) {
      clip = { element: clipElement(info.MediaPath) };
      clips.set(info.MediaPath, clip);
    }
    clip.mediaInfo = info;
    const hasXmp = notification.result === "OK";
    clip.element.dataset.result = notification.result;
    clip.element.querySelector(".state").textContent = hasXmp
      ? `XMP read (${notification.eventName})`
      : "no sidecar yet";
    if (current === clip) edit(clip);
  }
}

function clipElement(path) {
  const element = document.createElement("li");
  element.dataset.testid = "clip";
  element.dataset.path = path;
  element.innerHTML = `<label><input type="checkbox" data-testid="clip-tick"> <span class="path"></span></label>
    <span class="state" data-testid="clip-state"></span>
    <button type="button" data-testid="clip-edit">Edit XMP</button>
    <button type="button" data-testid="clip-read">Read from disk</button>
    <button type="button" data-testid="clip-open">Open</button>`;
  element.querySelector(".path").textContent = path;
  for (const [button, work] of [
    ["clip-edit", edit],
    ["clip-read", readFromDisk],
    ["clip-open", open],
  ]) {
    element.querySelector(`[data-testid=${button}]`).addEventListener(
      "click",
      guarded(`${button} ${path}`, () => work(clips.get(path))),
    );
  }
  $("clips").append(element);
  return element;
}

function edit(clip) {
  current = clip;
  $("editor-clip").textContent = clip.mediaInfo.MediaPath;
  $("xmp").value = clip.mediaInfo.XMPString || SAMPLE_XMP;
  for (const id of ["xmp", "write-xmp", "show-sidecar"]) $(id).disabled = false;
}

async function importXmp() {
  const path = $("clip-path").value;
  try {
    showClips(await client.request("ImportXMP", { fileList: [path] }));
  } catch (error) {
    // A clip without a sidecar is still a clip: list it, with no XMP yet.
    if (error.code !== "result") throw error;
    showClips(error.notification);
  }
}

async function readFromDisk(clip) {
  try {
    showClips(await client.request("ReadXMPFromDisk", { assetMediaInfoList: [mediaInfoOf(clip)] }));
  } catch (error) {
    if (error.code !== "result") throw error;
    showClips(error.notification);
  }
}

async function writeXmp() {
  const clip = current;
  const text = $("xmp").value;
  const answer = await client.request("WriteXMPToDisk", {
    assetMediaInfoList: [{ ...mediaInfoOf(clip), XMPString: text }],
  });
  clip.mediaInfo = { ...clip.mediaInfo, XMPString: text };
  clip.element.querySelector(".state").textContent = `XMP written (${answer.result})`;
  say(`XMP of ${clip.mediaInfo.MediaPath} written to its sidecar`);
}

async function showSidecar() {
  const path = current.mediaInfo.MediaPath.replace(/\.[^./]*$/, "") + ".xmp";
  const done = await host({ action: "read-file", path });
  $("sidecar").textContent = done.exists ? done.text : `${path} does not exist`;
}

async function open(clip) {
  const answer = await client.request("OpenAsset", {
    assetMediaInfoList: [mediaInfoOf(clip)],
    assetItemList: [itemOf(clip)],
  });
  const code = answer.actionResultList?.[0]?.resultCode ?? RESULT_CODE.OK;
  const word = Object.keys(RESULT_CODE).find((name) => RESULT_CODE[name] === code) ?? `code ${code}`;
  say(`opened ${clip.mediaInfo.MediaPath}: ${word}`);
}

// ---- rough cut -------------------------------------------------------------

async function createCut() {
  const answer = await client.request("CreateRoughCut", { filePath: $("cut-path").value, roughCutUseLocalFile: 1 });
  const info = answer.assetMediaInfoList?.[0];
  $("cut-status").textContent = `created ${info ? info.MediaPath : $("cut-path").value}`;
}

async function appendClips() {
  const ticked = [...clips.values()].filter((clip) => clip.element.querySelector("[data-testid=clip-tick]").checked);
  if (ticked.length === 0) throw new Error("tick the clips to append first");
  const answer = await client.request("AppendClips", {
    assetMediaInfoList: ticked.map(mediaInfoOf),
    assetItemList: ticked.map(itemOf),
  });
  const appended = (answer.actionResultList || []).map((entry) => entry.path).join(", ");
  $("cut-status").textContent = `appended ${appended} (${answer.result})`;
}

// ---- wiring ------------------------------------------------------------------

action("host-write-clip", () => host({ action: "write-file", path: $("clip-path").value, text: "(media essence)" }));
action("host-exit", () =>
  host({ action: "notify", operation: "NotifyAppExit", arguments: { taskID: newGuid(), msgID: newGuid() } }),
);
action("import", importXmp);
action("write-xmp", writeXmp);
action("show-sidecar", showSidecar);
action("create-cut", createCut);
action("append-clips", appendClips);
action("reconnect", start);

async function start() {
  try {
    await connect();
  } catch (error) {
    setStatus("closed", `could not start: ${error.message || error}`);
  }
}
start();
