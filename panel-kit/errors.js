// The kit's one error type.

/**
 * The one error type of the kit. `code` says what went wrong:
 * "usage" (a call the kit cannot carry out: unknown request, unusable field),
 * "malformed" (a payload that is not the document it should be),
 * "timeout", "result" (the answer's result is ERROR; see `notification`),
 * "closed" (the client or transport was closed), "transport" (sending failed),
 * "host" (the live bridge refused a host action).
 */
export class AcPanelError extends Error {
  /**
   * @param {string} code
   * @param {string} message
   * @param {{notification?: object, cause?: unknown}} [details]
   */
  constructor(code, message, details = {}) {
    super(message, details.cause === undefined ? undefined : { cause: details.cause });
    this.name = "AcPanelError";
    /** @type {string} */
    this.code = code;
    if (details.notification !== undefined) {
      /** @type {object | undefined} */
      this.notification = details.notification;
    }
  }
}
