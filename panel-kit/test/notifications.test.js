// Notifications the plug-in sends, read by the kit: the reviewed traces, plain
// documents of the plug-in's encoder, unescaped ones dispatched by the plug-in,
// and documents that are not notifications at all.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import * as kit from "../ac-panel.js";
import { AcPanelError, NOTIFICATIONS, parseInitInfo, parseNotification } from "../ac-panel.js";
import { MARKUP, initInfoCases, parseCase, plainCases, traceCases, unescapedCases } from "./notification-cases.js";
import { DOMParser, HOSTILE, encode } from "./support.js";

function run(cases) {
  for (const item of cases) {
    test(item.name, () => assert.deepEqual(parseCase(kit, DOMParser, item), item.expected));
  }
}

describe("every notification of the reviewed traces", () => {
  const cases = traceCases();
  test("the traces hold notifications", () => assert.ok(cases.length >= 9));
  run(cases);
});

describe("plain notifications of the plug-in's encoder read back as the record", () => {
  run(plainCases(HOSTILE));
  test("tick times beyond 2^53 arrive as bigint", () => {
    // JSON text of its own: the number is beyond what a JavaScript number holds.
    const xml = encode('{"assetItemList":[{"InPoint":4611686018427387904,"Duration":7}]}');
    const [item] = parseNotification(xml, { DOMParser }).assetItemList;
    assert.equal(item.InPoint, 2n ** 62n);
    assert.equal(item.Duration, 7);
  });
});

describe("unescaped notifications dispatched by the plug-in read back whole", () => {
  const cases = unescapedCases(HOSTILE, MARKUP);
  run(cases);
  test("the notifications are unescaped ones", () => {
    assert.match(cases[0].payload, /<xmp><!\[CDATA\[/);
    assert.equal(NOTIFICATIONS.SaveAsset, "unescaped");
  });
});

describe("the start-up document carries its directories whole", () => run(initInfoCases(HOSTILE)));

describe("documents that are no notification are refused whole", () => {
  const valid = "<hostNotification><result>OK</result></hostNotification>";
  const MALFORMED = [
    ["not text", 42, /expected the payload text, got number/],
    ["empty text", "", /no root element|not well-formed/],
    ["plain text", "OK", /not well-formed|no root element/],
    ["a truncated document", valid.slice(0, -3), /not well-formed/],
    ["mismatched tags", "<hostNotification><result>OK</errorInfo></hostNotification>", /not well-formed/],
    ["two roots", `${valid}<hostNotification/>`, /not well-formed/],
    [
      "another root",
      "<browserMessage><result>OK</result></browserMessage>",
      /root element is "browserMessage", not "hostNotification"/,
    ],
    [
      "a document type declaration",
      `<!DOCTYPE hostNotification [<!ENTITY e "x">]>${valid}`,
      /document type declaration/,
    ],
    [
      "an unknown entity",
      "<hostNotification><result>&ok;</result></hostNotification>",
      /"&ok;", which is no reference/,
    ],
    [
      "a bare ampersand",
      "<hostNotification><result>a & b</result></hostNotification>",
      /"& ", which is no reference|"&", which is no reference/,
    ],
    [
      "a reference to U+0000",
      "<hostNotification><result>&#0;</result></hostNotification>",
      /"&#0;", which is no reference/,
    ],
    [
      "a reference beyond Unicode",
      "<hostNotification><result>&#x110000;</result></hostNotification>",
      /which is no reference/,
    ],
    [
      "a control character",
      "<hostNotification><result>\u0001</result></hostNotification>",
      /U\+0001, which XML cannot carry/,
    ],
    ["a lone surrogate", "<hostNotification><result>\uDC00</result></hostNotification>", /U\+DC00/],
    [
      "an undeclared prefix",
      "<hostNotification><fileContent><rc:cut/></fileContent></hostNotification>",
      /not well-formed/,
    ],
    [
      "a less-than sign in an attribute",
      '<hostNotification><filePath path="<"/></hostNotification>',
      /not well-formed/,
    ],
    ["an attribute value without quotes", "<hostNotification><filePath path=a/></hostNotification>", /not well-formed/],
    [
      "attributes without space between them",
      '<hostNotification><filePath path="a"ID="b"/></hostNotification>',
      /not well-formed/,
    ],
    ["a repeated attribute", '<hostNotification><filePath path="a" path="b"/></hostNotification>', /not well-formed/],
  ];
  for (const [what, xml, message] of MALFORMED) {
    test(what, () => {
      assert.throws(
        () => parseNotification(xml, { DOMParser }),
        (error) => {
          assert.ok(error instanceof AcPanelError, `${error}`);
          assert.equal(error.code, "malformed");
          assert.match(error.message, message);
          return true;
        },
      );
    });
  }
  const INIT_INFO = [
    [
      "without Id",
      '<hostNotification><preferences directory="p"/><application directory="a"/><java homePath=""/></hostNotification>',
      /no Id element/,
    ],
    [
      "without the java element's path",
      '<hostNotification><Id>x</Id><preferences directory="p"/><application directory="a"/><java/></hostNotification>',
      /no java with homePath/,
    ],
    [
      "not well-formed",
      '<hostNotification><Id>x</Id><preferences directory="p&q"/></hostNotification>',
      /which is no reference/,
    ],
  ];
  for (const [what, xml, message] of INIT_INFO) {
    test(`start-up information ${what}`, () => {
      assert.throws(
        () => parseInitInfo(xml, { DOMParser }),
        (error) => error instanceof AcPanelError && error.code === "malformed" && message.test(error.message),
      );
    });
  }
  test("a byte order mark before the document is no part of it", () => {
    assert.equal(parseNotification(`\uFEFF${valid}`, { DOMParser }).result, "OK");
  });
  test("no DOM parser at hand", () => {
    assert.throws(
      () => parseNotification(valid),
      (error) => error instanceof AcPanelError && error.code === "usage",
    );
  });
});
