// The panel checker (tools/check-panel.mjs) run as a person runs it, on small
// panels that each break one rule and must fail that check and only it, a minimal
// panel that passes, the sample panel at the highest strictness, and command lines
// it must refuse.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ENGINE, prerequisites, step } from "./harness.mjs";

const root = path.resolve(import.meta.dirname, "../..");
const checker = path.join(root, "tools/check-panel.mjs");

// The small panels, written for the run from one page: a minimal panel that starts,
// registers, listens and answers the exit, and variants that each break one rule.
// `exit` is the body of the panel's AppExit decision (none: it never answers),
// `each` the body of its handler of every notification (which has it as
// `notification`), `more` lines of its own,
// `registered` lines once it has registered. None names an icon: the browser asks the
// server for /favicon.ico, which must not show as a failed load.
const MINIMAL_EXIT = "return true;";
const PANELS = {
  minimal: { about: "Starts, registers, listens and lets the application exit.", exit: MINIMAL_EXIT },
  "silent-exit": { about: "Registers, but never answers AppExit.", exit: null },
  "foreign-image": {
    about: 'Shows a logo from another origin: <img src="http://images.example.invalid/logo.png" alt="logo">',
    exit: MINIMAL_EXIT,
  },
  "blocked-loop": {
    about: "Works for two seconds without a break before it answers AppExit.",
    exit: "for (const end = Date.now() + 2000; Date.now() < end;); return true;",
  },
  "slow-handler": {
    about: "Spends 10 ms on every notification.",
    exit: MINIMAL_EXIT,
    each: "for (const end = Date.now() + 10; Date.now() < end;);",
  },
  "throws-on-kind": {
    about: "Cannot take SaveAsset.",
    exit: MINIMAL_EXIT,
    more: "client.on('SaveAsset', () => { throw new Error('this panel saves nothing'); });",
  },
  "short-lists-only": {
    about: "Assumes that no list holds more than 100 entries.",
    exit: MINIMAL_EXIT,
    each:
      "const walk = (value) => { if (Array.isArray(value) && value.length > 100) " +
      "throw new Error(`a list of ${value.length} entries`); " +
      "if (value && typeof value === 'object') Object.values(value).forEach(walk); }; walk(notification);",
  },
  "exit-ignores-choice": {
    about: "Asks the person before the application exits, and lets it exit whatever they press.",
    more:
      "const dialog = document.createElement('dialog'); dialog.innerHTML = " +
      '\'<form method="dialog"><p>Exit?</p><button value="refuse">Stay</button><button value="allow">Exit</button></form>\'; ' +
      "document.body.append(dialog);",
    exit: "return new Promise((resolve) => { dialog.addEventListener('close', () => resolve(true), { once: true }); dialog.showModal(); });",
  },
  "invalid-request": {
    about: "Reports an event with an element the schema does not know.",
    exit: MINIMAL_EXIT,
    registered:
      "transport.send('com.norvik.browser.event.ReportEvent', " +
      "'<browserMessage><browserID ID=\"TestPanel-1\"/><colour>blue</colour></browserMessage>');",
  },
};

function writePanel(folder, { about, exit, each = "", more = "", registered = "" }) {
  fs.mkdirSync(folder);
  fs.writeFileSync(
    path.join(folder, "index.html"),
    `<!doctype html>
<meta charset="utf-8">
<title>Test panel</title>
<p>${about}</p>
<script type="module">
  import { PanelClient, connectWebSocket } from '/panel-kit/index.js';
  const transport = await connectWebSocket(new URL('/ws', location.href).href.replace(/^http/, 'ws'));
  const client = new PanelClient({ transport, browserID: 'TestPanel-1' });
  client.on('*', (notification) => { ${each} });
  ${more}
  ${exit === null ? "" : `client.onAppExit(() => { ${exit} });`}
  await client.start('com.example.testpanel');
  await client.register();
  ${registered}
</script>
`,
  );
}

const panels = fs.mkdtempSync(path.join(os.tmpdir(), "ac-panels-"));
after(() => fs.rmSync(panels, { recursive: true, force: true }));
for (const [name, panel] of Object.entries(PANELS)) writePanel(path.join(panels, name), panel);

// Runs the checker in its own process and stops it by its id if it overruns.
function runChecker(args, env = {}, ms = 120000) {
  return step(
    `check-panel ${args.join(" ")}`,
    ms,
    () =>
      new Promise((resolve, reject) => {
        const child = spawn(process.execPath, [checker, ...args], {
          env: { ...process.env, ...env },
          stdio: ["ignore", "pipe", "pipe"],
        });
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (chunk) => (stdout += chunk));
        child.stderr.on("data", (chunk) => (stderr += chunk));
        const timer = setTimeout(() => child.kill("SIGKILL"), ms - 1000);
        child.once("error", reject);
        child.once("exit", (code) => {
          clearTimeout(timer);
          resolve({ code, stdout, stderr });
        });
      }),
  );
}

async function checkFixture(panel, strictness) {
  const { acHost } = await prerequisites();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "ac-check-"));
  try {
    const json = path.join(scratch, "run.json");
    const junit = path.join(scratch, "run.xml");
    const outcome = await runChecker(
      [panel, "--engine", ENGINE, "--strictness", String(strictness), "--json", json, "--junit", junit],
      { AC_HOST: acHost },
    );
    const run = fs.existsSync(json) ? JSON.parse(fs.readFileSync(json, "utf8")) : null;
    const junitText = fs.existsSync(junit) ? fs.readFileSync(junit, "utf8") : "";
    return { ...outcome, run, junitText };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

const FIXTURES = [
  // It neither reconnects nor says that it is disconnected, which is reported, not failed.
  { panel: "minimal", strictness: 5, fails: [], dropped: "the panel did not reconnect, and shows nothing of it" },
  { panel: "silent-exit", strictness: 2, fails: ["answers-exit"] },
  { panel: "foreign-image", strictness: 2, fails: ["loads-clean"] },
  { panel: "blocked-loop", strictness: 2, fails: ["answers-exit"] },
  { panel: "slow-handler", strictness: 5, fails: ["burst"] },
  { panel: "throws-on-kind", strictness: 3, fails: ["every-kind"] },
  { panel: "short-lists-only", strictness: 4, fails: ["hostile-values"] },
  { panel: "invalid-request", strictness: 1, fails: ["requests-validate"] },
  { panel: "exit-ignores-choice", strictness: 2, fails: ["answers-exit"] },
];

for (const { panel, strictness, fails, dropped } of FIXTURES) {
  test(`${panel}: ${fails.length ? `fails ${fails.join(", ")} and nothing else` : "passes"}`, async () => {
    const { code, stdout, stderr, run, junitText } = await checkFixture(path.join(panels, panel), strictness);
    assert.ok(run, `no JSON report; stderr: ${stderr}`);
    const failed = run.results.filter((result) => result.status === "fail").map((result) => result.id);
    assert.deepEqual(failed, fails, stdout);
    assert.equal(code, fails.length ? 1 : 0, stdout + stderr);
    assert.ok(run.results.length >= 3, stdout);
    // Every failure says why and what to do, in the text and in the JUnit report.
    for (const result of run.results.filter((r) => r.status === "fail")) {
      assert.ok(result.why && result.fix, JSON.stringify(result));
      assert.match(stdout, new RegExp(`FAIL ${result.title}`));
    }
    assert.equal((junitText.match(/<failure /g) ?? []).length, fails.length, junitText);
    if (dropped) assert.equal(run.results.find((result) => result.id === "bridge-dropped").saw, dropped);
  });
}

test("the sample panel passes at the highest strictness", async () => {
  const { code, stdout, stderr, run } = await checkFixture(path.join(root, "examples/panel"), 5);
  assert.equal(code, 0, stdout + stderr);
  // Its exit dialog is answered as a person would: stay, then exit.
  const exit = run.results.find((result) => result.id === "answers-exit");
  assert.match(
    exit.saw,
    /^vetoed in \d+ ms after "Stay" was pressed, allowed in \d+ ms after "Exit" was pressed$/,
    exit.saw,
  );
  // Its status line says so when the bridge is gone.
  const dropped = run.results.find((result) => result.id === "bridge-dropped");
  assert.match(
    dropped.saw,
    /^the panel did not reconnect, and shows that it is disconnected \("[^"]*disconnected/,
    dropped.saw,
  );
  assert.equal(dropped.fix, undefined);
  assert.deepEqual(
    run.results.map((result) => result.id),
    [
      "loads-clean",
      "starts-and-registers",
      "answers-exit",
      "every-kind",
      "hostile-values",
      "burst",
      "bridge-dropped",
      "requests-validate",
    ],
  );
});

test("bad usage and a missing browser exit 2 with a word on what is wrong", async () => {
  const { acHost } = await prerequisites();
  const minimal = path.join(panels, "minimal");
  const CASES = [
    [[], {}, /no panel folder/],
    [[minimal, "--strictness", "6"], {}, /--strictness 6/],
    [[minimal, "--strictness", "high"], {}, /--strictness high/],
    [[minimal, "--engine", "lynx"], {}, /--engine lynx: choose one of chromium, firefox/],
    [[minimal, "--json"], {}, /--json needs a value/],
    [[minimal, "--color"], {}, /unknown option --color/],
    [[minimal, minimal], {}, /one panel folder at a time/],
    [[path.join(panels, "no-such-panel")], {}, /has no index.html/],
    [[minimal, "--ac-host", path.join(panels, "no-such-host")], {}, /no ac-host at/],
    [
      [minimal, "--engine", "chromium"],
      { AC_CHROMIUM: path.join(panels, "no-such-browser") },
      /no Chromium at .*setup-debian/,
    ],
    [
      [minimal, "--engine", "firefox"],
      { AC_FIREFOX: path.join(panels, "no-such-browser") },
      /no Firefox ESR at .*setup-debian/,
    ],
  ];
  for (const [args, env, message] of CASES) {
    const { code, stderr } = await runChecker(args, { AC_HOST: acHost, ...env }, 20000);
    assert.equal(code, 2, `${args.join(" ")}: ${stderr}`);
    assert.match(stderr, message, args.join(" "));
  }
});
