// Text as XML carries it: which characters it can carry, escaping for element
// text and attribute values, and the metadata texts' own level of escaping. Every
// value a request writes, and every piece of markup a notification's reader turns
// back into text, goes through here.

import { AcPanelError } from "./errors.js";

// Characters XML 1.0 can carry; a lone surrogate is not one of them.
const NOT_XML_CHAR = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u;
const NAME_START =
  "A-Z_a-z:\\u00C0-\\u00D6\\u00D8-\\u00F6\\u00F8-\\u02FF\\u0370-\\u037D\\u037F-\\u1FFF\\u200C-\\u200D" +
  "\\u2070-\\u218F\\u2C00-\\u2FEF\\u3001-\\uD7FF\\uF900-\\uFDCF\\uFDF0-\\uFFFD\\u{10000}-\\u{EFFFF}";
const XML_NAME = new RegExp(`^[${NAME_START}][${NAME_START}\\-.0-9\\u00B7\\u0300-\\u036F\\u203F-\\u2040]*$`, "u");

const TEXT_REFS = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\r": "&#xD;" };
const ATTRIBUTE_REFS = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "\t": "&#x9;",
  "\n": "&#xA;",
  "\r": "&#xD;",
};
const RESERVED_REFS = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };
const RESERVED_CHARS = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

/**
 * The first character of the text that XML cannot carry, as "U+XXXX", or null.
 * @param {string} text
 * @returns {string | null}
 */
export function uncarriable(text) {
  const bad = NOT_XML_CHAR.exec(text);
  return bad ? `U+${bad[0].codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}` : null;
}

/** Whether the text is an XML name (what an element can be called). */
export function isXmlName(text) {
  return XML_NAME.test(text);
}

/** The value, when XML can carry every character of it; a "usage" error naming `where` otherwise. */
export function checkChars(value, where) {
  const bad = uncarriable(value);
  if (bad) throw new AcPanelError("usage", `${where}: ${bad} cannot be carried by XML`);
  return value;
}

// Element text: "]]>" cannot form, and a CR is a reference so that the parser
// does not turn it into a line feed.
export function escapeText(value, where) {
  return escapeCarriedText(checkChars(value, where));
}

// Attribute values (double quotes): tab, line feed and CR as references, which
// the parser would otherwise turn into spaces.
export function escapeAttribute(value, where) {
  return escapeCarriedAttribute(checkChars(value, where));
}

// The same for text that came out of a parsed document, which holds only
// characters XML can carry.
export function escapeCarriedText(value) {
  return value.replace(/[&<>\r]/g, (c) => TEXT_REFS[c]);
}
export function escapeCarriedAttribute(value) {
  return value.replace(/[&<>"\t\n\r]/g, (c) => ATTRIBUTE_REFS[c]);
}

// The metadata texts' own level of escaping (the plug-in undoes exactly these five).
export function encodeReserved(value) {
  return value.replace(/[&<>"']/g, (c) => RESERVED_REFS[c]);
}
export function decodeReserved(value) {
  return value.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => RESERVED_CHARS[name]);
}
