// What the panel checker puts into the page before the panel's own scripts run.
// It is handed to the browser as the source of one function and must use nothing
// from outside it.
//
// It wraps the page's WebSocket class so that every frame the panel sends or
// receives is kept with its time, lets the checker play host actions over the
// panel's own connection (the bridge serves one page at a time; a second connection
// would take the panel's place), keeps the answers to those actions and the bridge's
// schema reports on the panel's requests from the panel (the checker judges those
// in a check of their own), and measures how late the page's event loop runs a
// steady timer.

export function installPageTap() {
  const NativeWebSocket = window.WebSocket;
  const tap = {
    frames: [], // { direction: "in" | "out", socket (1 for the first), at, data }
    sockets: [],
    rejections: [],
    checkerWaiting: [],
    lag: { max: 0, since: performance.now() },
  };
  Object.defineProperty(window, "__acPanelCheck", { value: tap });

  class TappedWebSocket extends NativeWebSocket {
    constructor(...args) {
      super(...args);
      tap.sockets.push(this);
      const number = tap.sockets.length;
      // Host frames on this connection in the order they went out, "page" or
      // "checker"; the bridge answers them in that order.
      this.hostOwners = [];
      // Added before any listener of the panel's, so it can keep the answers to
      // the checker's own actions from the panel.
      this.addEventListener("message", (event) => {
        tap.frames.push({ direction: "in", socket: number, at: performance.now(), data: String(event.data) });
        let frame;
        try {
          frame = JSON.parse(event.data);
        } catch {
          return;
        }
        if (frame === null || typeof frame !== "object" || !("done" in frame || typeof frame.error === "string"))
          return;
        // A schema report (ac-host serve --validate) answers no host action.
        if (typeof frame.event === "string") {
          event.stopImmediatePropagation();
          return;
        }
        const owner = this.hostOwners.shift();
        if (owner !== "checker") return;
        event.stopImmediatePropagation();
        tap.checkerWaiting.shift()?.(frame);
      });
    }

    send(data) {
      tap.frames.push({
        direction: "out",
        socket: tap.sockets.indexOf(this) + 1,
        at: performance.now(),
        data: String(data),
      });
      try {
        if (typeof data === "string" && "host" in JSON.parse(data)) this.hostOwners.push("page");
      } catch {
        // Not JSON: the bridge answers it with an error that is the panel's.
      }
      return super.send(data);
    }
  }
  window.WebSocket = TappedWebSocket;

  /** Plays a host action over the panel's open connection; resolves with the bridge's answer. */
  tap.host = (action) => {
    const socket = tap.sockets.findLast((s) => s.readyState === NativeWebSocket.OPEN);
    if (!socket) return Promise.resolve({ error: "the panel has no open connection to the bridge" });
    return new Promise((resolve) => {
      tap.checkerWaiting.push(resolve);
      socket.hostOwners.push("checker");
      NativeWebSocket.prototype.send.call(socket, JSON.stringify({ host: action }));
    });
  };

  /**
   * Plays the host action `count` times without waiting between them. The checker
   * polls `burstRefused`, which is null until every answer is in, then the number
   * of actions the bridge refused.
   */
  tap.startBurst = (action, count) => {
    tap.burstRefused = null;
    Promise.all(Array.from({ length: count }, () => tap.host(action))).then((answers) => {
      tap.burstRefused = answers.filter((answer) => answer.error !== undefined).length;
    });
  };

  /**
   * Plays the person in front of a dialog that the panel shows: presses the first
   * button of an open dialog whose value or text matches `pattern` (a RegExp
   * source, case-insensitive). Returns what the button says, or null when no dialog
   * is open or none of its buttons matches.
   */
  tap.pressDialogButton = (pattern) => {
    const words = new RegExp(pattern, "i");
    const shown = (element) => element.getClientRects().length > 0;
    const dialogs = [...document.querySelectorAll('dialog[open], [role="dialog"], [role="alertdialog"]')].filter(shown);
    for (const dialog of dialogs) {
      const buttons = [...dialog.querySelectorAll('button, input[type="submit"], input[type="button"]')].filter(shown);
      const button = buttons.find((b) => words.test(`${b.value ?? ""} ${b.textContent ?? ""}`));
      if (button) {
        button.click();
        return (button.textContent || button.value).trim();
      }
    }
    return null;
  };

  /** Closes the panel's connections as a dropped bridge would. */
  tap.drop = () => {
    for (const socket of tap.sockets) socket.close(4000, "the checker dropped the bridge");
  };

  /** The largest delay of the steady timer since the last call, in ms; starts a new window. */
  tap.takeLag = () => {
    const { max } = tap.lag;
    tap.lag = { max: 0, since: performance.now() };
    return max;
  };

  window.addEventListener("unhandledrejection", (event) => {
    const reason = event.reason;
    tap.rejections.push(String(reason?.stack || reason?.message || reason));
  });

  const PERIOD = 20;
  let expected = performance.now() + PERIOD;
  setInterval(() => {
    const now = performance.now();
    tap.lag.max = Math.max(tap.lag.max, now - expected);
    expected = now + PERIOD;
  }, PERIOD);
}
