// Types of panel-kit/ac-panel.js, so that editors complete the names.

/** GUID text: 8-4-4-4-12 hexadecimal digits, upper case; "" is the null GUID. */
export type Guid = string;
/** Ticks (254016000000 a second); null when not set. Beyond 2^53 a bigint. */
export type TickTime = number | bigint | null;
/** 1 true, 0 false, -1 not set. */
export type TriState = -1 | 0 | 1;
/** 0 unknown, 1 master clip, 2 sub-clip, 3 rough cut, 4 rough-cut sub-clip. */
export type MediaType = 0 | 1 | 2 | 3 | 4;

export interface AssetMediaInfo {
  AssetMediaInfoGUID: Guid;
  AssetMediaType: MediaType;
  MediaPath: string;
  AliasName: string;
  RateNtsc: string;
  RateTimeBase: string;
  CreateTime: string;
  LastModifyTime: string;
  /** The metadata text (often markup of its own) as the library gave it. */
  CustomMetadata: string;
  /** The file's content; markup that arrived as markup comes as its text. */
  FileContent: string;
  ForceLoadFromLocalDisk: TriState;
  /** The XMP packet as text, exactly as sent. */
  XMPString: string;
  /** Has no XML form: always false when parsed, ignored when built. */
  NeedSavePreCheck: boolean;
}

export interface AssetItem {
  AssetGUID: Guid;
  ParentGUID: Guid;
  AssetMediaInfoGUID: Guid;
  AssetClipItemGuid: Guid;
  AssetMarkerGuid: Guid;
  AssetMediaType: MediaType;
  AssetName: string;
  MediaPath: string;
  RelativePath: string;
  AssetMetadata: string;
  InPoint: TickTime;
  Duration: TickTime;
  SubAssetItemList: AssetItem[];
}

export interface IngestItem {
  path: string;
  aliasName: string;
}

export interface ActionResult {
  assetID: Guid;
  path: string;
  /** A RESULT_CODE value (signed 32-bit). */
  resultCode: number;
  errorMessage: string;
  createTime: string;
  lastModifyTime: string;
}

export interface FileInfo {
  assetID: Guid;
  path: string;
  lastModifyTime: string;
}

export interface NamespaceMetadata {
  uri: string;
  prefix: string;
  /** Property name (an XML name) to value. */
  properties: Record<string, string>;
}

export interface CustomMetadataInfo {
  stringSet: string[];
  minimumMetadata: {
    namespaces: NamespaceMetadata[];
    keywords: string[];
    storeEmptyInfo: boolean;
  };
}

export interface ThumbnailRequest {
  assetID: Guid;
  clipPath: string;
  thumbPath: string;
  startTime: TickTime;
}

export interface EventInfo {
  /** "INFO", "WARN" or "ERROR". */
  eventType: string;
  eventString: string;
  showMessage: boolean;
}

/** The record, keyed as in its JSON form. */
export interface ACMessage {
  browserID: string;
  taskID: Guid;
  msgID: Guid;
  assetMediaInfoList: AssetMediaInfo[];
  assetItemList: AssetItem[];
  filePath: string;
  taskItemID: Guid;
  errorInfo: string;
  fileContent: string;
  mediaUseLocalFile: TriState;
  roughCutUseLocalFile: TriState;
  deleteOnDisk: TriState;
  /** "OK", "ERROR", "Ignore", "UserCanceled", "Dirty", "Undirty" or "". */
  result: string;
  ingestItemList: IngestItem[];
  fileList: string[];
  /** -1 when not set. */
  percentage: number;
  thumbnailRequest: ThumbnailRequest;
  allowExit: TriState;
  taskIDList: Guid[];
  actionResultList: ActionResult[];
  commandList: string[];
  host: string;
  fileInfoList: FileInfo[];
  customMetadata: CustomMetadataInfo;
  event: EventInfo;
  unassociatedMetadataList: unknown[];
  unassociatedMetadataValue: number;
}

type DeepPartial<T> = T extends (infer E)[]
  ? DeepPartial<E>[]
  : T extends object
    ? { [K in keyof T]?: DeepPartial<T[K]> | null }
    : T;

/** What buildRequest takes: a record in part; tick times may also be decimal text, tri-states booleans. */
export type RequestFields = DeepPartial<Omit<ACMessage, "assetItemList" | "assetMediaInfoList">> & {
  assetMediaInfoList?: Array<Partial<Omit<AssetMediaInfo, "AssetMediaType">> & { AssetMediaType?: MediaType | string }>;
  assetItemList?: Array<RequestAssetItem>;
  mediaUseLocalFile?: TriState | boolean;
  roughCutUseLocalFile?: TriState | boolean;
  deleteOnDisk?: TriState | boolean;
  allowExit?: TriState | boolean;
};

export interface RequestAssetItem extends Partial<
  Omit<AssetItem, "InPoint" | "Duration" | "SubAssetItemList" | "AssetMediaType">
> {
  AssetMediaType?: MediaType | string;
  InPoint?: TickTime | string;
  Duration?: TickTime | string;
  SubAssetItemList?: RequestAssetItem[];
}

export type RequestName =
  | "requestInitInfo"
  | "RegisterBrowser"
  | "OpenIngestDialog"
  | "ImportXMP"
  | "UpdateXMPWithCustomData"
  | "FinishImportFile"
  | "RequestThumbnail"
  | "ExportAsset"
  | "SendToSplicer"
  | "OpenAsset"
  | "CreateRoughCut"
  | "AppendClips"
  | "WriteXMPToDisk"
  | "ReadXMPFromDisk"
  | "WriteRoughCutToDisk"
  | "ReadRoughCutFromDisk"
  | "DeleteAsset"
  | "ExitApp"
  | "SelectAssets"
  | "ReSyncAsset"
  | "RegisterMonitorXMP"
  | "UnregisterMonitorXMP"
  | "RefreshXMP"
  | "SaveAssetStatus"
  | "ReportEvent";

export type NotificationName =
  | "RegisterBrowserStatus"
  | "OpenIngestDialogStatus"
  | "StartIngest"
  | "FinishIngest"
  | "CancelIngest"
  | "PauseIngest"
  | "ResumeIngest"
  | "IngestItemsReady"
  | "ReadXMPFromDiskStatus"
  | "ReadRoughCutFromDiskStatus"
  | "ImportXMPStatus"
  | "RequestThumbnailStatus"
  | "OpenAssetStatus"
  | "CloseAsset"
  | "CreateRoughCutStatus"
  | "SaveAsset"
  | "WriteXMPToDiskStatus"
  | "XMPFileTimeChanged"
  | "WriteRoughCutToDiskStatus"
  | "AppendClipsStatus"
  | "SendToSplicerStatus"
  | "DeleteAssetStatus"
  | "AssetDirty"
  | "AppExit"
  | "ExportAssetStatus"
  | "FileChanged"
  | "CreateRoughCut"
  | "AppendClips"
  | "SelectAssetsStatus"
  | "RegisterMonitorXMPStatus"
  | "UnregisterMonitorXMPStatus"
  | "RefreshXMPStatus"
  | "XMPChanged"
  | "ReSyncAssetStatus"
  | "UpdateXMPWithCustomDataStatus";

/** A notification as the client hands it over: the record and the event's short name. */
export interface Notification extends ACMessage {
  eventName: NotificationName | string;
}

export interface InitInfo {
  id: string;
  preferencesDirectory: string;
  applicationDirectory: string;
  javaHomePath: string;
}

export interface DOMParserLike {
  parseFromString(text: string, type: string): any;
}
export type DOMParserClass = new (options?: any) => DOMParserLike;

export interface ParseOptions {
  /** The DOMParser class; the page's by default. */
  DOMParser?: DOMParserClass;
  /** The notification's short or full event name: tells the plain or unescaped form. */
  event?: string;
  /** The form, when no event name is given; recognised otherwise. */
  form?: "plain" | "unescaped";
}

/** The one thing the client needs: send an event, receive events. */
export interface Transport {
  send(eventName: string, payload: string): void;
  /** Returns the unsubscribe function. */
  onEvent(handler: (eventName: string, payload: string) => void): () => void;
}

export interface PanelClientOptions {
  transport: Transport;
  /** The panel's browser identity, put in every request. */
  browserID?: string;
  /** Default time to wait for an answer; Infinity waits for ever. */
  timeoutMs?: number;
  DOMParser?: DOMParserClass;
  /** Fresh GUID text for taskID and msgID. */
  newGuid?: () => string;
  /** Errors with no promise to reject: malformed notifications, throwing handlers, failed exit decisions. */
  onError?: (error: unknown) => void;
}

export type AcPanelErrorCode = "usage" | "malformed" | "timeout" | "result" | "closed" | "transport" | "host";

export declare const EVENT_PREFIX: Readonly<{
  request: "com.norvik.browser.event.";
  notification: "com.norvik.host.notification.";
  initInfo: "com.norvik.eabrowser.event.requestInitInfo";
  initInfoStatus: "com.norvik.eabrowser.event.requestInitInfoStatus";
}>;
export declare const REQUESTS: Readonly<Record<RequestName, NotificationName | "requestInitInfoStatus" | null>>;
export declare const NOTIFICATIONS: Readonly<Record<NotificationName, "plain" | "unescaped">>;
export declare const MEDIA_TYPE: Readonly<{ unknown: 0; masterClip: 1; subClip: 2; roughCut: 3; rcSubClip: 4 }>;
export declare const RESULT_CODE: Readonly<{ OK: number; ERROR: number; Ignore: number; UserCanceled: number }>;
export declare const TICKS_PER_SECOND: number;

export declare class AcPanelError extends Error {
  constructor(code: AcPanelErrorCode, message: string, details?: { notification?: Notification; cause?: unknown });
  readonly code: AcPanelErrorCode;
  /** For code "result": the notification that reported ERROR. */
  readonly notification?: Notification;
}

export declare function buildRequest(name: "requestInitInfo", fields: { extensionID: string }): string;
export declare function buildRequest(name: RequestName, fields?: RequestFields): string;
export declare function parseNotification(xml: string, options?: ParseOptions): ACMessage;
export declare function parseInitInfo(xml: string, options?: { DOMParser?: DOMParserClass }): InitInfo;

export declare class PanelClient {
  constructor(options: PanelClientOptions);
  readonly closed: boolean;
  browserID: string;
  /** Sends requestInitInfo; resolves with the start-up information. */
  start(extensionID: string, options?: { timeoutMs?: number }): Promise<InitInfo>;
  /** RegisterBrowser with the client's browserID; resolves with RegisterBrowserStatus. */
  register(options?: { timeoutMs?: number }): Promise<Notification>;
  /** Resolves with the notification carrying the request's msgID; for requests nobody answers, at once with the ids. */
  request(
    name: RequestName,
    fields?: RequestFields,
    options?: { timeoutMs?: number },
  ): Promise<Notification | { taskID: Guid; msgID: Guid }>;
  /** Sends without waiting. */
  send(name: RequestName, fields?: RequestFields): { taskID: Guid; msgID: Guid };
  /** Notifications of that short name ("*": all) that no request waits for. */
  on(
    name: NotificationName | "requestInitInfoStatus" | "*" | string,
    handler: (notification: Notification) => void,
  ): () => void;
  /** The exit handshake: only true allows the exit. */
  onAppExit(decide: (appExit: Notification) => boolean | Promise<boolean>): () => void;
  close(): void;
}
