// Types of panel-kit/event-log.js, so that editors complete the names.

export declare const EVENT_LOG_LIMIT: number;

export declare class EventLog {
  /**
   * `mark` gives the sign before an entry's title; `attribute` names the data attribute that holds
   * the entry's kind (default "kind"); `limit` is the most entries kept (default EVENT_LOG_LIMIT).
   */
  constructor(list: Element, options?: { limit?: number; mark?: (kind: string) => string; attribute?: string });
  /** Adds an entry, its title and detail as text only; returns it. */
  add(kind: string, title: string, detail?: string, event?: string): Element;
  /** Removes every entry. */
  clear(): void;
}
