// The declaration files: they hold together, and declare what the modules
// export, under the names the record's JSON form uses.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import * as kit from "../ac-panel.js";
import * as everything from "../index.js";
import * as bridge from "../websocket-transport.js";
import * as eventLog from "../event-log.js";
import { assetItem, emptyRecord, mediaInfo, repositoryRoot } from "./support.js";

const read = (name) => readFileSync(join(repositoryRoot, "panel-kit", name), "utf8");
const MODULES = [
  ["ac-panel.d.ts", kit],
  ["websocket-transport.d.ts", bridge],
  ["event-log.d.ts", eventLog],
];

// Brackets balance outside strings and comments, and every statement is one a
// declaration file may hold.
function checkStructure(name, text) {
  const stack = [];
  const pairs = { ")": "(", "]": "[", "}": "{" };
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === "/" && text[i + 1] === "/") i = text.indexOf("\n", i) < 0 ? text.length : text.indexOf("\n", i);
    else if (c === "/" && text[i + 1] === "*") i = text.indexOf("*/", i) + 1;
    else if (c === '"' || c === "'" || c === "`") {
      const close = text.indexOf(c, i + 1);
      assert.ok(close > i, `${name}: unclosed string at ${i}`);
      i = close;
    } else if ("([{".includes(c)) stack.push(c);
    else if (")]}".includes(c)) assert.equal(stack.pop(), pairs[c], `${name}: "${c}" at ${i} closes nothing open`);
  }
  assert.deepEqual(stack, [], `${name}: unclosed brackets`);
  const topLevel = text.replace(/\/\/.*$/gm, "").replace(/\/\*[\s\S]*?\*\//g, "");
  let depth = 0;
  let statement = "";
  for (const c of topLevel) {
    if (depth === 0 && statement.trim() === "" && /\s/.test(c)) continue;
    statement += c;
    if ("([{".includes(c)) ++depth;
    if (")]}".includes(c)) --depth;
    if (
      depth === 0 &&
      (c === ";" || (c === "}" && /^(export )?(declare )?(interface|class) /.test(statement.trim())))
    ) {
      assert.match(
        statement.trim(),
        /^(import type|export (declare |type |interface |\* from )|type |export \{)/,
        `${name}: "${statement.trim().slice(0, 60)}" is no declaration`,
      );
      statement = "";
    }
  }
  assert.equal(statement.trim(), "", `${name}: text after the last declaration`);
}

function declaredValues(text) {
  return new Set([...text.matchAll(/^export declare (?:const|function|class) ([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]));
}

function interfaceFields(text, name) {
  const body = new RegExp(`export interface ${name}(?: extends [^{]+)? \\{([\\s\\S]*?)\\n\\}`).exec(text)[1];
  return [...body.matchAll(/^  (\w+)\??:/gm)].map((m) => m[1]);
}

test("the declaration files hold together", () => {
  for (const name of ["ac-panel.d.ts", "websocket-transport.d.ts", "event-log.d.ts", "index.d.ts"])
    checkStructure(name, read(name));
});

test("every export is declared, and every declared value exported", () => {
  for (const [file, module] of MODULES) {
    assert.deepEqual([...declaredValues(read(file))].sort(), Object.keys(module).sort(), file);
  }
  assert.deepEqual(Object.keys(everything).sort(), [...Object.keys(kit), ...Object.keys(bridge)].sort());
  assert.match(
    read("index.d.ts"),
    /export \* from "\.\/ac-panel\.js";\s*export \* from "\.\/websocket-transport\.js";/,
  );
});

test("the client's methods are declared and exist", () => {
  const body = /export declare class PanelClient \{([\s\S]*?)\n\}/.exec(read("ac-panel.d.ts"))[1];
  const methods = [...body.matchAll(/^  (\w+)\(/gm)].map((m) => m[1]).filter((m) => m !== "constructor");
  assert.deepEqual(methods.sort(), ["close", "on", "onAppExit", "register", "request", "send", "start"]);
  for (const method of methods) assert.equal(typeof kit.PanelClient.prototype[method], "function", method);
});

test("the record's types use the names of its JSON form", () => {
  const text = read("ac-panel.d.ts");
  assert.deepEqual(interfaceFields(text, "ACMessage"), Object.keys(emptyRecord()));
  assert.deepEqual(interfaceFields(text, "AssetMediaInfo"), Object.keys(mediaInfo()));
  assert.deepEqual(interfaceFields(text, "AssetItem"), Object.keys(assetItem()));
  assert.deepEqual(interfaceFields(text, "ThumbnailRequest"), Object.keys(emptyRecord().thumbnailRequest));
  assert.deepEqual(interfaceFields(text, "EventInfo"), Object.keys(emptyRecord().event));
  for (const name of Object.keys(kit.REQUESTS)) assert.match(text, new RegExp(`"${name}"`), name);
  for (const name of Object.keys(kit.NOTIFICATIONS)) assert.match(text, new RegExp(`"${name}"`), name);
});
