// Time limits and process groups for the Node tools that start ac-host and
// browsers: every step has a limit, and whatever was started is stopped by its own
// process id, its whole group with it.

/** Rejects with a message naming the step when work takes longer than ms. */
export async function step(name, ms, work) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`step "${name}" took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([typeof work === "function" ? work() : work, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/** Sends signal to the process group that pid leads; false when there is none. */
export function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false;
  }
}

/** Resolves true once the child has exited, false when ms pass first. */
export function exited(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}
