// The panel kit: speaks the plug-in's browser-panel protocol from any page.
//
// Plain ES modules, no build step, no dependency. The kit builds the
// `browserMessage` documents of the 25 requests from plain objects, parses
// `hostNotification` documents into plain objects named as in the record's JSON
// form (docs/reference-host.md), and correlates answers with requests over any
// transport that can send an event and hand over the events it receives.
//
// This module is the kit's public face; each part lives in a module of its own:
// protocol.js (names, values, the records' fields), errors.js, escaping.js,
// requests.js (writing requests), notifications.js (reading notifications) and
// client.js (PanelClient). Their other exports are the kit's inside.

export { EVENT_PREFIX, MEDIA_TYPE, NOTIFICATIONS, REQUESTS, RESULT_CODE, TICKS_PER_SECOND } from "./protocol.js";
export { AcPanelError } from "./errors.js";
export { buildRequest } from "./requests.js";
export { parseInitInfo, parseNotification } from "./notifications.js";
export { PanelClient } from "./client.js";
