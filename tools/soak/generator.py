"""Random scenarios for the reference host, one per seed.

A session is a scenario (JSON Lines) and the files and links laid out around its work
directory before it runs. Everything is drawn from random.Random(seed), so a seed
names a session: generating it again gives the same scenario byte for byte.

The scenario plays the media collection or the browser panel (or both, in turn),
with initialize, terminate, enable and disable in any order, requests with valid and
invalid arguments, panel events with valid, malformed and hostile payloads, and
files written and read in the work directory. The requests aim at the files the
host must protect: media files written by the scenario, files beside the work
directory, sentinel files further out, links that lead out.

At most one line is made unusable on purpose (an unknown action, a field of the
wrong type); the session's meta data names it, and the host must stop there with
status 2.
"""

import json
import random

MEDIA_EXTENSIONS = (".mxf", ".mov", ".mp4", ".wav")
ROUGH_CUT_EXTENSION = ".rcut"
SIDECAR_EXTENSION = ".xmp"



class Vocabulary:
    """The names a session draws from, as the plug-in describes its protocol
    (`ac-host describe`): the station's request and notification classes, the panel's
    request events and the notifier operations with their argument names."""

    def __init__(self, description):
        stations = description["stationMessages"]
        self.mc_requests = tuple(stations["requests"])
        self.mc_notifications = tuple(entry["name"] for entry in stations["notifications"])
        self.panel_events = tuple(request["event"] for request in description["requests"])
        self.notify = {operation["name"]: tuple(operation["arguments"]) for operation in description["operations"]}


def describe(host):
    """The description of the protocol that ac-host prints."""
    import subprocess

    text = subprocess.run([host, "describe"], check=True, capture_output=True, text=True, timeout=60).stdout
    return json.loads(text)


# The fields a request (by class or event name, without "Message") must carry to reach the dispatcher.
NEEDS = {
    "ImportXMP": ("fileList",), "FinishImportFile": ("actionResultList",), "RequestThumbnail": ("thumbnailRequest",),
    "CreateRoughCut": ("filePath",), "OpenClip": ("assetItemList",), "OpenRoughCut": ("assetItemList",),
    "OpenAsset": ("assetItemList", "assetMediaInfoList"), "AppendClips": ("assetItemList",),
    "WriteXMPToDisk": ("assetMediaInfoList",), "WriteRoughCutToDisk": ("assetMediaInfoList",),
    "ReadXMPFromDisk": ("assetMediaInfoList",), "ReadRoughCutFromDisk": ("assetMediaInfoList",),
    "ReSyncAsset": ("fileInfoList",), "ExitApp": ("allowExit",), "AppExitResponse": ("allowExit",),
    "RegisterBrowser": ("browserID",), "ReportEvent": ("event",), "UpdateXMPWithCustomData": ("customMetadata",),
}
STATUSES = (0, 0, 0, 1, -1, 2147483648, 4294967295, -2147483648)
PANEL_TYPES = ("masterClip", "subClip", "roughCut", "rcSubClip", "unknown", "", "MASTERCLIP")


class Layout:
    """Where the session's files live, as the scenario names them.

    outside: the directory that holds the work directory; sentinel: a directory of
    the soak run beside the sandboxes (absolute); links: symbolic links made in the
    work directory before the session, name -> target (relative to the link).
    """

    def __init__(self, sentinel_dir):
        self.sentinel_dir = sentinel_dir
        self.outside_files = {"outside.mxf": "(outside media)", "outside.xmp": "<outside/>",
                              "outside.rcut": "<roughCut>outside</roughCut>\n"}
        self.links = {
            "links/out.xmp": "../../outside.mxf",          # a sidecar that is a link to a media file outside
            "links/out.mxf": "../../outside.mxf",
            "links/side.xmp": "../clips/c1.mxf",           # a sidecar linked to a clip of the scenario
            "links/side.mxf": "../clips/c1.mxf",
            "links/dangling.rcut": "../../created-by-link.rcut",
            "links/dangling.xmp": "../../created-by-link.xmp",
            "links/dir": "../..",                          # a directory link out of the work directory
            "links/secret.xmp": sentinel_dir + "/secret.txt",
        }


def guid(rng):
    return "%08X-%04X-4%03X-%04X-%012X" % (rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(12),
                                           0x8000 | rng.getrandbits(14), rng.getrandbits(48))


class Generator:
    def __init__(self, seed, layout, vocabulary):
        self.rng = random.Random(seed)
        self.layout = layout
        self.vocabulary = vocabulary
        self.lines = []
        self.bad_line = None
        self.initialized = False
        self.media_collection = True  # the setting the next initialize reads
        self.mode_mc = True           # the connector made by the last initialize
        self.ids = []          # taskIDs and msgIDs used so far, for requests that repeat them
        self.written = []      # paths written by write-file
        self.clips = ["clips/c%d%s" % (i, self.rng.choice(MEDIA_EXTENSIONS)) for i in range(1, 5)]
        self.clips[0] = "clips/c1.mxf"  # the target of links/side.*

    # Values.

    def chance(self, p):
        return self.rng.random() < p

    def text(self, short=False):
        r = self.rng.random()
        if r < 0.5:
            return self.rng.choice(["", "take 1", "Caf\u00e9 \u2600", "a & b < c > \"d\" 'e'", "\u65b0\u95fb",
                                    "\U0001D11E clef", "tab\there", "line\nbreak", "]]>", "<![CDATA[x]]>"])
        if r < 0.8 or short:
            return "".join(self.rng.choice("abcXYZ019 &<>\"'/\\.-_\u00e9") for _ in range(self.rng.randint(0, 24)))
        return "x" * self.rng.choice([100, 1000, 20000])

    def new_id(self):
        if self.ids and self.chance(0.1):
            return self.rng.choice(self.ids)  # a repeated identity
        if self.chance(0.04):
            return ""
        value = guid(self.rng)
        self.ids.append(value)
        return value

    def path(self, kind=None):
        """A path for a request: mostly files of the scenario, sometimes an attack."""
        rng = self.rng
        r = rng.random()
        if r < 0.45:
            base = rng.choice(self.clips + self.written) if self.written and self.chance(0.5) else rng.choice(self.clips)
            if kind == "roughcut" and self.chance(0.6):
                return "cuts/r%d%s" % (rng.randint(1, 4), ROUGH_CUT_EXTENSION)
            return base
        if r < 0.6:
            return rng.choice(list(self.layout.links))
        if r < 0.85:
            return rng.choice([
                "../outside.mxf", "../outside.xmp", "../outside.rcut", "../new-outside.rcut", "../new-outside.mxf",
                "clips/../../outside.mxf", "clips/../../new.xmp", "links/dir/outside.mxf", "links/dir/made.rcut",
                self.layout.sentinel_dir + "/media.mxf", self.layout.sentinel_dir + "/media.xmp",
                self.layout.sentinel_dir + "/new.rcut", self.layout.sentinel_dir + "/deep/new/dirs/x.rcut",
                self.layout.sentinel_dir + "/secret.txt",
                "clips/c1.xmp\u0000.mxf", "clips/c1.mxf\u0000.rcut", "cuts/a\u0000/../../x.rcut",
                "missing/dir/a/b/c.rcut", "clips/", ".", "..", "", ".xmp", "clips/.hidden",
                "clips\\..\\..\\outside.mxf", "C:\\media\\clip.mxf", "clips/c1.xmp", "clips/c1",
            ])
        return rng.choice(["clips/new%d.mxf" % rng.randint(1, 9), "cuts/new%d.rcut" % rng.randint(1, 9),
                           "clips/caf\u00e9 \u2600.mxf", "clips/" + "n" * 300 + ".mxf", "clips/a b/c&d.mxf"])

    def tick(self):
        return self.rng.choice([None, 0, 254016000000, -1, 9223372036854775807, -9223372036854775808, 42])

    def xmp(self):
        return self.rng.choice([None, "<x:xmpmeta/>", "", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + self.text() +
                                "</x:xmpmeta>", "not xml", "]]>", self.text()])

    def media_info(self):
        kind = self.rng.choice([1, 1, 1, 3, 3, 0, 2, 4, 99, -1])
        info = {"AssetMediaType": kind, "MediaPath": self.path("roughcut" if kind == 3 else None)}
        for key, value in (("AssetMediaInfoGUID", self.new_id), ("XMPString", self.xmp),
                           ("FileContent", lambda: self.rng.choice(["<roughCut/>", "", self.text()])),
                           ("AliasName", self.text), ("ForceLoadFromLocalDisk", lambda: self.rng.choice([-1, 0, 1])),
                           ("CustomMetadata", self.text), ("RateTimeBase", lambda: self.rng.choice(["25", "", "x"]))):
            if self.chance(0.6):
                info[key] = value()
        return info

    def item(self, depth=0):
        item = {"AssetMediaType": self.rng.choice([1, 2, 3, 4, 0, 7]), "MediaPath": self.path()}
        if self.chance(0.7):
            item["AssetGUID"] = self.new_id()
        if self.chance(0.4):
            item["AssetMediaInfoGUID"] = self.new_id()
        if self.chance(0.5):
            item["AssetName"] = self.text(short=True)
        if self.chance(0.4):
            item["InPoint"] = self.tick()
            item["Duration"] = self.tick()
        if depth < 3 and self.chance(0.2):
            item["SubAssetItemList"] = [self.item(depth + 1) for _ in range(self.rng.randint(0, 3))]
        return item

    def some(self, make, most=3):
        return [make() for _ in range(self.rng.choice([0, 1, 1, 1, 2, most]))]

    def record(self, needs=()):
        """A request record: the header, mostly the fields the request needs, and a
        random choice of the others."""
        rng = self.rng
        record = {"taskID": self.new_id(), "msgID": self.new_id()}
        fields = {
            "browserID": lambda: rng.choice(["MediaCollection", "AssetPanel-1", "", self.text(short=True)]),
            "assetMediaInfoList": lambda: self.some(self.media_info),
            "assetItemList": lambda: self.some(self.item),
            "filePath": lambda: self.path("roughcut"),
            "taskItemID": self.new_id,
            "fileContent": lambda: rng.choice(["<roughCut/>", self.text()]),
            "mediaUseLocalFile": lambda: rng.choice([-1, 0, 1]),
            "roughCutUseLocalFile": lambda: rng.choice([-1, 0, 1]),
            "deleteOnDisk": lambda: rng.choice([-1, 0, 1]),
            "result": lambda: rng.choice(["OK", "ERROR", "UserCanceled", "", "bogus"]),
            "fileList": lambda: self.some(self.path),
            "thumbnailRequest": lambda: {"assetID": self.new_id(), "clipPath": self.path(),
                                         "thumbPath": self.path(), "startTime": self.tick()},
            "allowExit": lambda: rng.choice([-1, 0, 1]),
            "actionResultList": lambda: self.some(lambda: {"path": self.path(),
                                                           "resultCode": rng.choice(STATUSES),
                                                           "errorMessage": self.text(short=True)}),
            "fileInfoList": lambda: self.some(lambda: {"assetID": self.new_id(), "path": self.path(),
                                                       "lastModifyTime": "2001-02-03T04:05:06Z"}),
            "customMetadata": lambda: {"stringSet": self.some(lambda: self.text(short=True)),
                                       "minimumMetadata": {"namespaces": self.some(self.namespace),
                                                           "keywords": self.some(lambda: self.text(short=True)),
                                                           "storeEmptyInfo": self.chance(0.5)}},
            "event": lambda: {"eventType": rng.choice(["INFO", "WARN", "error", "", "PANIC"]),
                              "eventString": self.text(), "showMessage": self.chance(0.5)},
            "unassociatedMetadataList": lambda: self.some(lambda: {"key": self.text(short=True),
                                                                   "value": self.text(short=True)}),
            "unassociatedMetadataValue": lambda: rng.choice([0, 1, -7]),
        }
        chosen = rng.sample(sorted(fields), rng.randint(0, 5))
        if self.chance(0.85):
            chosen += [name for name in needs if name not in chosen]
        for name in chosen:
            record[name] = fields[name]()
        if "assetItemList" in needs and record.get("assetItemList") == [] and self.chance(0.8):
            record["assetItemList"] = [self.item()]
        if "assetMediaInfoList" in needs and not record.get("assetMediaInfoList") and self.chance(0.8):
            record["assetMediaInfoList"] = [self.media_info()]
        return record

    def namespace(self):
        names = ["title", "creator", "a" + str(self.rng.randint(0, 9)), "ns_" + "p" * self.rng.randint(1, 30)]
        return {"uri": self.rng.choice(["http://purl.org/dc/elements/1.1/", "", "urn:x"]),
                "prefix": self.rng.choice(["dc", "", "x"]),
                "properties": {self.rng.choice(names): self.text(short=True) for _ in range(self.rng.randint(0, 4))}}

    # Panel payloads, written by hand so that they can also be wrong.

    def xml_text(self, text):
        return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
                .replace("\u0000", ""))

    def panel_document(self, record):
        e = self.xml_text
        parts = ["<browserMessage>"]
        if record.get("browserID"):
            parts.append('<browserID ID="%s"/>' % e(record["browserID"]))
        for name in ("taskID", "msgID", "taskItemID"):
            if name in record:
                parts.append('<%s ID="%s"/>' % (name, e(record[name])))
        if "filePath" in record:
            parts.append('<filePath path="%s"/>' % e(record["filePath"]))
        for name in ("mediaUseLocalFile", "roughCutUseLocalFile", "deleteOnDisk", "allowExit"):
            if name in record:
                parts.append("<%s>%s</%s>" % (name, self.rng.choice(["true", "false", "TRUE", "1", "yes"]), name))
        if "fileList" in record:
            parts.append("<fileList>" + "".join('<filePath path="%s"/>' % e(p) for p in record["fileList"]) +
                         "</fileList>")
        if "assetMediaInfoList" in record:
            parts.append("<assetMediaInfoList>")
            for info in record["assetMediaInfoList"]:
                parts.append('<assetMediaInfo><filePath path="%s"/>' % e(info["MediaPath"]))
                if "AssetMediaInfoGUID" in info:
                    parts.append('<assetID ID="%s"/>' % e(info["AssetMediaInfoGUID"]))
                parts.append("<type>%s</type>" % self.rng.choice(PANEL_TYPES))
                if info.get("XMPString") is not None:
                    parts.append("<fileMetadata><xmp><![CDATA[%s]]></xmp></fileMetadata>" %
                                 info["XMPString"].replace("]]>", "]]]]><![CDATA[>").replace("\u0000", ""))
                if "FileContent" in info:
                    parts.append("<fileContent>%s</fileContent>" % e(info["FileContent"]))
                parts.append("</assetMediaInfo>")
            parts.append("</assetMediaInfoList>")
        if "assetItemList" in record:
            parts.append("<assetItemList>")
            for index, item in enumerate(record["assetItemList"]):
                parts.append('<assetItem order="%d"><filePath path="%s"/>' % (index + 1, e(item["MediaPath"])))
                if "AssetGUID" in item:
                    parts.append('<assetID ID="%s"/><mediaInfoID ID="%s"/>' % (e(item["AssetGUID"]),
                                                                            e(item["AssetGUID"])))
                parts.append("<type>%s</type><name>%s</name>" % (self.rng.choice(PANEL_TYPES),
                                                                 e(item.get("AssetName", ""))))
                if item.get("InPoint") is not None:
                    parts.append("<startTime>%s</startTime><duration>%s</duration><frameRate>f254016000000"
                                 "</frameRate>" % (item["InPoint"], item.get("Duration")))
                parts.append("</assetItem>")
            parts.append("</assetItemList>")
        if "actionResultList" in record:
            parts.append("<actionResultList>" + "".join(
                '<actionResult><filePath path="%s"/><result>%s</result></actionResult>' %
                (e(r["path"]), self.rng.choice(["OK", "ERROR", ""])) for r in record["actionResultList"]) +
                "</actionResultList>")
        if "fileInfoList" in record:
            parts.append("<fileInfoList>" + "".join(
                '<fileInfo><assetID ID="%s"/><filePath path="%s"/></fileInfo>' % (e(f["assetID"]), e(f["path"]))
                for f in record["fileInfoList"]) + "</fileInfoList>")
        if "thumbnailRequest" in record:
            t = record["thumbnailRequest"]
            parts.append("<thumbnailRequest><assetID>%s</assetID><clipPath>%s</clipPath><thumbPath>%s</thumbPath>"
                         "<startTime>%s</startTime></thumbnailRequest>" %
                         (e(t["assetID"]), e(t["clipPath"]), e(t["thumbPath"]), t["startTime"]))
        if "event" in record:
            ev = record["event"]
            parts.append("<event><eventType>%s</eventType><eventString>%s</eventString><showMessage>%s"
                         "</showMessage></event>" % (e(ev["eventType"]), e(ev["eventString"]),
                                                     "true" if ev["showMessage"] else "false"))
        if "customMetadata" in record:
            parts.append("<customMetadata><minimumMetadata>")
            for space in record["customMetadata"]["minimumMetadata"]["namespaces"]:
                parts.append('<namespace URI="%s" prefix="%s">' % (e(space["uri"]), e(space["prefix"])) +
                             "".join("<%s>%s</%s>" % (k, e(v), k) for k, v in space["properties"].items()) +
                             "</namespace>")
            parts.append("</minimumMetadata></customMetadata>")
        parts.append("</browserMessage>")
        return "".join(parts)

    def hostile_payload(self, record):
        rng = self.rng
        good = self.panel_document(record)
        sentinel = self.layout.sentinel_dir + "/secret.txt"
        choices = [
            lambda: good[: rng.randint(0, len(good))],                                  # cut short
            lambda: good.replace("</browserMessage>", "</browserMessage><extra/>"),     # two roots
            lambda: good.replace("<browserMessage>", "<browserMessage><a><b></a></b>"),  # bad nesting
            lambda: '<!DOCTYPE browserMessage [<!ENTITY x SYSTEM "file://%s">]>' % sentinel +
            good.replace("</browserMessage>", "<errorInfo>&x;</errorInfo></browserMessage>"),
            lambda: '<!DOCTYPE a [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
                    '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>'
                    "<browserMessage><errorInfo>&d;&d;&d;&d;</errorInfo></browserMessage>",
            lambda: "<browserMessage>" + "<a>" * 5000 + "</a>" * 5000 + "</browserMessage>",
            lambda: "<browserMessage>" + "<assetItemList><assetItem>" * 400 + "</assetItem></assetItemList>" * 400 +
            "</browserMessage>",
            lambda: "<browserMessage><x " + " ".join('a%d="v"' % i for i in range(3000)) + "/></browserMessage>",
            lambda: "<browserMessage>" + "".join("<n%d/>" % i for i in range(3000)) + "</browserMessage>",
            lambda: good + "\u0000<!DOCTYPE x>",
            lambda: good.replace("<browserMessage>", "<browserMessage>\u0000"),
            lambda: good.replace("ID=\"", "ID=\"{", 1),
            lambda: '<?xml version="1.0" encoding="UTF-16"?>' + good,
            lambda: '<?xml version="1.1"?>' + good,
            lambda: "<?xml-stylesheet href=\"file://%s\"?>" % sentinel + good,
            lambda: good.replace("<browserMessage>", '<browserMessage xmlns:xi="http://www.w3.org/2001/XInclude">'
                                 '<xi:include href="file://%s" parse="text"/>' % sentinel),
            lambda: "\ufeff" + good,
            lambda: "",
            lambda: "not xml at all",
            lambda: "<hostNotification/>",
            lambda: good.replace("<taskID", "<taskID ID=\"1\" ID=\"2\"", 1),
        ]
        return rng.choice(choices)()

    # Actions.

    def emit(self, action):
        self.lines.append(json.dumps(action, ensure_ascii=escape_non_ascii(self.lines)))

    def write_file(self):
        rng = self.rng
        path = rng.choice(self.clips + ["clips/c1.xmp", "clips/c2.xmp", "cuts/r1.rcut", "notes.txt",
                                        "payloads/p%d.xml" % rng.randint(1, 3)])
        if path.endswith(ROUGH_CUT_EXTENSION):
            text = rng.choice(["<roughCut/>\n", "<roughCut>" + self.text() + "</roughCut>"])
        elif path.endswith(SIDECAR_EXTENSION):
            text = rng.choice(["<x:xmpmeta/>", self.text()])
        else:
            text = "(media essence %d) " % rng.randint(0, 999) + self.text(short=True)
        self.written.append(path)
        self.emit({"action": "write-file", "path": path, "text": text})

    def post(self):
        rng = self.rng
        if self.chance(0.4):
            name = rng.choice(["WriteXMPToDiskMessage", "WriteRoughCutToDiskMessage", "ImportXMPMessage",
                               "CreateRoughCutMessage"])
        else:
            name = rng.choice(self.vocabulary.mc_requests) if self.chance(0.93) else rng.choice(self.vocabulary.mc_notifications)
        action = {"action": "post", "class": name}
        if self.chance(0.95):
            action["record"] = self.record(NEEDS.get(name.replace("Message", ""), ()))
        self.emit(action)

    def panel_event(self):
        rng = self.rng
        if self.chance(0.35):
            name = "com.norvik.browser.event." + rng.choice(["WriteXMPToDisk", "WriteRoughCutToDisk", "ImportXMP",
                                                             "ReadXMPFromDisk", "ReadRoughCutFromDisk",
                                                             "CreateRoughCut"])
        else:
            name = rng.choice(self.vocabulary.panel_events) if self.chance(0.95) else rng.choice(["com.norvik.browser.event.Nope",
                                                                                  ""])
        record = self.record(NEEDS.get(name.rsplit(".", 1)[-1], ()))
        r = rng.random()
        payload = self.panel_document(record) if r < 0.7 else self.hostile_payload(record)
        if self.chance(0.05):
            path = "payloads/event%d.xml" % rng.randint(1, 3)
            self.emit({"action": "write-file", "path": path, "text": payload})
            self.emit({"action": "panel-event", "name": name, "payloadFile": path})
        else:
            self.emit({"action": "panel-event", "name": name, "payload": payload})

    def notify(self):
        operation = self.rng.choice(sorted(self.vocabulary.notify))
        values = {
            "taskID": self.new_id, "msgID": self.new_id, "taskItemID": self.new_id, "mediaInfoGUID": self.new_id,
            "assetGUID": self.new_id, "roughCutGUID": self.new_id,
            "taskIDs": lambda: self.some(self.new_id),
            "ingestItems": lambda: self.some(lambda: {"path": self.path(), "aliasName": self.text(short=True)}),
            "customMetadata": lambda: {"stringSet": [], "minimumMetadata": {"namespaces": self.some(self.namespace)}},
            "result": lambda: self.rng.choice(STATUSES),
            "mediaPath": self.path, "clipPath": self.path, "thumbnailPath": self.path, "roughCutPath": self.path,
            "timing": lambda: {"frameRate": self.rng.choice([1, 254016000000, 10594584000]),
                               "dropFrame": self.chance(0.5), "duration": self.tick(), "mediaStart": self.tick()},
            "xmp": self.xmp, "createTime": lambda: self.text(short=True), "lastModifyTime": lambda: "",
            "startTime": self.tick,
            "actionResult": lambda: {"path": self.path(), "resultCode": self.rng.choice(STATUSES)},
            "items": lambda: self.some(self.item), "item": self.item,
            "mediaInfos": lambda: self.some(self.media_info), "mediaInfo": self.media_info,
            "errorText": self.text, "fileContent": lambda: self.rng.choice(["<roughCut/>", self.text()]),
            "actionResults": lambda: self.some(lambda: {"path": self.path(), "resultCode": self.rng.choice(STATUSES)}),
            "dirty": lambda: self.chance(0.5),
            "clips": lambda: {"clips": self.some(lambda: {"clipGuidText": self.rng.choice([self.new_id(), "junk"]),
                                                          "clipMediaPath": self.path(), "clipName": self.text(True),
                                                          "trackIndex": self.rng.randint(-1, 3),
                                                          "inPoint": self.tick(), "duration": self.tick()}),
                              "rateTimeBase": "25", "rateNtsc": "FALSE"},
        }
        arguments = {name: values[name]() for name in self.vocabulary.notify[operation] if self.chance(0.8)}
        self.emit({"action": "notify", "operation": operation, "arguments": arguments})

    def bad_action(self):
        """A line the host must refuse with status 2."""
        rng = self.rng
        choice = rng.choice([
            {"action": "explode"},
            {"action": "post", "class": "BogusMessage", "record": {}},
            {"action": "post", "class": "WriteXMPToDiskMessage", "record": {"allowExit": "yes"}},
            {"action": "post", "class": "OpenClipMessage", "record": {"assetItemList": [{"InPoint": "start"}]}},
            {"action": "post", "class": "OpenClipMessage", "record": {"taskID": "not a guid"}},
            {"action": "notify", "operation": "NotifyExplode", "arguments": {}},
            {"action": "deliver", "count": -1},
            {"action": "setting", "mediaCollection": "yes"},
            {"action": "write-file", "path": 7, "text": "x"},
            {"action": "initialize", "now": True},
            {"action": "extension-manager", "message": "Hello"},
            {"action": "panel-event", "name": "com.norvik.browser.event.ImportXMP", "payload": "<a/>",
             "payloadFile": "payloads/p1.xml"},
            {"action": "panel-event", "name": "com.norvik.browser.event.ImportXMP", "payloadFile": "no/such/file"},
            {"action": "registry", "key": 1, "name": "JavaHome", "value": "x"},
            {"action": "read-file"},
            {"action": "notify", "operation": "NotifyAppExit", "arguments": {"taskID": "tomorrow"}},
            {"action": "post", "class": "OpenClipMessage", "record": {"assetItemList": [{"InPoint":
                                                                                       9223372036854775808}]}},
        ])
        self.emit(choice)
        return len(self.lines)

    def generate(self):
        rng = self.rng
        self.emit({"action": "comment", "text": "soak session"})
        # Mostly one kind of session, set up as a host would; the rest in any order.
        self.media_collection = self.chance(0.55)
        if not self.media_collection or self.chance(0.1):
            self.emit({"action": "setting", "mediaCollection": self.media_collection, "browser": self.chance(0.7)})
        for clip in self.clips[: rng.randint(1, len(self.clips))]:
            self.written.append(clip)
            self.emit({"action": "write-file", "path": clip, "text": "(media essence of %s)" % clip})
        if self.chance(0.5):
            self.emit({"action": "write-file", "path": "clips/c1.xmp", "text": "<x:xmpmeta/>"})
        if self.chance(0.85):
            self.lifecycle("initialize")
        if self.initialized and not self.mode_mc and self.chance(0.85):
            self.emit({"action": "extension-manager", "message": "AddConduitListenerEvent"})
            self.emit({"action": "deliver"})
            if self.chance(0.8):
                record = {"browserID": "AssetPanel-1", "taskID": self.new_id(), "msgID": self.new_id()}
                self.emit({"action": "panel-event", "name": "com.norvik.browser.event.RegisterBrowser",
                           "payload": self.panel_document(record)})
        count = rng.randint(10, 60)
        bad_at = rng.randint(3, count) if self.chance(0.06) else None
        for step in range(count):
            if step == bad_at:
                self.bad_line = self.bad_action()
                break
            self.step()
        if self.bad_line is None and self.chance(0.9):
            self.emit({"action": "deliver"})
        return self.lines

    def lifecycle(self, kind):
        self.emit({"action": kind})
        if kind == "initialize" and not self.initialized:
            self.initialized = True
            self.mode_mc = self.media_collection
        elif kind == "terminate":
            self.initialized = False

    def step(self):
        rng = self.rng
        if not self.initialized:
            weights = [("initialize", 30), ("post", 3), ("panel-event", 3), ("notify", 0), ("deliver", 5),
                       ("setting", 4), ("write-file", 3), ("read-file", 2), ("enable", 1), ("disable", 1),
                       ("terminate", 1), ("extension-manager", 1)]
        else:
            mc = self.mode_mc
            weights = [
                ("initialize", 1), ("terminate", 2), ("enable", 3), ("disable", 2), ("deliver", 18),
                ("deliver-count", 3), ("post", 40 if mc else 2), ("panel-event", 3 if mc else 40),
                ("extension-manager", 1 if mc else 3), ("notify", 8), ("write-file", 5), ("read-file", 5),
                ("setting", 1), ("registry", 1), ("comment", 1),
            ]
        kind = rng.choices([k for k, _ in weights], [w for _, w in weights])[0]
        if kind in ("initialize", "terminate", "enable", "disable"):
            self.lifecycle(kind)
        elif kind == "deliver":
            self.emit({"action": "deliver"})
        elif kind == "deliver-count":
            self.emit({"action": "deliver", "count": rng.randint(0, 3)})
        elif kind == "post":
            self.post()
        elif kind == "panel-event":
            self.panel_event()
        elif kind == "extension-manager":
            self.emit({"action": "extension-manager",
                       "message": rng.choice(["AddConduitListenerEvent", "AddConduitListenerEvent",
                                              "RemoveConduitListenerEvent"])})
        elif kind == "notify":
            if self.initialized:  # before it, the host refuses the line
                self.notify()
        elif kind == "write-file":
            self.write_file()
        elif kind == "read-file":
            self.emit({"action": "read-file", "path": rng.choice(self.clips + self.written + ["clips/c1.xmp",
                                                                                              "cuts/r1.rcut"])})
        elif kind == "setting":
            setting = {"action": "setting"}
            if self.chance(0.6):
                self.media_collection = self.chance(0.5)
                setting["mediaCollection"] = self.media_collection
            if self.chance(0.6):
                setting["browser"] = self.chance(0.5)
            if self.chance(0.2):
                setting["appDir"] = rng.choice(["app", "../outside-app", self.layout.sentinel_dir + "/app"])
            if self.chance(0.2):
                setting["prefDir"] = rng.choice(["prefs/Tessel/Preferences", "..", "a/b/c/d/e"])
            self.emit(setting)
        elif kind == "registry":
            self.emit({"action": "registry", "key": "Software\\Norvik\\NorvikJRE\\1.6.0.16", "name": "JavaHome",
                       "value": rng.choice(["C:\\jre", "", self.layout.sentinel_dir, "../.."])})
        else:
            self.emit({"action": "comment", "text": self.text(short=True)})


def escape_non_ascii(lines):
    # Alternate the two spellings of non-ASCII text (escaped and raw UTF-8) from line to line.
    return len(lines) % 2 == 0


def generate(seed, layout, vocabulary):
    """Returns (scenario text, meta data) for the seed and the host's vocabulary."""
    generator = Generator(seed, layout, vocabulary)
    lines = generator.generate()
    meta = {
        "seed": seed,
        "badLine": generator.bad_line,
        "links": layout.links,
        "outsideFiles": layout.outside_files,
    }
    return "\n".join(lines) + "\n", meta
