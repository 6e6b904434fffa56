// A log of the events a page exchanges, for a page that shows its traffic to a
// person: the sample panel and the reference host's console both use it.
//
// Everything logged comes from the wire and is hostile text: it goes into the page
// as textContent only, never as markup. The list keeps at most `limit` entries, so
// that a long session or a burst of notifications never weighs the page down, and
// it scrolls to its newest entry once a frame however many entries came in it
// (scrolling lays the page out). Only the list scrolls, never the page around it.

/** The entries a log keeps unless told otherwise. */
export const EVENT_LOG_LIMIT = 2000;

export class EventLog {
  #list;
  #limit;
  #mark;
  #attribute;
  #follow = false;

  /**
   * @param {Element} list the list element (`<ol>` or `<ul>`) the entries go into
   * @param {{ limit?: number, mark?: (kind: string) => string, attribute?: string }} [options]
   *   `mark` gives the sign shown before an entry's title; `attribute` names the data attribute
   *   that holds the entry's kind (default "kind"), for a page's styles and tests.
   */
  constructor(list, { limit = EVENT_LOG_LIMIT, mark = () => "•", attribute = "kind" } = {}) {
    this.#list = list;
    this.#limit = limit;
    this.#mark = mark;
    this.#attribute = attribute;
  }

  /**
   * Adds an entry: the kind as its class and data attribute, `event` as `data-event`,
   * the title shown, and the detail, when there is one, folded under its length.
   * @param {string} kind
   * @param {string} title
   * @param {string} [detail]
   * @param {string} [event]
   * @returns {Element} the entry
   */
  add(kind, title, detail = "", event = title) {
    const document = this.#list.ownerDocument;
    const entry = document.createElement("li");
    entry.className = kind;
    entry.dataset[this.#attribute] = kind;
    entry.dataset.event = event;
    const summary = document.createElement("span");
    summary.textContent = `${this.#mark(kind)} ${title}`;
    entry.append(summary);
    if (detail) {
      const body = document.createElement("details");
      const label = document.createElement("summary");
      label.textContent = `${detail.length} characters`;
      const text = document.createElement("pre");
      text.textContent = detail;
      body.append(label, text);
      entry.append(body);
    }
    this.#list.append(entry);
    while (this.#list.childElementCount > this.#limit) this.#list.firstElementChild.remove();
    this.#scheduleFollow();
    return entry;
  }

  /** Removes every entry. */
  clear() {
    this.#list.replaceChildren();
  }

  #scheduleFollow() {
    if (this.#follow) return;
    this.#follow = true;
    this.#list.ownerDocument.defaultView.requestAnimationFrame(() => {
      this.#follow = false;
      this.#list.scrollTop = this.#list.scrollHeight;
    });
  }
}
