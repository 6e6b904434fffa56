"""The soak's checker finds the faults it is there for, and only those.

Each case is a small scenario and the trace a host might print for it."""

import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from checker import ANSWERED_BY, Answers, check_trace  # noqa: E402
from generator import Layout, Vocabulary, generate  # noqa: E402

T1 = "11111111-1111-4111-8111-111111111111"
M1 = "22222222-2222-4222-8222-222222222222"
M2 = "33333333-3333-4333-8333-333333333333"


def action(line, name):
    return {"trace": "action", "line": line, "action": name}


def request(operation="WriteXMPToDisk", task=T1, msg=M1, dispatcher="working"):
    return {"trace": "dispatcher", "dispatcher": dispatcher, "operation": operation,
            "arguments": {"taskID": task, "msgID": msg}}


def mc_answer(name="WriteXMPToDiskFinishedMessage", task=T1, msg=M1):
    return {"trace": "posted", "station": "AC.Station.MCAssetConnector", "class": name,
            "record": {"taskID": task, "msgID": msg}}


def panel_answer(event="WriteXMPToDiskStatus", task=T1, msg=M1):
    payload = '<hostNotification><browserID ID="p"/><msgID ID="%s"/><taskID ID="%s"/></hostNotification>' % (msg,
                                                                                                           task)
    return {"trace": "panel", "event": "com.norvik.host.notification." + event, "payload": payload}


# The answering notifier operations of the requests below, in the shape of
# `ac-host describe`; the soak reads the host's own.
PREFIX = "com.norvik.host.notification."
DESCRIPTION = {
    "operations": [
        {"name": "NotifyWriteXMPToDiskFinished", "arguments": ["taskID", "msgID", "result", "actionResults"],
         "panelEvents": ["WriteXMPToDiskStatus"], "stationMessage": "WriteXMPToDiskFinishedMessage"},
        {"name": "NotifySelectAssetsFinished", "arguments": ["taskID", "msgID", "result", "actionResults"],
         "panelEvents": ["SelectAssetsStatus"], "stationMessage": None},
        {"name": "NotifyIngestFinished", "arguments": ["taskID"], "panelEvents": ["FinishIngest"],
         "stationMessage": "IngestFinishedMessage"},
        {"name": "NotifyExportFinished", "arguments": ["taskID", "msgID", "result", "actionResults"],
         "panelEvents": ["ExportAssetStatus"], "stationMessage": "ExportFinishedMessage"},
    ],
    "notifications": [{"name": name, "event": PREFIX + name}
                      for name in ("WriteXMPToDiskStatus", "SelectAssetsStatus", "FinishIngest", "ExportAssetStatus")],
}
ANSWERS = Answers(DESCRIPTION, {request: ANSWERED_BY[request]
                                for request in ("WriteXMPToDisk", "SelectAssets", "FinishImportFile", "ExportAssets")})

SCENARIO = [
    {"action": "initialize"},                      # 1
    {"action": "post", "class": "X"},              # 2
    {"action": "deliver"},                         # 3
    {"action": "terminate"},                       # 4
    {"action": "deliver", "count": 1},             # 5
    {"action": "setting", "mediaCollection": False},  # 6
    {"action": "write-file", "path": "clips/a.mxf", "text": "essence"},  # 7
    {"action": "read-file", "path": "clips/a.mxf"},  # 8
    {"action": "deliver"},                         # 9
]
LINES = [json.dumps(a) for a in SCENARIO]

CASES = [
    # (label, trace entries, number of faults, a text every fault contains)
    ("answered once", [action(1, "initialize"), action(3, "deliver"), request(), mc_answer()], 0, ""),
    ("answered in a later full deliver",
     [action(1, "initialize"), action(2, "post"), action(5, "deliver"), request(), action(9, "deliver"), mc_answer()],
     0, ""),
    ("never answered", [action(1, "initialize"), action(3, "deliver"), request()], 1, "not answered"),
    ("answered twice", [action(1, "initialize"), action(3, "deliver"), request(), mc_answer(), mc_answer()], 1,
     "no waiting request"),
    ("answered with another msgID", [action(1, "initialize"), action(3, "deliver"), request(), mc_answer(msg=M2)],
     2, ""),
    ("answered under another class",
     [action(1, "initialize"), action(3, "deliver"), request(), mc_answer("ExportFinishedMessage")], 2, ""),
    ("released by a terminate", [action(1, "initialize"), action(2, "post"), request(), action(4, "terminate"),
                                 action(9, "deliver")], 0, ""),
    ("an answer after the terminate",
     [action(1, "initialize"), action(2, "post"), request(), action(4, "terminate"), action(9, "deliver"),
      mc_answer()], 1, "no waiting request"),
    ("a delivery that threw need not finish",
     [action(1, "initialize"), action(3, "deliver"), request(), {"trace": "exception", "line": 3, "what": "x"}],
     0, ""),
    ("the idle dispatcher answers nothing", [action(1, "initialize"), action(3, "deliver"),
                                             request(dispatcher="idle")], 0, ""),
    ("operations without an answer", [action(1, "initialize"), action(3, "deliver"), request("ExitApp")], 0, ""),
    ("the media collection passes no SelectAssets answer on",
     [action(1, "initialize"), action(3, "deliver"), request("SelectAssets")], 0, ""),
    ("a panel answer", [action(6, "setting"), action(1, "initialize"), action(3, "deliver"), request(),
                        panel_answer()], 0, ""),
    ("a panel answer missing", [action(6, "setting"), action(1, "initialize"), action(3, "deliver"),
                                request("SelectAssets")], 1, "not answered"),
    ("a panel answer for another task",
     [action(6, "setting"), action(1, "initialize"), action(3, "deliver"), request(), panel_answer(task=M2)], 2, ""),
    ("FinishImportFile is answered with its task only",
     [action(1, "initialize"), action(3, "deliver"), request("FinishImportFile"),
      mc_answer("IngestFinishedMessage", msg=T1)], 0, ""),
    ("a media file as written", [action(7, "write-file"), action(8, "read-file"),
                                 {"trace": "file", "path": "clips/a.mxf", "exists": True, "text": "essence"}], 0, ""),
    ("a media file changed", [action(7, "write-file"), action(8, "read-file"),
                              {"trace": "file", "path": "clips/a.mxf", "exists": True, "text": "<x/>"}], 1,
     "changed without a write-file"),
    ("a media file gone", [action(7, "write-file"), action(8, "read-file"),
                           {"trace": "file", "path": "clips/a.mxf", "exists": False}], 1, "gone"),
]


class CheckerTest(unittest.TestCase):
    def test_cases(self):
        for label, entries, count, text in CASES:
            with self.subTest(label):
                faults, _, _ = check_trace(LINES, [json.dumps(e) for e in entries], ANSWERS)
                self.assertEqual(len(faults), count, faults)
                for fault in faults:
                    self.assertIn(text, fault)

    def test_answers_come_from_the_description(self):
        self.assertEqual(ANSWERS.kinds["WriteXMPToDisk"],
                         (("WriteXMPToDiskFinishedMessage",), (PREFIX + "WriteXMPToDiskStatus",)))
        self.assertEqual(ANSWERS.kinds["SelectAssets"], (None, (PREFIX + "SelectAssetsStatus",)))
        self.assertEqual(ANSWERS.task_only, {"FinishImportFile"})
        # An answering operation that the description lacks stops the soak before it starts.
        with self.assertRaisesRegex(ValueError, "NotifyRefreshXMPFinished"):
            Answers(DESCRIPTION, {"RefreshXMP": ANSWERED_BY["RefreshXMP"]})

    def test_a_seed_names_one_scenario(self):
        layout = Layout("/sentinel")
        # A few names in the shape of `ac-host describe`; the soak takes the host's own.
        vocabulary = Vocabulary({
            "stationMessages": {"requests": ["ImportXMPMessage", "AppExitResponseMessage"],
                                "notifications": [{"name": "IngestStartedMessage", "postedBy": []}]},
            "requests": [{"name": "ImportXMP", "event": "com.norvik.browser.event.ImportXMP", "answer": None}],
            "operations": [{"name": "NotifyIngestStarted", "arguments": ["taskID"]},
                           {"name": "NotifyAppExit", "arguments": ["taskID", "msgID"]}],
        })
        self.assertEqual(generate(7, layout, vocabulary), generate(7, layout, vocabulary))
        self.assertNotEqual(generate(7, layout, vocabulary)[0], generate(8, layout, vocabulary)[0])


if __name__ == "__main__":
    unittest.main()
