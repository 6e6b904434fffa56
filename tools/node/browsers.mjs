// Launches a headless browser of either engine through puppeteer-core: Debian's
// Chromium over its DevTools protocol, Debian's Firefox ESR over WebDriver BiDi.
// Each launch gets a fresh profile in a temporary folder and is kept off every
// network but the loopback; `stop()` closes it, kills what is left of its process
// group and removes the profile.
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { killGroup, step } from "./processes.mjs";

export const CHROMIUM = process.env.AC_CHROMIUM || "/usr/bin/chromium";
export const FIREFOX = process.env.AC_FIREFOX || "/usr/bin/firefox-esr";

// Names resolve to nothing but the loopback, and the browser's own background
// traffic is off.
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-gpu",
  "--disable-quic",
];

// Firefox has no resolver rule: every request that is not for the loopback goes to
// a proxy on a loopback port where nothing listens, so it fails at once; and the
// services that call home by themselves are off. puppeteer-core adds its own
// defaults for tests beneath these.
export function firefoxPreferences(closedPort) {
  const nowhere = `http://127.0.0.1:${closedPort}/`;
  return {
    "network.proxy.type": 1,
    "network.proxy.share_proxy_settings": true,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": closedPort,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": closedPort,
    "network.proxy.socks": "127.0.0.1",
    "network.proxy.socks_port": closedPort,
    "network.proxy.socks_remote_dns": true,
    // The loopback itself is reached directly (the default, said here because the
    // tests rely on it).
    "network.proxy.allow_hijacking_localhost": false,
    "network.trr.mode": 5,
    "network.dns.disablePrefetch": true,
    "network.prefetch-next": false,
    "network.predictor.enabled": false,
    "network.http.speculative-parallel-limit": 0,
    // Updates of the application, its add-ons and its system add-ons.
    "app.update.enabled": false,
    "app.update.auto": false,
    "app.update.service.enabled": false,
    "app.update.url": nowhere,
    "extensions.update.enabled": false,
    "extensions.systemAddon.update.enabled": false,
    "extensions.systemAddon.update.url": nowhere,
    "extensions.getAddons.cache.enabled": false,
    "browser.search.update": false,
    // Telemetry and studies.
    "toolkit.telemetry.enabled": false,
    "toolkit.telemetry.unified": false,
    "toolkit.telemetry.archive.enabled": false,
    "toolkit.telemetry.server": nowhere,
    "datareporting.policy.dataSubmissionEnabled": false,
    "datareporting.healthreport.uploadEnabled": false,
    "app.normandy.enabled": false,
    "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": false,
    "browser.ping-centre.telemetry": false,
    "browser.newtabpage.activity-stream.feeds.telemetry": false,
    "browser.newtabpage.activity-stream.telemetry": false,
    "browser.discovery.enabled": false,
    // Safe browsing: its lists would be fetched and every page checked against them.
    "browser.safebrowsing.malware.enabled": false,
    "browser.safebrowsing.phishing.enabled": false,
    "browser.safebrowsing.downloads.enabled": false,
    "browser.safebrowsing.downloads.remote.enabled": false,
    "browser.safebrowsing.blockedURIs.enabled": false,
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.google.updateURL": "",
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    // Captive-portal and connectivity probes.
    "network.captive-portal-service.enabled": false,
    "network.connectivity-service.enabled": false,
    // Remote settings and what is fed from them.
    "services.settings.server": nowhere,
    "security.remote_settings.crlite_filters.enabled": false,
    "security.remote_settings.intermediates.enabled": false,
    "browser.region.update.enabled": false,
    "browser.region.network.url": "",
    "messaging-system.rsexperimentloader.enabled": false,
    "browser.topsites.contile.enabled": false,
    "security.OCSP.enabled": 0,
  };
}

/** The engines this module launches, by the name a command line gives. */
export const ENGINES = {
  chromium: {
    title: "Chromium",
    executable: CHROMIUM,
    package: "chromium",
    options: async () => ({ browser: "chrome", executablePath: CHROMIUM, args: CHROMIUM_ARGS }),
  },
  firefox: {
    title: "Firefox ESR",
    executable: FIREFOX,
    package: "firefox-esr",
    options: async () => ({
      browser: "firefox",
      executablePath: FIREFOX,
      extraPrefsFirefox: firefoxPreferences(await closedLoopbackPort()),
    }),
  },
};

/** A loopback port that nothing listens on: bound by the system, then let go. */
export function closedLoopbackPort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** The engine's entry, or an error that names the engines there are. */
export function engine(name) {
  const entry = Object.hasOwn(ENGINES, name) ? ENGINES[name] : undefined;
  if (!entry) throw new Error(`no browser engine "${name}": choose one of ${Object.keys(ENGINES).join(", ")}`);
  return entry;
}

/** Why the engine cannot be launched here, or null when it can. */
export function missingBrowser(name) {
  const entry = engine(name);
  if (!fs.existsSync(entry.executable)) {
    return `no ${entry.title} at ${entry.executable}: run tools/setup-debian.sh (it installs Debian's ${entry.package})`;
  }
  return null;
}

/** puppeteer-core from the pinned development packages, with a clear word when it is missing. */
export async function loadPuppeteer() {
  try {
    return (await import("puppeteer-core")).default;
  } catch (error) {
    throw new Error(
      `puppeteer-core is not installed: run "npm ci --ignore-scripts" at the repository root (${error.message})`,
    );
  }
}

/** A headless browser of the named engine with a fresh profile in a temporary folder. */
export async function launchBrowser(puppeteer, name) {
  const entry = engine(name);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `ac-${name}-`));
  let browser;
  try {
    const options = await entry.options();
    browser = await step(`${entry.title} starts`, 60000, () =>
      puppeteer.launch({
        ...options,
        headless: true,
        userDataDir: profile,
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
    engine: name,
    title: entry.title,
    async stop() {
      await step(`${entry.title} closes`, 10000, () => browser.close()).catch(() => {});
      // Whatever close() left behind (renderers, content processes) is in the same group.
      killGroup(pid, "SIGKILL");
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
