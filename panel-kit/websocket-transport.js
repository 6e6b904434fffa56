// The panel kit's transport over the live bridge of `ac-host serve`: one JSON
// object per text frame, {"event", "payload"} both ways, plus the host actions
// ({"host"} answered by {"done"} or {"error"}) that drive the reference host.

import { AcPanelError } from "./ac-panel.js";

/** The bridge refuses frames above this size (UTF-8 bytes). */
export const MAX_FRAME_BYTES = 128 * 1024 * 1024;

const OPEN = 1;

function frameTooLarge(text) {
  // Each UTF-16 code unit takes at most 3 bytes: count exactly only near the limit.
  if (text.length * 3 <= MAX_FRAME_BYTES) return false;
  return new TextEncoder().encode(text).length > MAX_FRAME_BYTES;
}

function subscribe(set, handler, what) {
  if (typeof handler !== "function") throw new AcPanelError("usage", `${what}(handler): handler must be a function`);
  set.add(handler);
  return () => set.delete(handler);
}

function call(set, ...args) {
  for (const handler of [...set]) {
    try {
      handler(...args);
    } catch (error) {
      console.error(error);
    }
  }
}

/**
 * Connects to the live bridge and resolves, once the socket is open, with a
 * transport for PanelClient that also plays host actions.
 * @param {string} url the bridge's WebSocket address, e.g. "ws://127.0.0.1:PORT/ws"
 * @param {{WebSocket?: any}} [options] the WebSocket class (the page's by default)
 */
export function connectWebSocket(url, options = {}) {
  const WebSocketClass = options.WebSocket ?? globalThis.WebSocket;
  if (typeof WebSocketClass !== "function") {
    return Promise.reject(new AcPanelError("usage", "no WebSocket: run in a browser or pass options.WebSocket"));
  }
  return new Promise((resolve, reject) => {
    let socket;
    try {
      socket = new WebSocketClass(url);
    } catch (error) {
      reject(new AcPanelError("transport", `cannot connect to ${url}: ${error?.message ?? error}`, { cause: error }));
      return;
    }
    const eventHandlers = new Set();
    const droppedHandlers = new Set();
    const errorHandlers = new Set();
    const closeHandlers = new Set();
    /** @type {{resolve: Function, reject: Function}[]} */
    const pendingActions = [];
    let opened = false;
    let closed = false;
    let closingReason = "";

    const reportError = (text) => {
      if (errorHandlers.size > 0) call(errorHandlers, text);
      else console.error(`ac-host serve: ${text}`);
    };

    const receive = (data) => {
      if (typeof data !== "string") {
        reportError("a binary frame arrived; the bridge sends text frames only");
        return;
      }
      let frame;
      try {
        frame = JSON.parse(data);
      } catch {
        reportError(`a frame that is not JSON arrived: ${data.slice(0, 200)}`);
        return;
      }
      if (frame === null || typeof frame !== "object" || Array.isArray(frame)) {
        reportError(`a frame that is not a JSON object arrived: ${data.slice(0, 200)}`);
        return;
      }
      if (typeof frame.event === "string" && typeof frame.payload === "string") {
        call(eventHandlers, frame.event, frame.payload);
      } else if (typeof frame.dropped === "string") {
        call(droppedHandlers, frame.dropped);
      } else if ("done" in frame) {
        const action = pendingActions.shift();
        if (action) action.resolve(frame.done);
        else reportError(`a "done" frame arrived with no host action waiting: ${data.slice(0, 200)}`);
      } else if (typeof frame.error === "string" && typeof frame.event === "string") {
        // A request that left the schema (ac-host serve --validate): the bridge
        // played it all the same, so it is no answer to a host action.
        reportError(frame.error);
      } else if (typeof frame.error === "string") {
        // The bridge answers frames in order and this side sends only frames it
        // accepts, so an error while an action waits is that action's.
        const action = pendingActions.shift();
        if (action) action.reject(new AcPanelError("host", `the bridge refused the host action: ${frame.error}`));
        else reportError(frame.error);
      } else if (typeof frame.closing === "string") {
        closingReason = frame.closing;
      } else {
        reportError(`a frame of an unknown kind arrived: ${data.slice(0, 200)}`);
      }
    };

    const sendFrame = (frame) => {
      if (closed || socket.readyState !== OPEN)
        throw new AcPanelError("closed", "the connection to the bridge is closed");
      const text = JSON.stringify(frame);
      if (frameTooLarge(text)) {
        throw new AcPanelError("usage", `a frame of more than ${MAX_FRAME_BYTES} bytes; the bridge refuses it`);
      }
      socket.send(text);
    };

    const transport = {
      send(eventName, payload) {
        if (typeof eventName !== "string" || typeof payload !== "string") {
          throw new AcPanelError("usage", "send(eventName, payload): two strings");
        }
        sendFrame({ event: eventName, payload });
      },
      onEvent: (handler) => subscribe(eventHandlers, handler, "onEvent"),
      host(action) {
        return new Promise((resolveAction, rejectAction) => {
          if (action === null || typeof action !== "object" || Array.isArray(action)) {
            throw new AcPanelError("usage", "host(action): an action object of the scenario format");
          }
          // Waiting before sending: the answer may come back at once.
          const entry = { resolve: resolveAction, reject: rejectAction };
          pendingActions.push(entry);
          try {
            sendFrame({ host: action });
          } catch (error) {
            pendingActions.splice(pendingActions.indexOf(entry), 1);
            throw error;
          }
        });
      },
      onDropped: (handler) => subscribe(droppedHandlers, handler, "onDropped"),
      onError: (handler) => subscribe(errorHandlers, handler, "onError"),
      onClose: (handler) => subscribe(closeHandlers, handler, "onClose"),
      close() {
        if (!closed) socket.close();
      },
      get closed() {
        return closed;
      },
    };

    socket.addEventListener("open", () => {
      opened = true;
      resolve(transport);
    });
    socket.addEventListener("message", (event) => receive(event.data));
    socket.addEventListener("error", () => {
      if (!opened) reject(new AcPanelError("transport", `cannot connect to ${url}`));
    });
    socket.addEventListener("close", (event) => {
      closed = true;
      const reason = closingReason || event?.reason || `closed (code ${event?.code ?? "none"})`;
      if (!opened) {
        reject(new AcPanelError("closed", `the bridge closed the connection: ${reason}`));
        return;
      }
      for (const action of pendingActions.splice(0)) {
        action.reject(new AcPanelError("closed", `the connection closed before the host action was played: ${reason}`));
      }
      call(closeHandlers, reason);
    });
  });
}
