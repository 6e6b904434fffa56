// Starts `ac-host serve` for a test or a tool and stops it by its process id.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { exited, killGroup, step } from "./processes.mjs";

/**
 * Starts `ac-host serve --port 0` in its own process group and reads the URL from the
 * first line it prints. `stop()` asks it to end (SIGTERM), then kills the group.
 */
export async function startServer(acHost, { workdir, args = [], maxSeconds = 120 } = {}) {
  const child = spawn(
    acHost,
    ["serve", "--port", "0", "--max-seconds", String(maxSeconds), "--workdir", workdir, ...args],
    { detached: true, stdio: ["ignore", "pipe", "pipe"] },
  );
  const output = { stdout: [], stderr: [] };
  createInterface({ input: child.stderr }).on("line", (line) => output.stderr.push(line));
  const lines = createInterface({ input: child.stdout });
  const server = {
    child,
    pid: child.pid,
    output,
    exit: new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal }))),
    async stop() {
      if (!(await exited(child, 0))) {
        killGroup(child.pid, "SIGTERM");
        if (!(await exited(child, 10000))) killGroup(child.pid, "SIGKILL");
      }
      return server.exit;
    },
  };
  try {
    server.url = await step(
      "ac-host serve prints its URL",
      15000,
      () =>
        new Promise((resolve, reject) => {
          lines.on("line", (line) => {
            output.stdout.push(line);
            const found = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(line);
            if (found && !server.url) resolve(found[1]);
          });
          child.once("exit", (code) =>
            reject(new Error(`ac-host serve ended (${code}) before printing its URL: ${output.stderr.join("\n")}`)),
          );
          child.once("error", reject);
        }),
    );
  } catch (error) {
    await server.stop();
    throw error;
  }
  server.wsUrl = server.url.replace(/^http:/, "ws:") + "ws";
  return server;
}

/** A fresh work directory for the server. */
export function workdir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "ac-serve-"));
}

/**
 * The protocol's description that the host prints (`ac-host describe`), parsed. It
 * runs to megabytes (its hostile examples), far over Node's default output buffer.
 */
export function describeHost(acHost) {
  return JSON.parse(execFileSync(acHost, ["describe"], { encoding: "utf8", timeout: 60000, maxBuffer: 64 << 20 }));
}
