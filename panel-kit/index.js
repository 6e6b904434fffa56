// Everything of the panel kit from one place.
export * from "./ac-panel.js";
export * from "./websocket-transport.js";
