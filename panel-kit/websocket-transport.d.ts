// Types of panel-kit/websocket-transport.js, so that editors complete the names.

import type { Transport } from "./ac-panel.js";

/** What a played host action reports, e.g. {action: "notify"} or, for read-file, the file. */
export interface HostDone {
  action: string;
  path?: string;
  exists?: boolean;
  text?: string;
  [key: string]: unknown;
}

export interface WebSocketTransport extends Transport {
  /** Plays an action of the `ac-host run` scenario format; rejects (code "host") when the bridge refuses it. */
  host(action: { action: string; [key: string]: unknown }): Promise<HostDone>;
  /** A panel event no listener took. */
  onDropped(handler: (eventName: string) => void): () => void;
  /** An error frame of the bridge, or a frame this side could not read. */
  onError(handler: (text: string) => void): () => void;
  onClose(handler: (reason: string) => void): () => void;
  close(): void;
  readonly closed: boolean;
}

export declare const MAX_FRAME_BYTES: number;

export declare function connectWebSocket(
  url: string,
  options?: { WebSocket?: new (url: string) => any },
): Promise<WebSocketTransport>;
