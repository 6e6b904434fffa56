// The kit's tables and declarations against the plug-in's one description of the
// protocol (`ac-host describe`): a name misspelt, missing or added on one side fails
// here, and the kit reads every notification's example record as the plug-in does.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { EVENT_PREFIX, NOTIFICATIONS, REQUESTS, parseNotification } from "../ac-panel.js";
import { FIELDS } from "../protocol.js";
import { DOMParser, describe, encode, repositoryRoot } from "./support.js";

const description = describe();
const declarations = readFileSync(join(repositoryRoot, "panel-kit", "ac-panel.d.ts"), "utf8");

test("REQUESTS: every request of the plug-in, in its order, with its usual answer", () => {
  assert.deepEqual(
    Object.entries(REQUESTS),
    description.requests.map((request) => [request.name, request.answer]),
  );
});

test("NOTIFICATIONS: every notification of the plug-in, in its order, with its form", () => {
  assert.deepEqual(
    Object.entries(NOTIFICATIONS),
    description.notifications.map((notification) => [notification.name, notification.form]),
  );
});

test("EVENT_PREFIX: the plug-in's prefixes and start-up events", () => {
  assert.deepEqual({ ...EVENT_PREFIX }, description.eventPrefixes);
  for (const request of description.requests.slice(1)) assert.equal(request.event, EVENT_PREFIX.request + request.name);
  for (const notification of description.notifications) {
    assert.equal(notification.event, EVENT_PREFIX.notification + notification.name);
  }
});

test("FIELDS: the keys a request may give are the fields of each record's JSON form", () => {
  for (const [record, fields] of Object.entries(FIELDS)) {
    assert.ok(description.records[record], `the plug-in describes ${record}`);
    assert.deepEqual(
      fields,
      description.records[record].map((field) => field.json),
      record,
    );
  }
});

// The string literals of a union type of the declarations.
function union(name) {
  const match = declarations.match(new RegExp(`export type ${name} =([^;]*);`));
  assert.ok(match, `ac-panel.d.ts declares ${name}`);
  return [...match[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]);
}

// The top-level members of an interface of the declarations.
function members(name) {
  const start = declarations.indexOf(`export interface ${name} {`);
  assert.ok(start >= 0, `ac-panel.d.ts declares ${name}`);
  const body = declarations.slice(start, declarations.indexOf("\n}\n", start));
  return [...body.matchAll(/^ {2}(\w+)\??:/gm)].map((m) => m[1]);
}

test("ac-panel.d.ts: the request and notification names", () => {
  assert.deepEqual(
    union("RequestName"),
    description.requests.map((r) => r.name),
  );
  assert.deepEqual(
    union("NotificationName"),
    description.notifications.map((n) => n.name),
  );
});

test("ac-panel.d.ts: the records' members are the fields of the JSON form", () => {
  const records = description.records;
  const jsonNames = (record) => records[record].map((field) => field.json);
  for (const record of [
    "ACMessage",
    "AssetMediaInfo",
    "AssetItem",
    "IngestItem",
    "ActionResult",
    "FileInfo",
    "NamespaceMetadata",
    "ThumbnailRequest",
    "EventInfo",
    "CustomMetadataInfo",
  ]) {
    assert.deepEqual(members(record), jsonNames(record), record);
  }
});

// The encoder writes the plain form; how the unescaped form is read is the
// notification tests' business.
test("the kit reads each notification's example, as the plug-in writes it, back to the same record", () => {
  for (const notification of description.notifications) {
    const xml = encode(notification.example);
    const read = { ...parseNotification(xml, { DOMParser, form: "plain" }), eventName: notification.name };
    assert.deepEqual(read, { ...notification.example, eventName: notification.name }, notification.name);
  }
});
