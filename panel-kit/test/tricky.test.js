// The table of tricky values (tests/data/tricky-values.json) sent by the plug-in
// through the reference host and read by the kit with a parser that has
// namespaces: custom metadata property names, and characters XML 1.0 cannot carry.
// Every notification arrives; what could not be carried is marked.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { EVENT_PREFIX, parseNotification } from "../ac-panel.js";
import { DOMParser, play } from "./support.js";
import { G, PATH, characterCalls, lostCode, propertyNameCall, table } from "./tricky-cases.js";

function session(notifications) {
  return [
    { action: "setting", mediaCollection: false, browser: true },
    { action: "initialize" },
    ...notifications.map(([operation, args]) => ({ action: "notify", operation, arguments: args })),
  ];
}

function panelEntries(actions) {
  return play(actions).filter((entry) => entry.trace === "panel");
}

describe("custom metadata property names", () => {
  const cases = table.propertyNames;
  const trace = panelEntries(session(cases.map(propertyNameCall)));
  test("every notification was sent", () => assert.equal(trace.length, cases.length));
  cases.forEach((c, index) => {
    test(`${c.label}: ${JSON.stringify(c.name)} ${c.carried ? "arrives" : "is left out and named"}`, () => {
      const { event, payload } = trace[index];
      assert.equal(event, `${EVENT_PREFIX.notification}IngestItemsReady`);
      const parsed = parseNotification(payload, { DOMParser, event });
      const [space] = parsed.customMetadata.minimumMetadata.namespaces;
      assert.equal(space.uri, c.uri);
      assert.equal(space.prefix, c.prefix);
      assert.deepEqual(space.properties, c.carried ? { [c.name]: "value", kept: "other" } : { kept: "other" });
      assert.deepEqual(parsed.customMetadata.minimumMetadata.keywords, ["news"]);
      if (c.carried) {
        assert.equal(parsed.errorInfo, "");
      } else {
        assert.ok(parsed.errorInfo.includes(`"${c.name}"`), parsed.errorInfo);
      }
    });
  });
});

describe("characters XML 1.0 cannot carry", () => {
  // An unpaired surrogate cannot travel through the reference host's JSON: those
  // cases are the C++ tests' alone. The DOM package read here takes U+0085, U+2028
  // and U+2029 for line ends, as XML 1.1 does; a browser reads XML 1.0, which keeps
  // them, and the browser tests read those cases.
  const cases = table.characters.filter((c) => c.text !== undefined && !/[\u0085\u2028\u2029]/.test(c.text));
  const calls = cases.flatMap((c, index) =>
    characterCalls(c, (n) => ({ taskID: G(0x1000 + index), msgID: G(0x2000 + 4 * index + n) })),
  );
  const trace = panelEntries(session(calls));
  test("every notification was sent", () => assert.equal(trace.length, calls.length));
  cases.forEach((c, index) => {
    test(`${c.label}: texts read ${JSON.stringify(c.reads)}`, () => {
      const [closed, created] = trace
        .slice(4 * index, 4 * index + 2)
        .map(({ event, payload }) => parseNotification(payload, { DOMParser, event }));
      assert.equal(closed.errorInfo, c.reads);
      assert.equal(created.errorInfo, c.reads);
      assert.equal(closed.result, "ERROR");
    });
    test(`${c.label}: the packet ${c.packet ? "arrives" : "is left out, ERROR names it"} in both forms`, () => {
      for (const { event, payload } of trace.slice(4 * index + 2, 4 * index + 4)) {
        const parsed = parseNotification(payload, { DOMParser, event });
        const [info] = parsed.assetMediaInfoList;
        assert.equal(info.AliasName, c.reads, event);
        assert.equal(info.CustomMetadata, c.reads, event);
        assert.equal(info.FileContent, c.reads, event);
        if (c.packet) {
          assert.equal(info.XMPString, c.reads, event);
          assert.equal(parsed.errorInfo, "", event);
        } else {
          assert.equal(info.XMPString, "", event);
          assert.equal(parsed.result, "ERROR", event);
          assert.ok(parsed.errorInfo.includes(lostCode(c)) && parsed.errorInfo.includes(`"${PATH}"`), parsed.errorInfo);
        }
      }
    });
  });
});
