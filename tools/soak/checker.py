"""Invariants over one session's trace, scenario and files.

check_trace() reads the trace against the scenario that made it and returns the
faults it finds, one text each:

- Every request that reaches the working dispatcher is answered exactly once with
  its own taskID and msgID. The reference dispatcher answers later, when the
  user-interface queue is delivered, through the connector, which is the only
  thing the trace shows of it: the connector posts the answer to the media
  collection's station or dispatches it to the panel, both with the request's
  identities. So an answer is that post or panel event, made while a deliver
  action runs. After a deliver that delivers everything (no count) and ends
  without an exception, no request made before its end may be waiting. A
  terminate releases the dispatcher, and with it the requests it has not answered
  yet (docs/platform.md): they are no fault. Operations that the dispatcher
  answers with nothing, and answers that the connector of the current mode does
  not pass on, cannot be seen and are not counted.
- No media file (nor any other file the scenario wrote, sidecars and rough cuts
  aside) changes unless a write-file action changes it: every read-file of such a
  file shows the text last written.

The harness adds the checks that need the process and the disk: exit status,
sanitizer reports, hangs, files outside the work directory, repeatability.
"""

import json
import os
import re

from generator import ROUGH_CUT_EXTENSION, SIDECAR_EXTENSION

MC_STATION = "AC.Station.MCAssetConnector"

# Dispatcher operation -> the notifier operation the reference dispatcher answers it
# with (its table in docs/platform.md). What that answer becomes in each mode, the
# station message and the panel events, is the plug-in's to say: Answers reads it
# from the description (`ac-host describe`).
ANSWERED_BY = {
    "ImportXMP": "NotifyReadXMPFromDiskFinished",
    "DeleteAssets": "NotifyDeleteAssetsFinished",
    "TriggerSaveAssets": "NotifyTriggerSaveAssetsFinished",
    "CloseAssets": "NotifyCloseAssetsFinished",
    "RequestThumbnail": "NotifyRequestThumbnailFinished",
    "FinishImportFile": "NotifyIngestFinished",
    "OpenLoggingClip": "NotifyOpenLoggingClipFinished",
    "OpenRoughCut": "NotifyOpenRoughCutFinished",
    "CreateRoughCut": "NotifyCreateRoughCutFinished",
    "AppendClips": "NotifyAppendClipsFinished",
    "SendToSplicer": "NotifySendToSplicerFinished",
    "SelectAssets": "NotifySelectAssetsFinished",
    "WriteXMPToDisk": "NotifyWriteXMPToDiskFinished",
    "WriteRoughCutToDisk": "NotifyWriteRoughCutToDiskFinished",
    "ExportAssets": "NotifyExportFinished",
    "RegisterMonitorXMP": "NotifyRegisterMonitorXMPFinished",
    "UnregisterMonitorXMP": "NotifyUnregisterMonitorXMPFinished",
    "RefreshXMP": "NotifyRefreshXMPFinished",
    "ReSyncAssets": "NotifyReSyncAssetFinished",
    "UpdateXMPWithCustomData": "NotifyUpdateXMPWithCustomDataFinished",
}


class Answers:
    """What carries the answer to each dispatcher operation of ANSWERED_BY, as the
    description says of the notifier operation that answers it: the station message
    the media-collection connector posts and the full names of the events the panel
    connector may send, each None when that connector passes the answer on to no one;
    and whether the answer has the task's identity only (an operation without a
    msgID, for which the connector repeats the taskID in its place)."""

    def __init__(self, description, answered_by=None):
        operations = {operation["name"]: operation for operation in description["operations"]}
        events = {notification["name"]: notification["event"] for notification in description["notifications"]}
        self.kinds = {}
        self.task_only = set()
        for request, answer in (ANSWERED_BY if answered_by is None else answered_by).items():
            row = operations.get(answer)
            if row is None:
                raise ValueError("the description has no notifier operation %s, which answers %s" % (answer, request))
            station = row.get("stationMessage")
            panel = tuple(events[event] for event in row.get("panelEvents") or ())
            self.kinds[request] = ((station,) if station else None, panel or None)
            if "msgID" not in row["arguments"]:
                self.task_only.add(request)
        self.classes = {c for mc, _ in self.kinds.values() if mc for c in mc}
        self.events = {e for _, panel in self.kinds.values() if panel for e in panel}


HEADER = re.compile(r'^(?:<\?xml[^>]*\?>)?<hostNotification>(?:<browserID ID="[^"]*"/>)?'
                    r'(?:<msgID ID="([^"]*)"/>)?(?:<taskID ID="([^"]*)"/>)?')


def protected(path):
    """Files that no request may change: media files, and any file that is neither a
    sidecar nor a rough cut."""
    lower = path.lower()
    return not (lower.endswith(SIDECAR_EXTENSION) or lower.endswith(ROUGH_CUT_EXTENSION))


def panel_identities(payload):
    match = HEADER.match(payload)
    if not match:
        return None
    return (match.group(2) or "").upper(), (match.group(1) or "").upper()


class Request:
    def __init__(self, operation, task, msg, index, kinds, task_only):
        self.operation = operation
        self.task = task
        self.msg = msg
        self.index = index
        self.kinds = kinds
        self.task_only = task_only

    def expects(self, kind, task, msg):
        if kind not in self.kinds:
            return False
        if self.task_only:
            return task == self.task and msg == self.task
        return task == self.task and msg == self.msg

    def __str__(self):
        return "%s (taskID %s, msgID %s, trace line %d)" % (self.operation, self.task or '""', self.msg or '""',
                                                          self.index + 1)


def check_trace(scenario_lines, trace_lines, answers):
    faults = []
    actions = {}
    for number, line in enumerate(scenario_lines, 1):
        if line.strip():
            try:
                actions[number] = json.loads(line)
            except ValueError:
                actions[number] = {}

    media_collection = True  # the setting the next initialize reads
    alive = False            # the host (connector and dispatchers) exists
    mode_mc = True           # the connector's kind while alive
    pending = []             # requests of the live dispatcher without an answer
    current = None           # (kind, scenario action) of the action running
    threw = False
    expected_text = {}       # file -> text the scenario last wrote
    stats = {"requests": 0, "answered": 0, "unseen": 0, "released": 0}

    def finish_action():
        if current is None:
            return
        kind, action = current
        if kind == "write-file" and not threw and isinstance(action.get("path"), str):
            expected_text[action["path"]] = action.get("text", "")
        if kind == "deliver" and "count" not in action and not threw:
            for request in pending:
                faults.append("not answered after a full deliver: %s" % request)
            del pending[:]

    entries = []
    for index, text in enumerate(trace_lines):
        try:
            entries.append(json.loads(text))
        except ValueError:
            faults.append("trace line %d is not JSON: %.120s" % (index + 1, text))
            entries.append({})

    for index, entry in enumerate(entries):
        kind = entry.get("trace")
        if kind == "action":
            finish_action()
            action = actions.get(entry.get("line"), {})
            current = (entry.get("action"), action)
            threw = False
            name = entry.get("action")
            if name == "setting" and isinstance(action.get("mediaCollection"), bool):
                media_collection = action["mediaCollection"]
            elif name == "initialize" and not alive:
                alive = True
                mode_mc = media_collection
                pending = []
            elif name == "terminate":
                alive = False
                stats["released"] += len(pending)
                pending = []  # released with the dispatcher
            continue
        if kind == "exception":
            threw = True
            if current and current[0] == "initialize":
                alive = False  # the host was not made
            continue
        if kind == "dispatcher" and entry.get("dispatcher") == "working":
            operation = entry.get("operation")
            arguments = entry.get("arguments") or {}
            if operation in answers.kinds:
                mc, panel = answers.kinds[operation]
                kinds = mc if mode_mc else panel
                if not kinds:
                    stats["unseen"] += 1
                else:
                    stats["requests"] += 1
                    pending.append(Request(operation, str(arguments.get("taskID", "")).upper(),
                                           str(arguments.get("msgID", "")).upper(), index, kinds,
                                           operation in answers.task_only))
            continue
        answer = None
        if current and current[0] == "deliver":
            if kind == "posted" and entry.get("station") == MC_STATION and entry.get("class") in answers.classes:
                record = entry.get("record") or {}
                answer = (entry["class"], str(record.get("taskID", "")).upper(), str(record.get("msgID", "")).upper())
            elif kind == "panel" and entry.get("event") in answers.events:
                identities = panel_identities(entry.get("payload", ""))
                if identities is None:
                    faults.append("trace line %d: answer %s without a readable header: %.200s" %
                                  (index + 1, entry["event"], entry.get("payload", "")))
                    continue
                answer = (entry["event"], identities[0], identities[1])
        if answer:
            for position, request in enumerate(pending):
                if request.expects(*answer):
                    stats["answered"] += 1
                    del pending[position]
                    break
            else:
                faults.append("trace line %d: answer %s (taskID %s, msgID %s) to no waiting request" %
                              (index + 1, answer[0], answer[1] or '""', answer[2] or '""'))
            continue
        if kind == "file":
            path = entry.get("path", "")
            if path in expected_text and protected(path):
                if not entry.get("exists") or entry.get("text") != expected_text[path]:
                    faults.append("trace line %d: %s changed without a write-file: now %s" %
                                  (index + 1, path, json.dumps(entry.get("text"))[:200]
                                   if entry.get("exists") else "gone"))
    finish_action()
    return faults, expected_text, stats


def check_files(work_dir, expected_text):
    """The files the scenario wrote, as they are after the session."""
    faults = []
    for path, text in sorted(expected_text.items()):
        if not protected(path):
            continue
        full = os.path.join(work_dir, path)
        try:
            with open(full, "rb") as f:
                now = f.read()
        except OSError:
            faults.append("%s, written by the scenario, is gone" % path)
            continue
        if now != text.encode("utf-8"):
            faults.append("%s changed without a write-file: now %.120r" % (path, now))
    return faults

