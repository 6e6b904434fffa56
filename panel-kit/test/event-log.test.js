// The event log: hostile text stays text, the list keeps its newest entries, and
// it scrolls once a frame however many entries came in it.
import assert from "node:assert/strict";
import { test } from "node:test";

import { EVENT_LOG_LIMIT, EventLog } from "../event-log.js";

// Just enough of a document for the log: elements that hold children, text and
// data attributes, and a frame queue the test runs by hand. Setting markup is
// not offered, so a log that tried it would fail here.
function fakeList() {
  const frames = [];
  const document = {
    defaultView: { requestAnimationFrame: (callback) => frames.push(callback) },
    createElement(tag) {
      const element = {
        tag,
        children: [],
        dataset: {},
        className: "",
        textContent: "",
        ownerDocument: document,
        append(...nodes) {
          for (const node of nodes) {
            node.parent = element;
            element.children.push(node);
          }
        },
        remove() {
          element.parent.children.splice(element.parent.children.indexOf(element), 1);
        },
        replaceChildren() {
          element.children = [];
        },
        get childElementCount() {
          return element.children.length;
        },
        get firstElementChild() {
          return element.children[0];
        },
      };
      return element;
    },
  };
  const list = document.createElement("ol");
  list.scrollTop = 0;
  list.scrollHeight = 500;
  return { list, frames };
}

test("an entry holds its kind, event, mark and title; a detail is folded under its length, as text", () => {
  const { list } = fakeList();
  const log = new EventLog(list, { mark: (kind) => (kind === "in" ? "←" : "?"), attribute: "direction" });
  const markup = '<img src=x onerror="window.__hit=1">&amp;';
  const cases = [
    { args: ["in", "XMPChanged", markup], title: "← XMPChanged", event: "XMPChanged", detail: markup },
    { args: ["out", markup, "", "host"], title: `? ${markup}`, event: "host", detail: null },
  ];
  for (const { args, title, event, detail } of cases) {
    const entry = log.add(...args);
    assert.equal(list.children.at(-1), entry);
    assert.equal(entry.className, args[0]);
    assert.deepEqual(entry.dataset, { direction: args[0], event });
    assert.equal(entry.children[0].textContent, title);
    if (detail === null) {
      assert.equal(entry.children.length, 1, "no detail, no folded part");
    } else {
      const [label, text] = entry.children[1].children;
      assert.equal(entry.children[1].tag, "details");
      assert.equal(label.textContent, `${detail.length} characters`);
      assert.equal(text.tag, "pre");
      assert.equal(text.textContent, detail);
    }
  }
});

test("the log keeps only its newest entries, and the kind's attribute defaults to kind", () => {
  for (const [limit, added] of [
    [3, 2],
    [3, 3],
    [3, 10],
    [undefined, EVENT_LOG_LIMIT + 5],
  ]) {
    const { list } = fakeList();
    const log = new EventLog(list, limit === undefined ? undefined : { limit });
    for (let i = 0; i < added; ++i) log.add("note", `entry ${i}`);
    const kept = Math.min(added, limit ?? EVENT_LOG_LIMIT);
    assert.equal(list.childElementCount, kept, `limit ${limit}, ${added} added`);
    assert.equal(list.children[0].dataset.event, `entry ${added - kept}`);
    assert.equal(list.children.at(-1).dataset.kind, "note");
    assert.equal(list.children.at(-1).children[0].textContent, `• entry ${added - 1}`);
  }
});

test("a burst scrolls the list once, on the next frame; clear empties it", () => {
  const { list, frames } = fakeList();
  const log = new EventLog(list);
  for (let i = 0; i < 50; ++i) log.add("in", `entry ${i}`);
  assert.equal(frames.length, 1);
  assert.equal(list.scrollTop, 0, "nothing scrolls before the frame");
  frames.shift()();
  assert.equal(list.scrollTop, list.scrollHeight);
  log.add("in", "after the frame");
  assert.equal(frames.length, 1, "a new entry after the frame asks for a frame again");
  log.clear();
  assert.equal(list.childElementCount, 0);
});
