// Types of the whole panel kit (panel-kit/index.js).
export * from "./ac-panel.js";
export * from "./websocket-transport.js";
