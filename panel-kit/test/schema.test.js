// The requests the kit builds are valid documents of the wire format's schema
// (tools/validate-payloads.py, xmllint), hostile values included.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { EVENT_PREFIX, buildRequest } from "../ac-panel.js";
import { CASES, ids } from "./request-cases.js";
import { HOSTILE, assetItem, mediaInfoHolding, repositoryRoot } from "./support.js";

const validator = join(repositoryRoot, "tools", "validate-payloads.py");

function documents() {
  const built = [["requestInitInfo", buildRequest("requestInitInfo", { extensionID: "com.example.assetpanel" })]];
  for (const { name, fields } of CASES) built.push([name, buildRequest(name, { ...ids, ...fields })]);
  HOSTILE.forEach((value) => {
    built.push([
      "SelectAssets",
      buildRequest("SelectAssets", {
        ...ids,
        browserID: value,
        assetMediaInfoList: [mediaInfoHolding(value)],
        assetItemList: [
          assetItem({ AssetName: value, AssetMetadata: value, SubAssetItemList: [assetItem({ AssetName: value })] }),
        ],
        errorInfo: value,
        event: { eventType: value, eventString: value, showMessage: false },
      }),
    ]);
  });
  return built;
}

test(
  "the built requests validate against the schema",
  { skip: existsSync(validator) ? false : "tools/validate-payloads.py is not in this tree yet" },
  () => {
    const folder = mkdtempSync(join(tmpdir(), "panel-kit-requests-"));
    try {
      const built = documents();
      built.forEach(([name, xml], index) => {
        const event = name === "requestInitInfo" ? EVENT_PREFIX.initInfo : EVENT_PREFIX.request + name;
        writeFileSync(join(folder, `${String(index).padStart(3, "0")}--${event}.xml`), xml);
      });
      const result = spawnSync("python3", [validator, "--documents", folder], { encoding: "utf8", timeout: 300000 });
      assert.equal(result.status, 0, `${result.stdout}${result.stderr}`);
      assert.match(`${result.stdout}${result.stderr}`, new RegExp(`valid: ${built.length} documents`));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },
);
