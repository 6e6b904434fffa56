// A minimal WebSocket client for Node 20, which has none built in: enough to speak
// to `ac-host serve` from tests and benchmarks, and to send frames that a browser
// would never send (a length header far over the limit, for one).
import net from "node:net";
import crypto from "node:crypto";

export const OP_CONTINUATION = 0x0;
export const OP_TEXT = 0x1;
export const OP_BINARY = 0x2;
export const OP_CLOSE = 0x8;
export const OP_PING = 0x9;
export const OP_PONG = 0xa;

/** Builds one masked frame, as a client must send it. */
export function frame(opcode, payload, { fin = true, declaredLength, mask: givenMask } = {}) {
  const data = Buffer.isBuffer(payload) ? payload : Buffer.from(payload, "utf8");
  const length = declaredLength ?? data.length;
  let header;
  if (length < 126) {
    header = Buffer.alloc(2);
    header[1] = 0x80 | length;
  } else if (length < 0x10000) {
    header = Buffer.alloc(4);
    header[1] = 0x80 | 126;
    header.writeUInt16BE(length, 2);
  } else {
    header = Buffer.alloc(10);
    header[1] = 0x80 | 127;
    header.writeBigUInt64BE(BigInt(length), 2);
  }
  header[0] = (fin ? 0x80 : 0) | opcode;
  const mask = givenMask ?? crypto.randomBytes(4);
  const masked = Buffer.alloc(data.length);
  for (let i = 0; i < data.length; ++i) masked[i] = data[i] ^ mask[i & 3];
  return Buffer.concat([header, mask, masked]);
}

export class WsClient {
  #socket;
  #buffer = Buffer.alloc(0);
  #chunks = []; // received after #buffer, not yet joined to it
  #received = 0; // bytes in #buffer and #chunks
  #needed = 2; // bytes that #buffer must hold before the next frame can be read
  #fragments = [];
  #fragmentOpcode = 0;
  #messages = [];
  #waiters = [];
  #parse;
  closed = null; // { code, reason } once the server closed

  constructor(socket, { parse = true } = {}) {
    this.#socket = socket;
    this.#parse = parse;
    socket.on("data", (chunk) => this.#receive(chunk));
    socket.on("close", () => this.#finish(this.closed ?? { code: 1006, reason: "connection lost" }));
    socket.on("error", () => {});
  }

  /** Sends one text message. */
  send(text) {
    this.#socket.write(frame(OP_TEXT, text));
  }

  sendBinary(bytes) {
    this.#socket.write(frame(OP_BINARY, bytes));
  }

  /** Writes raw bytes to the socket, for frames that break the rules; resolves once they are handed on. */
  sendRaw(bytes) {
    return new Promise((resolve, reject) => this.#socket.write(bytes, (error) => (error ? reject(error) : resolve())));
  }

  sendJson(value) {
    this.send(JSON.stringify(value));
  }

  /**
   * The next text message, parsed as JSON (or its text, for a client opened with parse: false);
   * rejects after timeoutMs or when the connection ends.
   */
  next(timeoutMs = 5000) {
    if (this.#messages.length) return Promise.resolve(this.#messages.shift());
    if (this.closed) return Promise.reject(new Error(`connection closed (${this.closed.code} ${this.closed.reason})`));
    return new Promise((resolve, reject) => {
      const waiter = { resolve, reject };
      waiter.timer = setTimeout(() => {
        this.#waiters.splice(this.#waiters.indexOf(waiter), 1);
        reject(new Error(`no message within ${timeoutMs} ms`));
      }, timeoutMs);
      this.#waiters.push(waiter);
    });
  }

  /** The next message that matches, skipping others; rejects after timeoutMs. */
  async until(match, timeoutMs = 5000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const message = await this.next(Math.max(1, deadline - Date.now()));
      if (match(message)) return message;
    }
  }

  /** Resolves when the server has closed the connection. */
  whenClosed(timeoutMs = 5000) {
    if (this.#socket.destroyed) return Promise.resolve(this.closed);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`still open after ${timeoutMs} ms`)), timeoutMs);
      this.#socket.once("close", () => {
        clearTimeout(timer);
        resolve(this.closed);
      });
    });
  }

  /** Ends the connection without a close frame, as a page that crashes does. */
  drop() {
    this.#socket.destroy();
  }

  close() {
    if (!this.#socket.destroyed) {
      this.#socket.end(frame(OP_CLOSE, Buffer.from([0x03, 0xe8])));
      setTimeout(() => this.#socket.destroy(), 500).unref();
    }
  }

  #deliver(text) {
    let message = text;
    if (this.#parse) {
      try {
        message = JSON.parse(text);
      } catch {
        message = { unparsable: text };
      }
    }
    const waiter = this.#waiters.shift();
    if (waiter) {
      clearTimeout(waiter.timer);
      waiter.resolve(message);
    } else {
      this.#messages.push(message);
    }
  }

  #finish(closed) {
    this.closed = closed;
    for (const waiter of this.#waiters.splice(0)) {
      clearTimeout(waiter.timer);
      waiter.reject(new Error(`connection closed (${closed.code} ${closed.reason})`));
    }
  }

  #receive(chunk) {
    // A large frame arrives in many chunks: they are joined once it is whole, not
    // chunk by chunk, which would copy it over and over.
    this.#chunks.push(chunk);
    this.#received += chunk.length;
    if (this.#received < this.#needed) return;
    this.#buffer = Buffer.concat([this.#buffer, ...this.#chunks]);
    this.#chunks = [];
    for (;;) {
      const buffer = this.#buffer;
      this.#received = buffer.length;
      this.#needed = 2;
      if (buffer.length < 2) return;
      const fin = (buffer[0] & 0x80) !== 0;
      const opcode = buffer[0] & 0x0f;
      let length = buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        this.#needed = 4;
        if (buffer.length < 4) return;
        length = buffer.readUInt16BE(2);
        offset = 4;
      } else if (length === 127) {
        this.#needed = 10;
        if (buffer.length < 10) return;
        length = Number(buffer.readBigUInt64BE(2));
        offset = 10;
      }
      // Servers do not mask; a masked frame here is skipped over all the same.
      if (buffer[1] & 0x80) offset += 4;
      this.#needed = offset + length;
      if (buffer.length < offset + length) return;
      const payload = buffer.subarray(offset, offset + length);
      this.#buffer = buffer.subarray(offset + length);
      this.#frame(fin, opcode, payload);
    }
  }

  #frame(fin, opcode, payload) {
    switch (opcode) {
      case OP_TEXT:
      case OP_BINARY:
        this.#fragmentOpcode = opcode;
        this.#fragments = [payload];
        break;
      case OP_CONTINUATION:
        this.#fragments.push(payload);
        break;
      case OP_PING:
        this.#socket.write(frame(OP_PONG, payload));
        return;
      case OP_PONG:
        return;
      case OP_CLOSE: {
        const code = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
        this.closed = { code, reason: payload.subarray(2).toString("utf8") };
        if (!this.#socket.destroyed) this.#socket.end(frame(OP_CLOSE, payload.subarray(0, 2)));
        return;
      }
      default:
        return;
    }
    if (!fin) return;
    const whole = Buffer.concat(this.#fragments);
    this.#fragments = [];
    this.#deliver(this.#fragmentOpcode === OP_TEXT ? whole.toString("utf8") : whole.toString("latin1"));
  }
}

/**
 * Opens a WebSocket to ws://127.0.0.1:PORT/PATH. With parse: false its messages are
 * their text, for a caller that looks for a mark in it without the cost of a parse.
 */
export function connect(url, { timeoutMs = 5000, parse = true } = {}) {
  const target = new URL(url);
  if (target.protocol !== "ws:") throw new Error(`only ws: URLs: ${url}`);
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: target.hostname, port: Number(target.port) });
    socket.setNoDelay(true);
    const key = crypto.randomBytes(16).toString("base64");
    const expected = crypto.createHash("sha1").update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest("base64");
    let head = Buffer.alloc(0);
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no WebSocket handshake from ${url} within ${timeoutMs} ms`));
    }, timeoutMs);
    const fail = (error) => {
      clearTimeout(timer);
      socket.destroy();
      reject(error);
    };
    socket.once("error", fail);
    socket.on("connect", () => {
      socket.write(
        `GET ${target.pathname}${target.search} HTTP/1.1\r\nHost: ${target.host}\r\nUpgrade: websocket\r\n` +
          `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`,
      );
    });
    const onData = (chunk) => {
      head = Buffer.concat([head, chunk]);
      const end = head.indexOf("\r\n\r\n");
      if (end < 0) return;
      socket.off("data", onData);
      socket.off("error", fail);
      clearTimeout(timer);
      const lines = head.subarray(0, end).toString("latin1").split("\r\n");
      const accept = lines.find((line) => /^sec-websocket-accept:/i.test(line));
      if (!/^HTTP\/1\.1 101/.test(lines[0]) || !accept || accept.split(":")[1].trim() !== expected) {
        socket.destroy();
        reject(new Error(`WebSocket handshake refused: ${lines[0]}`));
        return;
      }
      const client = new WsClient(socket, { parse });
      const rest = head.subarray(end + 4);
      resolve(client);
      if (rest.length) socket.emit("data", rest);
    };
    socket.on("data", onData);
  });
}
