// One run of the panel checker: `ac-host serve` on the panel folder, a headless
// browser of the chosen engine with the page tap installed, the checks of the
// strictness in order, and every process stopped by its id at the end.
import fs from "node:fs";
import { describeHost, startServer, workdir } from "../node/ac-serve.mjs";
import { launchBrowser } from "../node/browsers.mjs";
import { step } from "../node/processes.mjs";
import { CHECKS, LIMITS } from "./checks.mjs";
import { installPageTap } from "./page-tap.js";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The live panel as the checks see it: its frames, its problems, and the host's part. */
export class PanelUnderCheck {
  #page;
  #frames = [];
  #problems = [];
  #requests = [];

  constructor(page, server, protocol) {
    this.#page = page;
    this.protocol = protocol;
    this.origin = new URL(server.url).origin;
    this.url = server.url;
    page.on("pageerror", (error) => this.#problems.push({ kind: "page error", text: error.message ?? String(error) }));
    page.on("error", (error) => this.#problems.push({ kind: "page crashed", text: error.message ?? String(error) }));
    page.on("console", (message) => {
      if (message.type() === "error") this.#problems.push({ kind: "console error", text: message.text() });
    });
    page.on("request", (request) => this.#requests.push(request.url()));
    // The console says only that a load failed; this names what.
    page.on("response", (response) => {
      if (response.status() >= 400)
        this.#problems.push({ kind: "failed load", text: `HTTP ${response.status()} for ${response.url()}` });
    });
  }

  async open() {
    await this.#page.evaluateOnNewDocument(installPageTap);
    this.navigatedAt = Date.now();
    await step("open the panel", 20000, () => this.#page.goto(this.url, { waitUntil: "load" }));
  }

  /** Gives the page a moment to finish what its load started. */
  async settle() {
    await sleep(1000);
    await this.pull();
  }

  /** A short pause for what a notification sets off in the page. */
  async settleBriefly() {
    await sleep(100);
    await this.pull();
  }

  /** Copies what the page tap gathered since the last call. */
  async pull() {
    const { frames, rejections } = await step("read the page tap", 10000, () =>
      this.#page.evaluate(() => {
        const tap = window.__acPanelCheck;
        return { frames: tap.frames.splice(0), rejections: tap.rejections.splice(0) };
      }),
    );
    for (const frame of frames) {
      let parsed = {};
      try {
        parsed = JSON.parse(frame.data);
      } catch {
        // kept as it came; a check that needs the event finds none
      }
      const event = typeof parsed.event === "string" ? parsed.event : "";
      // The bridge's word that a request left the schema: {error, event, line, column, schema}.
      const report =
        typeof parsed.error === "string" && event
          ? { line: parsed.line, column: parsed.column, schema: String(parsed.schema ?? parsed.error) }
          : null;
      this.#frames.push({ ...frame, event, payload: String(parsed.payload ?? ""), report });
    }
    for (const text of rejections) this.#problems.push({ kind: "unhandled rejection", text });
  }

  frames() {
    return this.#frames;
  }

  requests() {
    return this.#requests;
  }

  problemsSince(mark) {
    return this.#problems.slice(mark);
  }

  problemCount() {
    return this.#problems.length;
  }

  /** Requests to anything but the server; data: and blob: URLs never leave the browser. */
  foreignRequests() {
    return this.#requests.filter((url) => !/^(data|blob):/.test(url) && new URL(url).origin !== this.origin);
  }

  /** Polls until a frame matches or the wall-clock deadline passes; the frame or null. */
  async waitFrame(predicate, deadline) {
    return this.waitUntil(async () => {
      await this.pull();
      return this.#frames.find((frame, index) => predicate(frame, index)) ?? null;
    }, deadline);
  }

  async waitUntil(condition, deadline) {
    for (;;) {
      const found = await condition();
      if (found || Date.now() > deadline) return found || null;
      await sleep(50);
    }
  }

  /** Plays a host action over the panel's connection; the bridge's answer ({done} or {error}). */
  host(action) {
    return step(`host action ${action.action}`, 10000, () =>
      this.#page.evaluate((a) => window.__acPanelCheck.host(a), action),
    );
  }

  /**
   * Plays the host action `count` times without waiting between them; resolves with
   * how many the bridge refused, or null when the answers are not all in by `deadline`.
   */
  async burst(action, count, deadline) {
    await this.#page.evaluate((a, n) => window.__acPanelCheck.startBurst(a, n), action, count);
    return this.waitUntil(async () => {
      const refused = await step("read the burst", 10000, () =>
        this.#page.evaluate(() => window.__acPanelCheck.burstRefused),
      );
      return refused === null ? null : { refused };
    }, deadline);
  }

  /** The longest stall of the page's event loop in the current window, without starting a new one. */
  peekLag() {
    return step("the page answers", LIMITS.lagMs + 5000, () =>
      this.#page.evaluate(() => window.__acPanelCheck.lag.max),
    ).catch(() => null);
  }

  /** Presses a button of the dialog the panel shows, as a person would; its label, or null. */
  pressDialogButton(pattern) {
    return step("press a dialog button", 10000, () =>
      this.#page.evaluate((p) => window.__acPanelCheck.pressDialogButton(p), pattern),
    );
  }

  dropBridge() {
    return this.#page.evaluate(() => window.__acPanelCheck.drop());
  }

  socketCount() {
    return this.#page.evaluate(() => window.__acPanelCheck.sockets.length);
  }

  /** The text the page shows a person, line by line (hidden elements left out). */
  shownText() {
    return this.#page.evaluate(() => document.body?.innerText ?? "");
  }

  openSockets() {
    return this.#page.evaluate(
      () => window.__acPanelCheck.sockets.filter((s) => s.readyState === WebSocket.OPEN).length,
    );
  }

  /** The longest stall of the page's event loop since the last call; null when the page does not answer. */
  async lag() {
    try {
      return await step("the page answers", LIMITS.lagMs + 5000, () =>
        this.#page.evaluate(() => window.__acPanelCheck.takeLag()),
      );
    } catch {
      return null;
    }
  }
}

/** Runs one check with its time, adding the page's errors and event-loop stalls that came with it. */
async function runCheck(check, panel) {
  const started = Date.now();
  const mark = panel.problemCount();
  let result;
  try {
    result = await check.run(panel);
  } catch (error) {
    result = {
      status: "fail",
      did: check.title,
      saw: `the check could not finish: ${error.message}`,
      why: "the page stopped answering the checker",
      fix: "keep the page responsive: move long work off the event loop (split it, or use a worker)",
    };
  }
  await panel.pull().catch(() => {});
  const lag = await panel.lag();
  const lagMs = check.lagMs ?? LIMITS.lagMs;
  const problems = panel
    .problemsSince(mark)
    .filter((problem) => check.id !== "loads-clean" || problem.kind === "page crashed");
  if (result.status !== "fail" && (problems.length || lag === null || lag > lagMs)) {
    const stalled =
      lag === null
        ? "the page did not answer"
        : lag > lagMs
          ? `the page's event loop stalled ${Math.round(lag)} ms`
          : "";
    result = {
      ...result,
      status: "fail",
      saw: [result.saw, ...problems.map((problem) => `${problem.kind}: ${problem.text}`), stalled]
        .filter(Boolean)
        .join("; "),
      why: problems.length
        ? "the page reported errors during the check"
        : `the page was unresponsive for over ${lagMs} ms`,
      fix: problems.length
        ? "catch and report errors in the panel's handlers; an exception there loses what the host sent"
        : "move long work off the event loop (split it, or use a worker); the host keeps sending while the page is stuck",
    };
  }
  return { id: check.id, title: check.title, level: check.level, ...result, ms: Date.now() - started };
}

/**
 * Checks the panel in `panelDir`; resolves with the run (panel, engine, strictness, results).
 * Throws when the server or the browser cannot be started.
 */
export async function checkPanel({ panelDir, engine, strictness, acHost, puppeteer }) {
  const stops = [];
  const run = { panel: panelDir, engine, strictness, results: [] };
  try {
    // The notification kinds and notifier operations come from the protocol's one
    // description, never from a list of the checker's own.
    const protocol = describeHost(acHost);
    const dir = workdir();
    stops.push(() => fs.rmSync(dir, { recursive: true, force: true }));
    // --validate: every request the panel sends is checked against the schema of requests.
    const server = await startServer(acHost, {
      workdir: dir,
      args: ["--panel", panelDir, "--validate"],
      maxSeconds: 300,
    });
    stops.push(() => server.stop());
    const browser = await launchBrowser(puppeteer, engine);
    stops.push(() => browser.stop());
    const page = await browser.browser.newPage();
    const panel = new PanelUnderCheck(page, server, protocol);
    await panel.open();
    for (const check of CHECKS.filter((c) => c.level <= strictness)) {
      run.results.push(await runCheck(check, panel));
    }
  } finally {
    for (const stop of stops.reverse()) {
      try {
        await stop();
      } catch (error) {
        console.error(`check-panel: cleanup: ${error.message}`);
      }
    }
  }
  return run;
}
