// What the browser tests share: `ac-host serve` and a headless browser for one test
// file, both stopped by their process ids (their whole process groups) whatever
// happened. AC_BROWSER_ENGINE names the engine (chromium, the default, or firefox);
// ctest runs every file once in each.
import fs from "node:fs";
import { ENGINES, CHROMIUM, launchBrowser, loadPuppeteer, missingBrowser } from "../../tools/node/browsers.mjs";
import { startServer, workdir } from "../../tools/node/ac-serve.mjs";
import { step } from "../../tools/node/processes.mjs";

export { CHROMIUM, startServer, step, workdir };

/** The engine of this run. */
export const ENGINE = process.env.AC_BROWSER_ENGINE || "chromium";

/** What the tests need from outside the build, with a clear word when something is missing. */
export async function prerequisites() {
  const acHost = process.env.AC_HOST;
  if (!acHost) throw new Error("AC_HOST is not set: run these tests through ctest, or set it to the built ac-host");
  if (!fs.existsSync(acHost)) throw new Error(`AC_HOST names no file: ${acHost}`);
  if (!Object.hasOwn(ENGINES, ENGINE)) {
    throw new Error(`AC_BROWSER_ENGINE is "${ENGINE}": choose one of ${Object.keys(ENGINES).join(", ")}`);
  }
  const missing = missingBrowser(ENGINE);
  if (missing) throw new Error(missing);
  return { acHost, puppeteer: await loadPuppeteer() };
}

/** A headless browser of this run's engine (or the one named) with a fresh profile. */
export function startBrowser(puppeteer, engine = ENGINE) {
  return launchBrowser(puppeteer, engine);
}

/** Everything a test file starts, stopped in reverse order at the end. */
export class Session {
  #stops = [];
  add(stop) {
    this.#stops.push(stop);
  }
  async close() {
    for (const stop of this.#stops.reverse()) {
      try {
        await stop();
      } catch (error) {
        console.error(`cleanup: ${error.message}`);
      }
    }
    this.#stops = [];
  }
}

/** Waits for the page condition, with the step's name in the failure. */
export function waitFor(page, name, fn, arg, ms = 10000) {
  return step(name, ms, () => page.waitForFunction(fn, { timeout: ms + 1000, polling: 50 }, arg));
}
