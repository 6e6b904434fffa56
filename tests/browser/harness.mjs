// Starts `ac-host serve` and a headless Chromium for one test file, and stops both
// by their process ids (their whole process groups) whatever happened.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

export const CHROMIUM = process.env.AC_CHROMIUM || '/usr/bin/chromium';

// Keeps every byte on this machine: names resolve to nothing but the loopback, and
// the browser's own background traffic is off.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-gpu',
  '--disable-quic',
];

/** Rejects with a message naming the step when work takes longer than ms. */
export async function step(name, ms, work) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`step "${name}" took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([typeof work === 'function' ? work() : work, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/** What the tests need from outside the build, with a clear word when something is missing. */
export async function prerequisites() {
  const acHost = process.env.AC_HOST;
  if (!acHost) throw new Error('AC_HOST is not set: run these tests through ctest, or set it to the built ac-host');
  if (!fs.existsSync(acHost)) throw new Error(`AC_HOST names no file: ${acHost}`);
  if (!fs.existsSync(CHROMIUM)) {
    throw new Error(`no Chromium at ${CHROMIUM}: run tools/setup-debian.sh (it installs Debian's chromium)`);
  }
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (error) {
    throw new Error(`puppeteer-core is not installed: run "npm ci --ignore-scripts" at the repository root (${error.message})`);
  }
  return { acHost, puppeteer };
}

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false;
  }
}

function exited(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

/**
 * Starts `ac-host serve --port 0` in its own process group and reads the URL from the
 * first line it prints. `stop()` asks it to end (SIGTERM), then kills the group.
 */
export async function startServer(acHost, { workdir, args = [], maxSeconds = 120 } = {}) {
  const child = spawn(
    acHost,
    ['serve', '--port', '0', '--max-seconds', String(maxSeconds), '--workdir', workdir, ...args],
    { detached: true, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const output = { stdout: [], stderr: [] };
  createInterface({ input: child.stderr }).on('line', (line) => output.stderr.push(line));
  const lines = createInterface({ input: child.stdout });
  const server = {
    child,
    pid: child.pid,
    output,
    exit: new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal }))),
    async stop() {
      if (!(await exited(child, 0))) {
        killGroup(child.pid, 'SIGTERM');
        if (!(await exited(child, 10000))) killGroup(child.pid, 'SIGKILL');
      }
      return server.exit;
    },
  };
  try {
    server.url = await step('ac-host serve prints its URL', 15000, () => new Promise((resolve, reject) => {
      lines.on('line', (line) => {
        output.stdout.push(line);
        const found = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(line);
        if (found && !server.url) resolve(found[1]);
      });
      child.once('exit', (code) => reject(new Error(`ac-host serve ended (${code}) before printing its URL: ${output.stderr.join('\n')}`)));
      child.once('error', reject);
    }));
  } catch (error) {
    await server.stop();
    throw error;
  }
  server.wsUrl = server.url.replace(/^http:/, 'ws:') + 'ws';
  return server;
}

/** A headless Chromium with a fresh profile in a temporary folder. */
export async function startBrowser(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ac-chromium-'));
  let browser;
  try {
    browser = await step('Chromium starts', 30000, () =>
      puppeteer.launch({
        executablePath: CHROMIUM,
        headless: true,
        userDataDir: profile,
        args: CHROMIUM_ARGS,
        handleSIGINT: false,
        handleSIGTERM: false,
        handleSIGHUP: false,
        protocolTimeout: 20000,
      }),
    );
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const pid = browser.process().pid;
  return {
    browser,
    pid,
    async stop() {
      await step('Chromium closes', 10000, () => browser.close()).catch(() => {});
      // Whatever close() left behind (renderers, zygote) is in the same group.
      killGroup(pid, 'SIGKILL');
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** A fresh work directory for the server. */
export function workdir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'ac-serve-'));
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
