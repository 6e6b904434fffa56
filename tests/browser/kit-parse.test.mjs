// The panel kit's reading of what the plug-in sends, in the browser's own XML
// parser: every notification of the reviewed traces, and notifications and the
// start-up document built by the plug-in around tricky values (each character class
// of tests/data/tricky-values.json that XML carries, markup, a packet of 100 KB with
// CR LF line ends and "]]>"). The cases and their expected records are the kit's
// Node tests' own (panel-kit/test/notification-cases.js).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { HOSTILE } from "../../panel-kit/test/support.js";
import {
  MARKUP,
  initInfoCases,
  parseCase,
  plainCases,
  traceCases,
  unescapedCases,
} from "../../panel-kit/test/notification-cases.js";
import { prerequisites, startServer, startBrowser, workdir, Session, step } from "./harness.mjs";

const session = new Session();
let page;

// A packet past 100 KB: CR LF line ends, "]]>" on every line, references and text
// beyond ASCII.
function bigPacket() {
  let packet = '<x:xmpmeta xmlns:x="urn:example:xmp-meta/">\r\n';
  for (let line = 0; packet.length < 100 * 1024; ++line) {
    packet += `  <rdf:li>take ${line} ]]> cut &amp; "keep" \u00e9\u{1F3AC}</rdf:li>\r\n`;
  }
  return `${packet}</x:xmpmeta>`;
}

// What XML 1.0 carries exactly; the rest of the table is what the plug-in must
// replace, which the kit's Node tests cover.
const VALUES = [...HOSTILE, bigPacket()];

const CASES = [...traceCases(), ...plainCases(VALUES), ...unescapedCases(VALUES, MARKUP), ...initInfoCases(VALUES)];

before(async () => {
  const { acHost, puppeteer } = await prerequisites();
  const dir = workdir();
  session.add(() => fs.rmSync(dir, { recursive: true, force: true }));
  const server = await startServer(acHost, { workdir: dir });
  session.add(() => server.stop());
  const browser = await startBrowser(puppeteer);
  session.add(() => browser.stop());
  page = await browser.browser.newPage();
  await step("open the panel", 15000, () => page.goto(server.url, { waitUntil: "load" }));
});

after(() => session.close());

// The case is read in the page by the same function the Node tests call, its source
// handed over as text; the result comes back as JSON text so that both engines'
// protocols hand it over alike.
async function readInPage(item) {
  return step(`read ${item.name}`, 20000, () =>
    page.evaluate(
      async (source, item) => {
        const read = (0, eval)(`(${source})`);
        const kit = await import("/panel-kit/ac-panel.js");
        try {
          return JSON.stringify({ value: read(kit, DOMParser, item) });
        } catch (error) {
          return JSON.stringify({ error: `${error.name}: ${error.message}` });
        }
      },
      parseCase.toString(),
      item,
    ),
  );
}

test("the cases hold the reviewed traces and every value", () => {
  assert.ok(CASES.filter((item) => item.name.includes(".jsonl: ")).length >= 9);
  assert.ok(VALUES.some((value) => value.length > 100 * 1024 && value.includes("\r\n") && value.includes("]]>")));
  assert.ok(VALUES.some((value) => value.includes("\u2028")));
});

for (const item of CASES) {
  test(item.name, async () => {
    const answer = JSON.parse(await readInPage(item));
    assert.equal(answer.error, undefined, answer.error);
    assert.deepEqual(answer.value, JSON.parse(JSON.stringify(item.expected)));
  });
}
