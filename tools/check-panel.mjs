#!/usr/bin/env node
// Checks an HTML panel against the live plug-in before a person loads it: serves the
// panel with `ac-host serve` on 127.0.0.1, opens it in headless Chromium or
// Firefox ESR and runs the checks of the chosen strictness (docs/check-panel.md).
//
//   node tools/check-panel.mjs PANEL_DIR [--engine chromium|firefox] [--strictness 1-5]
//                              [--json FILE] [--junit FILE] [--ac-host PATH]
//
// Exit status: 0 the panel passed, 1 a check failed, 2 bad usage or something the
// checker needs is missing (ac-host, the browser, puppeteer-core).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ENGINES, loadPuppeteer, missingBrowser } from "./node/browsers.mjs";
import { jsonReport, junitReport, textReport } from "./check-panel/report.mjs";
import { checkPanel } from "./check-panel/run.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const USAGE =
  "usage: node tools/check-panel.mjs PANEL_DIR [--engine chromium|firefox] [--strictness 1-5] " +
  "[--json FILE] [--junit FILE] [--ac-host PATH]";

class UsageError extends Error {}

export function parseArguments(args, env = process.env) {
  const options = {
    engine: "chromium",
    strictness: 5,
    acHost: env.AC_HOST || path.join(root, "build/release/tools/ac-host"),
  };
  const values = {
    "--engine": "engine",
    "--strictness": "strictness",
    "--json": "json",
    "--junit": "junit",
    "--ac-host": "acHost",
  };
  for (let i = 0; i < args.length; ++i) {
    const arg = args[i];
    if (arg === "--help" || arg === "-h") throw new UsageError(USAGE);
    if (Object.hasOwn(values, arg)) {
      if (i + 1 >= args.length) throw new UsageError(`${arg} needs a value\n${USAGE}`);
      options[values[arg]] = args[++i];
    } else if (arg.startsWith("-")) {
      throw new UsageError(`unknown option ${arg}\n${USAGE}`);
    } else if (options.panelDir === undefined) {
      options.panelDir = arg;
    } else {
      throw new UsageError(`one panel folder at a time (got ${options.panelDir} and ${arg})\n${USAGE}`);
    }
  }
  if (options.panelDir === undefined) throw new UsageError(`no panel folder\n${USAGE}`);
  if (!Object.hasOwn(ENGINES, options.engine)) {
    throw new UsageError(`--engine ${options.engine}: choose one of ${Object.keys(ENGINES).join(", ")}`);
  }
  const strictness = Number(options.strictness);
  if (!Number.isInteger(strictness) || strictness < 1 || strictness > 5) {
    throw new UsageError(`--strictness ${options.strictness}: a whole number from 1 to 5`);
  }
  options.strictness = strictness;
  options.panelDir = path.resolve(options.panelDir);
  if (!fs.existsSync(path.join(options.panelDir, "index.html"))) {
    throw new UsageError(`${options.panelDir} has no index.html: name the folder that holds the panel's page`);
  }
  if (!fs.existsSync(options.acHost)) {
    throw new UsageError(`no ac-host at ${options.acHost}: build it, or name it with --ac-host or AC_HOST`);
  }
  const missing = missingBrowser(options.engine);
  if (missing) throw new UsageError(missing);
  return options;
}

async function main() {
  let options;
  let puppeteer;
  try {
    options = parseArguments(process.argv.slice(2));
    puppeteer = await loadPuppeteer();
  } catch (error) {
    process.stderr.write(`check-panel: ${error.message}\n`);
    return 2;
  }
  let run;
  try {
    run = await checkPanel({ ...options, puppeteer });
  } catch (error) {
    process.stderr.write(`check-panel: could not run the checks: ${error.message}\n`);
    return 2;
  }
  process.stdout.write(textReport(run));
  if (options.json) fs.writeFileSync(options.json, jsonReport(run));
  if (options.junit) fs.writeFileSync(options.junit, junitReport(run));
  return run.results.some((result) => result.status === "fail") ? 1 : 0;
}

process.exitCode = await main();
