// The client: speaks the protocol over any transport that can send an event and
// hand over the events it receives. One promise per request, settled by the
// notification that carries its msgID or by its timeout; the start-up and exit
// handshakes; subscriptions for the notifications no request waits for. Its state
// is its own (private fields); several clients may share a page.

import { AcPanelError } from "./errors.js";
import { parseInitInfo, parseNotification } from "./notifications.js";
import { EVENT_PREFIX, REQUESTS } from "./protocol.js";
import { buildRequest, guidOf, isPlainObject } from "./requests.js";

function randomGuid() {
  const bytes = new Uint8Array(16);
  if (globalThis.crypto?.getRandomValues) globalThis.crypto.getRandomValues(bytes);
  else for (let i = 0; i < 16; ++i) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0"))
    .join("")
    .toUpperCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function defaultReport(error) {
  if (typeof globalThis.reportError === "function") globalThis.reportError(error);
  else console.error(error);
}

function checkTimeout(timeoutMs) {
  if (typeof timeoutMs !== "number" || !(timeoutMs > 0)) {
    throw new AcPanelError("usage", "timeoutMs must be a number above 0 (Infinity waits for ever)");
  }
  return timeoutMs;
}

/**
 * Speaks the protocol over a transport: one promise per request, answered by
 * the notification that carries its msgID; the start-up and exit handshakes;
 * subscriptions for the notifications no request waits for.
 */
export class PanelClient {
  #transport;
  #timeoutMs;
  #parseOptions;
  #newGuid;
  #reportError;
  #pending;
  #pendingStarts;
  #handlers;
  #exitHandlerSet;
  #isClosed;
  #unsubscribe;

  /**
   * @param {{transport: {send(eventName: string, payload: string): void, onEvent(handler: (eventName: string, payload: string) => void): () => void},
   *   browserID?: string, timeoutMs?: number, DOMParser?: any, newGuid?: () => string, onError?: (error: unknown) => void}} options
   */
  constructor(options) {
    const {
      transport,
      browserID = "",
      timeoutMs = 10000,
      DOMParser,
      newGuid = randomGuid,
      onError = defaultReport,
    } = options ?? {};
    if (!transport || typeof transport.send !== "function" || typeof transport.onEvent !== "function") {
      throw new AcPanelError(
        "usage",
        "PanelClient needs a transport with send(eventName, payload) and onEvent(handler)",
      );
    }
    if (typeof browserID !== "string") throw new AcPanelError("usage", "browserID: expected a string");
    this.#transport = transport;
    this.browserID = browserID;
    this.#timeoutMs = checkTimeout(timeoutMs);
    this.#parseOptions = DOMParser ? { DOMParser } : {};
    this.#newGuid = newGuid;
    this.#reportError = onError;
    /** @type {Map<string, {resolve: Function, reject: Function, timer: any}>} */
    this.#pending = new Map();
    /** @type {{resolve: Function, reject: Function, timer: any}[]} */
    this.#pendingStarts = [];
    /** @type {Map<string, Set<Function>>} */
    this.#handlers = new Map();
    this.#exitHandlerSet = false;
    this.#isClosed = false;
    this.#unsubscribe = transport.onEvent((eventName, payload) => this.#receive(eventName, payload));
  }

  /** Whether close() was called. */
  get closed() {
    return this.#isClosed;
  }

  /**
   * The start-up handshake: sends requestInitInfo, resolves with the start-up
   * information.
   * @param {string} extensionID
   * @param {{timeoutMs?: number}} [options]
   */
  start(extensionID, options = {}) {
    return new Promise((resolve, reject) => {
      this.#checkOpen();
      const payload = buildRequest("requestInitInfo", { extensionID });
      const timeoutMs = checkTimeout(options.timeoutMs ?? this.#timeoutMs);
      const entry = { resolve, reject, timer: null };
      entry.timer = this.#timer(timeoutMs, () => {
        this.#pendingStarts.splice(this.#pendingStarts.indexOf(entry), 1);
        reject(new AcPanelError("timeout", `no start-up information within ${timeoutMs} ms`));
      });
      this.#pendingStarts.push(entry);
      try {
        this.#transport.send(EVENT_PREFIX.initInfo, payload);
      } catch (error) {
        this.#pendingStarts.splice(this.#pendingStarts.indexOf(entry), 1);
        clearTimeout(entry.timer);
        reject(
          new AcPanelError("transport", `could not send requestInitInfo: ${error?.message ?? error}`, { cause: error }),
        );
      }
    });
  }

  /**
   * Registers the panel's browser identity; resolves with RegisterBrowserStatus.
   * @param {{timeoutMs?: number}} [options]
   */
  register(options = {}) {
    if (this.browserID === "") {
      return Promise.reject(new AcPanelError("usage", "register() needs the browserID given to the PanelClient"));
    }
    return this.request("RegisterBrowser", {}, options);
  }

  /**
   * Sends a request and resolves with the notification that carries its msgID
   * (rejects with code "result" when its result is ERROR, "timeout" when none
   * comes in time). Requests nobody answers resolve at once with their ids.
   * @param {string} name
   * @param {object} [fields]
   * @param {{timeoutMs?: number}} [options]
   */
  request(name, fields = {}, options = {}) {
    if (name === "requestInitInfo") return this.start(fields?.extensionID ?? "", options);
    return new Promise((resolve, reject) => {
      const { payload, ids } = this.#prepare(name, fields);
      const timeoutMs = checkTimeout(options.timeoutMs ?? this.#timeoutMs);
      if (REQUESTS[name] === null) {
        this.#transmit(name, payload);
        resolve(ids);
        return;
      }
      if (ids.msgID === "") {
        throw new AcPanelError("usage", `${name}: the null GUID as msgID; no answer could be told apart`);
      }
      if (this.#pending.has(ids.msgID)) {
        throw new AcPanelError("usage", `a request with msgID ${ids.msgID} is already waiting`);
      }
      const entry = { resolve, reject, timer: null };
      entry.timer = this.#timer(timeoutMs, () => {
        this.#pending.delete(ids.msgID);
        reject(new AcPanelError("timeout", `${name}: no answer to msgID ${ids.msgID} within ${timeoutMs} ms`));
      });
      // Waiting before sending: a transport may hand over the answer at once.
      this.#pending.set(ids.msgID, entry);
      try {
        this.#transmit(name, payload);
      } catch (error) {
        this.#pending.delete(ids.msgID);
        clearTimeout(entry.timer);
        throw error;
      }
    });
  }

  /**
   * Sends a request without waiting for an answer.
   * @param {string} name
   * @param {object} [fields]
   * @returns {{taskID: string, msgID: string}}
   */
  send(name, fields = {}) {
    if (name === "requestInitInfo") {
      this.#checkOpen();
      this.#transmit(name, buildRequest(name, fields));
      return { taskID: "", msgID: "" };
    }
    const { payload, ids } = this.#prepare(name, fields);
    this.#transmit(name, payload);
    return ids;
  }

  /**
   * Calls handler with every notification of that short name ("*": of any name)
   * that no request waits for. Returns the unsubscribe function.
   * @param {string} name
   * @param {(notification: object) => void} handler
   * @returns {() => void}
   */
  on(name, handler) {
    if (typeof name !== "string" || typeof handler !== "function") {
      throw new AcPanelError("usage", 'on(name, handler): a short name (or "*") and a function');
    }
    if (!this.#handlers.has(name)) this.#handlers.set(name, new Set());
    const set = this.#handlers.get(name);
    const wrapped = (notification) => handler(notification);
    set.add(wrapped);
    return () => set.delete(wrapped);
  }

  /**
   * The exit handshake: decide(appExit) says whether the application may exit
   * (only true allows); the answer goes back as ExitApp with the AppExit's ids.
   * A decision that throws or rejects refuses the exit and is reported to onError.
   * @param {(notification: object) => boolean | Promise<boolean>} decide
   * @returns {() => void}
   */
  onAppExit(decide) {
    if (typeof decide !== "function") throw new AcPanelError("usage", "onAppExit(decide): decide must be a function");
    if (this.#exitHandlerSet) throw new AcPanelError("usage", "an exit handler is already set; unsubscribe it first");
    this.#exitHandlerSet = true;
    const unsubscribe = this.on("AppExit", (notification) => {
      Promise.resolve()
        .then(() => decide(notification))
        .then(
          (allow) => allow === true,
          (error) => {
            this.#reportError(error);
            return false;
          },
        )
        .then((allow) => {
          if (this.#isClosed) return;
          this.send("ExitApp", { taskID: notification.taskID, msgID: notification.msgID, allowExit: allow ? 1 : 0 });
        })
        .catch((error) => this.#reportError(error));
    });
    return () => {
      unsubscribe();
      this.#exitHandlerSet = false;
    };
  }

  /** Rejects every waiting request with code "closed" and leaves the transport. */
  close() {
    if (this.#isClosed) return;
    this.#isClosed = true;
    this.#unsubscribe?.();
    const closed = () => new AcPanelError("closed", "the panel client was closed");
    for (const entry of this.#pending.values()) {
      clearTimeout(entry.timer);
      entry.reject(closed());
    }
    this.#pending.clear();
    for (const entry of this.#pendingStarts.splice(0)) {
      clearTimeout(entry.timer);
      entry.reject(closed());
    }
    this.#handlers.clear();
  }

  #checkOpen() {
    if (this.#isClosed) throw new AcPanelError("closed", "the panel client was closed");
  }

  #prepare(name, fields) {
    this.#checkOpen();
    if (!Object.prototype.hasOwnProperty.call(REQUESTS, name)) {
      throw new AcPanelError("usage", `unknown request "${name}"`);
    }
    if (!isPlainObject(fields)) throw new AcPanelError("usage", `${name}: fields must be an object`);
    const filled = { ...fields };
    if (filled.browserID === undefined) filled.browserID = this.browserID;
    if (!filled.taskID) filled.taskID = this.#newGuid();
    if (!filled.msgID) filled.msgID = this.#newGuid();
    const payload = buildRequest(name, filled);
    return { payload, ids: { taskID: guidOf(filled.taskID, "taskID"), msgID: guidOf(filled.msgID, "msgID") } };
  }

  #transmit(name, payload) {
    const eventName = name === "requestInitInfo" ? EVENT_PREFIX.initInfo : EVENT_PREFIX.request + name;
    try {
      this.#transport.send(eventName, payload);
    } catch (error) {
      throw new AcPanelError("transport", `could not send ${name}: ${error?.message ?? error}`, { cause: error });
    }
  }

  #timer(timeoutMs, expire) {
    return Number.isFinite(timeoutMs) ? setTimeout(expire, timeoutMs) : null;
  }

  #receive(eventName, payload) {
    if (this.#isClosed) return;
    if (eventName === EVENT_PREFIX.initInfoStatus) {
      this.#receiveInitInfo(payload);
      return;
    }
    if (typeof eventName !== "string" || !eventName.startsWith(EVENT_PREFIX.notification)) return;
    const name = eventName.slice(EVENT_PREFIX.notification.length);
    let notification;
    try {
      notification = { eventName: name, ...parseNotification(payload, { ...this.#parseOptions, event: name }) };
    } catch (error) {
      if (error instanceof AcPanelError) error.message = `${name}: ${error.message}`;
      this.#reportError(error);
      return;
    }
    const entry = notification.msgID === "" ? undefined : this.#pending.get(notification.msgID);
    if (entry) {
      this.#pending.delete(notification.msgID);
      clearTimeout(entry.timer);
      if (notification.result === "ERROR") {
        const what = notification.errorInfo ? `: ${notification.errorInfo}` : "";
        entry.reject(new AcPanelError("result", `${name} reports ERROR${what}`, { notification }));
      } else {
        entry.resolve(notification);
      }
      return;
    }
    this.#dispatch(name, notification);
  }

  #receiveInitInfo(payload) {
    let info;
    try {
      info = parseInitInfo(payload, this.#parseOptions);
    } catch (error) {
      const entry = this.#pendingStarts.shift();
      if (entry) {
        clearTimeout(entry.timer);
        entry.reject(error);
      } else {
        this.#reportError(error);
      }
      return;
    }
    const entry = this.#pendingStarts.shift();
    if (entry) {
      clearTimeout(entry.timer);
      entry.resolve(info);
    } else {
      this.#dispatch("requestInitInfoStatus", { eventName: "requestInitInfoStatus", ...info });
    }
  }

  #dispatch(name, notification) {
    for (const key of [name, "*"]) {
      for (const handler of [...(this.#handlers.get(key) ?? [])]) {
        try {
          handler(notification);
        } catch (error) {
          this.#reportError(error);
        }
      }
    }
  }
}
