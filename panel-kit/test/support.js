// What the panel kit's tests share: the DOM parser for Node, and the reference
// host (`ac-host`, named by the environment variable AC_HOST) that decodes,
// encodes and plays scenarios through the real plug-in.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const repositoryRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

let domModule;
try {
  domModule = await import("@xmldom/xmldom");
} catch (error) {
  throw new Error(
    "the panel kit's tests need the development packages: run `npm ci --ignore-scripts` at the repository root",
    { cause: error },
  );
}

// XML 1.0's line ends, which browsers read by: CR LF and CR become LF. The library's
// default is XML 1.1's, which also turns U+0085, U+2028 and U+2029 into LF and would
// change texts that a browser reads whole.
const xml10LineEnds = (input) => input.replace(/\r\n?/g, "\n");

/** The DOM parser for Node, reading XML 1.0 as a browser's does. */
export class DOMParser extends domModule.DOMParser {
  constructor(options = {}) {
    super({ normalizeLineEndings: xml10LineEnds, ...options });
  }
}

function acHost() {
  const path = process.env.AC_HOST;
  if (!path) {
    throw new Error(
      "AC_HOST is not set: point it at the built reference host, e.g. AC_HOST=build/release/tools/ac-host",
    );
  }
  return path;
}

function run(args, input) {
  const result = spawnSync(acHost(), args, { input, encoding: "utf8", timeout: 60000, maxBuffer: 64 * 1024 * 1024 });
  if (result.error) throw result.error;
  return result;
}

/** The plug-in's description of the protocol (`ac-host describe`). */
export function describe() {
  const result = run(["describe"]);
  if (result.status !== 0) throw new Error(`ac-host describe failed: ${result.stderr}`);
  return JSON.parse(result.stdout);
}

/** The record's JSON form that the plug-in's decoder reads from a document. */
export function decode(xml) {
  const result = run(["decode", "-"], xml);
  if (result.status !== 0) throw new Error(`ac-host decode refused the document: ${result.stderr}\n${xml}`);
  return JSON.parse(result.stdout);
}

/** The document the plug-in's encoder writes for a record (an object, or its JSON text). */
export function encode(record, root = "hostNotification") {
  const json = typeof record === "string" ? record : JSON.stringify(record);
  const result = run(["encode", "--root", root, "-"], json);
  if (result.status !== 0) throw new Error(`ac-host encode refused the record: ${result.stderr}`);
  return result.stdout.replace(/\n$/, "");
}

/** Plays scenario actions (objects) and returns the trace entries. */
export function play(actions) {
  const folder = mkdtempSync(join(tmpdir(), "panel-kit-"));
  try {
    const scenario = join(folder, "scenario.jsonl");
    writeFileSync(scenario, actions.map((action) => JSON.stringify(action)).join("\n") + "\n");
    const result = run(["run", "--seed", "7", "--workdir", join(folder), scenario]);
    if (result.status !== 0) throw new Error(`ac-host run failed: ${result.stderr}`);
    return result.stdout
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

let defaults;
/**
 * The record's defaults, as the plug-in's decoder gives them for an empty document: taken
 * from it rather than listed here, so that a field added to the record needs no line in
 * the kit's tests.
 */
export function emptyRecord() {
  defaults ??= decode("<browserMessage/>");
  return structuredClone(defaults);
}

export function mediaInfo(fields = {}) {
  return {
    AssetMediaInfoGUID: "",
    AssetMediaType: 0,
    MediaPath: "",
    AliasName: "",
    RateNtsc: "",
    RateTimeBase: "",
    CreateTime: "",
    LastModifyTime: "",
    CustomMetadata: "",
    FileContent: "",
    ForceLoadFromLocalDisk: -1,
    XMPString: "",
    NeedSavePreCheck: false,
    ...fields,
  };
}

/** A media info of type 1 that holds `value` in every text it has; `fields` adds to it or overrides. */
export function mediaInfoHolding(value, fields = {}) {
  return mediaInfo({
    AssetMediaType: 1,
    MediaPath: value,
    AliasName: value,
    XMPString: value,
    CustomMetadata: value,
    FileContent: value,
    RateTimeBase: value,
    RateNtsc: value,
    CreateTime: value,
    LastModifyTime: value,
    ...fields,
  });
}

export function assetItem(fields = {}) {
  return {
    AssetGUID: "",
    ParentGUID: "",
    AssetMediaInfoGUID: "",
    AssetClipItemGuid: "",
    AssetMarkerGuid: "",
    AssetMediaType: 0,
    AssetName: "",
    MediaPath: "",
    RelativePath: "",
    AssetMetadata: "",
    InPoint: null,
    Duration: null,
    SubAssetItemList: [],
    ...fields,
  };
}

export function actionResult(fields = {}) {
  return { assetID: "", path: "", resultCode: 0, errorMessage: "", createTime: "", lastModifyTime: "", ...fields };
}

/**
 * The tests' table of tricky values (tests/data/tricky-values.json): one table for the kit's tests, the
 * browser tests, the C++ tests and ac-host's hostile examples.
 */
export const trickyValues = JSON.parse(
  readFileSync(join(repositoryRoot, "tests", "data", "tricky-values.json"), "utf8"),
);

/**
 * Values that escaping must carry exactly, from the table: each character class that XML carries as it is
 * sent (markup characters, "]]>", quotes, line ends, tab, separators, controls XML allows, beyond the basic
 * plane, spaces at the ends), then the markup values.
 */
export const HOSTILE = [
  ...trickyValues.characters
    .filter((c) => c.packet === true && typeof c.text === "string" && c.text === c.reads)
    .map((c) => c.text),
  ...trickyValues.markup,
];
