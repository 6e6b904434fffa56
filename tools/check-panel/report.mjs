// The checker's findings in the three forms it writes: lines for a person, JSON and
// JUnit XML for CI systems. One result per check:
//   { id, title, level, status: "pass" | "fail" | "info", did, saw, why?, fix?, ms }
// "info" reports what was seen without judging it.

/** Lines for the terminal, one block per check and a closing line. */
export function textReport(run) {
  const lines = [`check-panel: ${run.panel} in ${run.engine}, strictness ${run.strictness}`];
  for (const result of run.results) {
    lines.push(`${result.status.toUpperCase().padEnd(4)} ${result.title} (${result.ms} ms)`);
    lines.push(`     did: ${result.did}`);
    lines.push(`     saw: ${result.saw}`);
    if (result.why) lines.push(`     why: ${result.why}`);
    if (result.fix) lines.push(`     fix: ${result.fix}`);
  }
  const count = (status) => run.results.filter((result) => result.status === status).length;
  lines.push(`${count("pass")} passed, ${count("fail")} failed, ${count("info")} reported`);
  return `${lines.join("\n")}\n`;
}

/** The run as one JSON document. */
export function jsonReport(run) {
  return `${JSON.stringify(run, null, 2)}\n`;
}

const escapeXml = (text) =>
  String(text)
    // Characters XML 1.0 cannot carry, as U+FFFD: a report must always be readable.
    .replace(/[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu, "\uFFFD")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");

/** The run as a JUnit test suite: a failed check is a failure, a reported one passes with its output. */
export function junitReport(run) {
  const failures = run.results.filter((result) => result.status === "fail").length;
  const seconds = (ms) => (ms / 1000).toFixed(3);
  const total = run.results.reduce((sum, result) => sum + result.ms, 0);
  const out = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<testsuite name="${escapeXml(`check-panel ${run.engine}`)}" tests="${run.results.length}" failures="${failures}" ` +
      `errors="0" time="${seconds(total)}">`,
  ];
  for (const result of run.results) {
    out.push(
      `  <testcase classname="${escapeXml(`check-panel.${run.engine}`)}" name="${escapeXml(result.title)}" ` +
        `time="${seconds(result.ms)}">`,
    );
    if (result.status === "fail") {
      out.push(
        `    <failure message="${escapeXml(result.why ?? result.saw)}">${escapeXml(
          `did: ${result.did}\nsaw: ${result.saw}\nfix: ${result.fix ?? ""}`,
        )}</failure>`,
      );
    }
    out.push(`    <system-out>${escapeXml(`did: ${result.did}\nsaw: ${result.saw}`)}</system-out>`);
    out.push("  </testcase>");
  }
  out.push("</testsuite>", "");
  return out.join("\n");
}
