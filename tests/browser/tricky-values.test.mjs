// The tricky values of tests/data/tricky-values.json through the plug-in, read in
// the browser: the page asks the reference host for notifications built around
// each case (host actions over the live bridge, and an ImportXMP of a sidecar that
// the reference dispatcher answers), and reads every notification with the kit's
// parser over the browser's own DOMParser. A property name arrives under its
// qualified name or is left out and named in errorInfo; a character XML 1.0 cannot
// carry arrives as U+FFFD in a text, and a packet holding one is left out with an
// ERROR answer that names the character and the file. Every notification arrives.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { EVENT_PREFIX } from "../../panel-kit/ac-panel.js";
import {
  FAILURE,
  G,
  PATH,
  characterCalls,
  lostCode,
  propertyNameCall,
  table,
} from "../../panel-kit/test/tricky-cases.js";
import { prerequisites, startServer, startBrowser, workdir, Session, step } from "./harness.mjs";

// A value travels to the host as JSON text: a case given as UTF-16 code units (an
// unpaired surrogate) cannot, and stays with the C++ tests.
const characters = table.characters.filter((c) => typeof c.text === "string");

const notify = ([operation, args]) => ({ host: { action: "notify", operation, arguments: args } });

// Each step is one frame of the page and what it should bring back: `exchange` in
// the page sends it, then a comment host action, and collects every event up to
// that action's `done`, so a step that brings nothing shows as an empty list.
const STEPS = [
  ...table.propertyNames.map((c, index) => ({ kind: "name", c, frame: notify(propertyNameCall(c, index)) })),
  ...characters.flatMap((c, index) => {
    const ids = (n) => ({ taskID: G(0x1000 + index), msgID: G(0x2000 + 8 * index + n) });
    const media = `clips/case-${index}.mxf`;
    const [closed, roughCut, changed, saved] = characterCalls(c, ids).map(notify);
    return [
      { kind: "closed", c, frame: closed },
      { kind: "rough cut failed", c, frame: roughCut },
      { kind: "media info", c, media: PATH, frame: changed },
      { kind: "media info", c, media: PATH, frame: saved },
      {
        kind: "action result",
        c,
        frame: notify([
          "NotifyReSyncAssetFinished",
          {
            ...ids(4),
            result: FAILURE,
            actionResults: [{ assetID: G(0x40), path: c.text, resultCode: FAILURE, errorMessage: c.text }],
          },
        ]),
      },
      { kind: "setup", c, frame: { host: { action: "write-file", path: media, text: "(media essence)" } } },
      {
        kind: "setup",
        c,
        frame: { host: { action: "write-file", path: media.replace(/\.mxf$/, ".xmp"), text: c.text } },
      },
      {
        kind: "sidecar",
        c,
        media,
        ids: ids(5),
        frame: {
          event: `${EVENT_PREFIX.request}ImportXMP`,
          payload:
            `<browserMessage><browserID ID="AssetPanel-1"/><taskID ID="${ids(5).taskID}"/>` +
            `<msgID ID="${ids(5).msgID}"/><fileList><filePath path="${media}"/></fileList></browserMessage>`,
        },
      },
    ];
  }),
];

const session = new Session();
let page;
let server;
let answers;

before(async () => {
  const { acHost, puppeteer } = await prerequisites();
  const dir = workdir();
  session.add(() => fs.rmSync(dir, { recursive: true, force: true }));
  server = await startServer(acHost, { workdir: dir });
  session.add(() => server.stop());
  const browser = await startBrowser(puppeteer);
  session.add(() => browser.stop());
  page = await browser.browser.newPage();
  await step("open the panel", 15000, () => page.goto(server.url, { waitUntil: "load" }));
  answers = await exchange(STEPS.map((s) => s.frame));
});

after(() => session.close());

// In the page: a WebSocket of its own (it takes over from the sample panel's), each
// frame followed by a comment, and every event read by the kit. For a notification
// that reads, the record and, for each custom metadata property element, its
// qualified name and namespace as the DOM gives them; otherwise the kit's error.
// The answers come back as JSON text so that both engines' protocols hand them
// over alike.
async function exchange(frames) {
  const text = await step("exchange every frame", 120000, () =>
    page.evaluate(
      async (url, frames) => {
        const kit = await import("/panel-kit/ac-panel.js");
        const socket = new WebSocket(url);
        const inbox = [];
        let wake = null;
        socket.onmessage = (message) => {
          inbox.push(JSON.parse(message.data));
          wake?.();
        };
        await new Promise((resolve, reject) => {
          socket.onopen = resolve;
          socket.onerror = () => reject(new Error("WebSocket did not open"));
        });
        const next = async () => {
          const deadline = Date.now() + 10000;
          while (!inbox.length && Date.now() < deadline) {
            await new Promise((resolve) => {
              wake = resolve;
              setTimeout(resolve, 100);
            });
          }
          if (!inbox.length) throw new Error("no answer within 10 s");
          return inbox.shift();
        };
        const read = ({ event, payload }) => {
          try {
            const record = kit.parseNotification(payload, { DOMParser, event });
            const document = new DOMParser().parseFromString(payload, "application/xml");
            const properties = [...document.getElementsByTagName("namespace")].flatMap((space) =>
              [...space.children].map((e) => ({
                nodeName: e.nodeName,
                namespaceURI: e.namespaceURI,
                localName: e.localName,
              })),
            );
            return { event, record, properties };
          } catch (error) {
            return { event, error: `${error.name}: ${error.message}`, payload };
          }
        };
        const answers = [];
        for (const [index, frame] of frames.entries()) {
          socket.send(JSON.stringify(frame));
          socket.send(JSON.stringify({ host: { action: "comment", text: `end of step ${index}` } }));
          const events = [];
          const others = [];
          for (let answer = await next(); !(answer.done?.action === "comment"); answer = await next()) {
            if (typeof answer.event === "string") events.push(read(answer));
            else if (!answer.done) others.push(answer);
          }
          answers.push({ events, others });
        }
        socket.close();
        return JSON.stringify(answers);
      },
      server.wsUrl,
      frames,
    ),
  );
  return JSON.parse(text);
}

// The one event a step brought, read.
function only(index, event) {
  const { events, others } = answers[index];
  assert.deepEqual(others, [], "no error or dropped event");
  assert.equal(events.length, 1, JSON.stringify(events));
  const [answer] = events;
  assert.equal(answer.event, `${EVENT_PREFIX.notification}${event}`);
  assert.equal(answer.error, undefined, `${answer.error}\n${answer.payload}`);
  return answer;
}

test("the table holds the names and characters the plug-in must carry or mark", () => {
  const names = table.propertyNames.map((c) => c.name);
  for (const name of ["dc:title", ":x", "a:b:c", "x:", "xmlns:foo", "p:x", "1x"]) assert.ok(names.includes(name), name);
  assert.ok(table.propertyNames.some((c) => c.name === "dc:title" && c.uri === "http://purl.org/dc/elements/1.1/"));
  assert.ok(characters.some((c) => c.text.includes("\u0001")));
  assert.ok(characters.some((c) => c.text.includes("\f") && !c.packet));
});

STEPS.forEach((s, index) => {
  const { c } = s;
  switch (s.kind) {
    case "name":
      test(`${c.label}: ${JSON.stringify(c.name)} ${c.carried ? "arrives under its name" : "is left out and named"}`, () => {
        const { record, properties } = only(index, "IngestItemsReady");
        const [space] = record.customMetadata.minimumMetadata.namespaces;
        assert.equal(space.uri, c.uri);
        assert.equal(space.prefix, c.prefix);
        assert.deepEqual(space.properties, c.carried ? { [c.name]: "value", kept: "other" } : { kept: "other" });
        assert.deepEqual(record.customMetadata.minimumMetadata.keywords, ["news"]);
        if (c.carried) {
          assert.equal(record.errorInfo, "");
          const element = properties.find((p) => p.nodeName === c.name);
          const colon = c.name.indexOf(":");
          assert.deepEqual(element, {
            nodeName: c.name,
            namespaceURI: colon < 0 ? null : c.uri,
            localName: c.name.slice(colon + 1),
          });
        } else {
          assert.ok(record.errorInfo.includes(`"${c.name}"`), record.errorInfo);
          assert.deepEqual(
            properties.map((p) => p.nodeName),
            ["kept"],
          );
        }
      });
      break;
    case "closed":
      test(`${c.label}: an error text reads ${JSON.stringify(c.reads)} (CloseAsset)`, () => {
        const { record } = only(index, "CloseAsset");
        assert.equal(record.errorInfo, c.reads);
        assert.equal(record.result, "ERROR");
      });
      break;
    case "rough cut failed":
      test(`${c.label}: an error text reads ${JSON.stringify(c.reads)} (CreateRoughCutStatus)`, () => {
        const { record } = only(index, "CreateRoughCutStatus");
        assert.equal(record.errorInfo, c.reads);
        assert.equal(record.result, "ERROR");
      });
      break;
    case "media info": {
      const event = s.frame.host.operation === "NotifyXMPChanged" ? "XMPChanged" : "SaveAsset";
      test(`${c.label}: a media info's texts read marked, its packet ${c.packet ? "arrives" : "is left out with ERROR"} (${event})`, () => {
        const { record } = only(index, event);
        const [info] = record.assetMediaInfoList;
        assert.equal(info.AliasName, c.reads);
        assert.equal(info.CustomMetadata, c.reads);
        assert.equal(info.FileContent, c.reads);
        if (c.packet) {
          assert.equal(info.XMPString, c.text);
          assert.equal(record.errorInfo, "");
        } else {
          assert.equal(info.XMPString, "");
          assert.equal(record.result, "ERROR");
          assert.ok(
            record.errorInfo.includes(lostCode(c)) && record.errorInfo.includes(`"${s.media}"`),
            record.errorInfo,
          );
        }
      });
      break;
    }
    case "action result":
      test(`${c.label}: an action result's error message and path read marked (ReSyncAssetStatus)`, () => {
        const { record } = only(index, "ReSyncAssetStatus");
        const [result] = record.actionResultList;
        assert.equal(result.errorMessage, c.reads);
        assert.equal(result.path, c.reads);
        assert.equal(record.result, "ERROR");
      });
      break;
    case "setup":
      test(`${c.label}: ${s.frame.host.path} written`, () => {
        assert.deepEqual(answers[index], { events: [], others: [] });
      });
      break;
    case "sidecar":
      test(`${c.label}: ImportXMP of a sidecar holding it is answered, ${c.packet ? "the packet exact" : "ERROR naming the character and the file"}`, () => {
        const { record } = only(index, "ImportXMPStatus");
        assert.equal(record.taskID, s.ids.taskID);
        assert.equal(record.msgID, s.ids.msgID);
        const [info] = record.assetMediaInfoList;
        assert.equal(info.MediaPath, s.media);
        if (c.packet) {
          assert.equal(info.XMPString, c.text);
          assert.equal(record.errorInfo, "");
          assert.notEqual(record.result, "ERROR");
        } else {
          assert.equal(info.XMPString, "");
          assert.equal(record.result, "ERROR");
          assert.equal(
            record.errorInfo,
            `XMP packet of "${s.media}" left out: it holds ${lostCode(c)}, which XML 1.0 cannot carry`,
          );
        }
      });
      break;
    default:
      throw new Error(`no check for ${s.kind}`);
  }
});
