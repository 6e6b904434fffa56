#!/usr/bin/env python3
"""Validates message documents against the schema of the wire format (schema/).

Collects the documents, chooses the schema of each, and runs `xmllint --schema` on
them. Stops at the first invalid document: prints its origin, the file and
xmllint's message, and exits 1. Prints the count of documents validated otherwise.

Sources (any combination; each one given must yield at least one document, so that
a source that silently stopped producing cannot pass):
  --ac-host PATH --examples DIR  plays every DIR/*.jsonl with `ac-host run --seed 7`;
                                 takes the payload of every "panel" entry of the trace
                                 (what the plug-in sent) and of every "panel-event"
                                 action of the scenario (what the panel sent)
  --docs DIR                     every ```xml block of DIR/*.md
  --dump DIR                     the payloads the tests wrote (AC_PAYLOAD_DUMP_DIR)
  --documents DIR                every *.xml under DIR, for instance the requests a
                                 panel module's tests built (repeatable)
  --negative                     the table of wrong documents below: each must fail

Choosing the schema: by the root element. browserMessage, and the start-up request
(request, extensionID), go to schema/browserMessage.xsd. hostNotification goes to
schema/hostNotification-unescaped.xsd when its event is one that the plug-in sends
unescaped, to schema/hostNotification.xsd otherwise. The event of a file is the part
of its name after "--" (as the tests' dump names them); a document whose event is not
known (a docs block, a file without "--") counts as unescaped when it holds a CDATA
section, which only the unescaped form has.

A document is valid when xmllint reports it valid and reports nothing else: a
namespace error (an undeclared prefix) leaves xmllint's verdict "validates", but a
browser's namespace-aware parser rejects the whole document, so it counts as invalid.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCHEMA_DIR = os.path.join(ROOT, "schema")
REQUESTS = os.path.join(SCHEMA_DIR, "browserMessage.xsd")
PLAIN = os.path.join(SCHEMA_DIR, "hostNotification.xsd")
UNESCAPED = os.path.join(SCHEMA_DIR, "hostNotification-unescaped.xsd")

# The notifications that the plug-in sends in the unescaped form.
UNESCAPED_EVENTS = {
    "com.norvik.host.notification." + name
    for name in (
        "ImportXMPStatus",
        "ReadXMPFromDiskStatus",
        "ReadRoughCutFromDiskStatus",
        "CreateRoughCutStatus",
        "SaveAsset",
        "UpdateXMPWithCustomDataStatus",
    )
}

REQUEST_ROOTS = {"browserMessage", "request", "extensionID"}
BATCH = 200


class Invalid(Exception):
    pass


class Document:
    def __init__(self, origin, text, event=None, path=None):
        self.origin = origin  # where it came from, for the message
        self.text = text
        self.event = event
        self.path = path  # a file holding the text, once written


def root_name(text):
    """The name of the document element: the first start tag after the prolog."""
    body = re.sub(r"<\?.*?\?>|<!--.*?-->", "", text.lstrip("\ufeff"), flags=re.S)
    match = re.search(r"<([^\s/>!?]+)", body)
    return match.group(1) if match else None


def schema_for(document):
    root = root_name(document.text)
    if root in REQUEST_ROOTS:
        return REQUESTS
    if root == "hostNotification":
        if document.event is not None:
            return UNESCAPED if document.event in UNESCAPED_EVENTS else PLAIN
        return UNESCAPED if "<![CDATA[" in document.text else PLAIN
    raise Invalid("%s: not a message document (root element %r)" % (document.origin, root))


def run_xmllint(schema, paths):
    """(all valid, xmllint's output) for the files, validated in one run."""
    result = subprocess.run(
        ["xmllint", "--noout", "--nonet", "--schema", schema] + paths,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        universal_newlines=True,
    )
    verdicts = {path + " validates" for path in paths}
    lines = [line for line in result.stdout.splitlines() if line.strip()]
    clean = result.returncode == 0 and all(line in verdicts for line in lines) and len(lines) == len(paths)
    return clean, result.stdout


def validate(documents, scratch):
    """Validates the documents in order; raises Invalid at the first invalid one."""
    for index, document in enumerate(documents):
        if document.path is None:
            document.path = os.path.join(scratch, "%06d.xml" % index)
            with open(document.path, "w", encoding="utf-8", newline="") as out:
                out.write(document.text)
        document.schema = schema_for(document)
    start = 0
    while start < len(documents):
        # Consecutive documents of one schema in one run of xmllint.
        end = start
        while end < len(documents) and end - start < BATCH and documents[end].schema == documents[start].schema:
            end += 1
        batch = documents[start:end]
        clean, _ = run_xmllint(batch[0].schema, [d.path for d in batch])
        if not clean:
            for document in batch:
                ok, output = run_xmllint(document.schema, [document.path])
                if not ok:
                    raise Invalid(
                        "%s: invalid against %s\nfile: %s\n%s"
                        % (document.origin, os.path.relpath(document.schema, ROOT), document.path, output.rstrip())
                    )
            raise Invalid("xmllint failed on a batch but on none of its documents alone: %s" % batch[0].origin)
        start = end


# --- Sources -------------------------------------------------------------------


def from_examples(ac_host, directory):
    documents = []
    scenarios = sorted(f for f in os.listdir(directory) if f.endswith(".jsonl"))
    if not scenarios:
        raise Invalid("no scenario in %s" % directory)
    for name in scenarios:
        path = os.path.join(directory, name)
        with open(path, encoding="utf-8") as scenario:
            for number, line in enumerate(scenario, 1):
                if not line.strip():
                    continue
                action = json.loads(line)
                if action.get("action") == "panel-event":
                    documents.append(
                        Document("%s line %d (panel-event %s)" % (name, number, action["name"]), action["payload"],
                                 action["name"]))
        run = subprocess.run([ac_host, "run", "--seed", "7", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True)
        if run.returncode != 0:
            raise Invalid("ac-host run --seed 7 %s failed (%d): %s" % (name, run.returncode, run.stderr.strip()))
        for number, line in enumerate(run.stdout.splitlines(), 1):
            entry = json.loads(line)
            if entry.get("trace") == "panel":
                documents.append(
                    Document("%s trace line %d (panel %s)" % (name, number, entry["event"]), entry["payload"],
                             entry["event"]))
    return documents


def from_docs(directory):
    documents = []
    for name in sorted(f for f in os.listdir(directory) if f.endswith(".md")):
        with open(os.path.join(directory, name), encoding="utf-8") as page:
            lines = page.read().split("\n")
        block = None
        for number, line in enumerate(lines, 1):
            stripped = line.strip()
            if block is None and stripped == "```xml":
                block = (number, len(line) - len(line.lstrip()), [])
            elif block is not None and stripped == "```":
                start, indent, body = block
                documents.append(Document("docs/%s line %d" % (name, start), "\n".join(body)))
                block = None
            elif block is not None:
                # A block indented under a list item loses that indentation.
                block[2].append(line[block[1]:] if line[: block[1]].strip() == "" else line)
    return documents


def from_directory(directory, label):
    documents = []
    for base, _, files in os.walk(directory):
        for name in sorted(files):
            if not name.endswith(".xml"):
                continue
            path = os.path.join(base, name)
            with open(path, encoding="utf-8", newline="") as source:
                text = source.read()
            stem = name[: -len(".xml")]
            event = stem.split("--", 1)[1] if "--" in stem else None
            documents.append(Document("%s %s" % (label, os.path.relpath(path, directory)), text, event, path))
    documents.sort(key=lambda d: d.path)
    if not documents:
        raise Invalid("no *.xml document in %s" % directory)
    return documents


# --- Wrong documents -----------------------------------------------------------

GUID = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C01"
NOTE = "<hostNotification><browserID ID=\"panel-1\"/><msgID ID=\"" + GUID + "\"/>%s</hostNotification>"
REQUEST = "<browserMessage><msgID ID=\"" + GUID.lower() + "\"/>%s</browserMessage>"
TASK = "<taskID ID=\"%s\"/>"
ITEM = "<assetItem order=\"1\"><name>n</name><type>masterClip</type></assetItem>"
INFO = ("<assetMediaInfo><type>masterClip</type><fileMetadata><xmp>&lt;![CDATA[]]&gt;</xmp></fileMetadata>"
        "</assetMediaInfo>")

# (label, schema, the wrong document, the valid document it was made from). The valid
# one is checked too, so that each wrong one fails for its own fault.
NEGATIVE = [
    ("GUID in lower case from the host", PLAIN, NOTE % (TASK % GUID.lower()),
     NOTE % (TASK % GUID)),
    ("GUID in braces from the host", PLAIN, NOTE % (TASK % ("{" + GUID + "}")),
     NOTE % (TASK % GUID)),
    ("the null GUID written", PLAIN, NOTE % (TASK % "00000000-0000-0000-0000-000000000000"),
     NOTE % (TASK % GUID)),
    ("GUID text that is no GUID", REQUESTS, REQUEST % "<taskID ID=\"task-1\"/>",
     REQUEST % (TASK % ("{" + GUID + "}"))),
    ("GUID with one brace", REQUESTS, REQUEST % (TASK % ("{" + GUID)),
     REQUEST % (TASK % GUID)),
    ("unknown element in a notification", PLAIN, NOTE % "<result>OK</result><status>OK</status>",
     NOTE % "<result>OK</result>"),
    ("unknown element in a request", REQUESTS, REQUEST % "<allowExit>true</allowExit><allowexit>true</allowexit>",
     REQUEST % "<allowExit>true</allowExit>"),
    ("unknown attribute", REQUESTS, REQUEST % "<fileList><filePath path=\"a\" name=\"b\"/></fileList>",
     REQUEST % "<fileList><filePath path=\"a\"/></fileList>"),
    ("repeated element in a request", REQUESTS, REQUEST % "<result>OK</result><result>OK</result>",
     REQUEST % "<result>OK</result>"),
    ("notification children out of order", PLAIN, NOTE % "<result>OK</result><errorInfo>e</errorInfo>",
     NOTE % "<errorInfo>e</errorInfo><result>OK</result>"),
    ("asset item outside its list", REQUESTS, REQUEST % ITEM, REQUEST % ("<assetItemList>" + ITEM + "</assetItemList>")),
    ("list entry of another list", REQUESTS, REQUEST % ("<fileList>" + TASK % GUID + "</fileList>"),
     REQUEST % ("<taskIDList>" + TASK % GUID + "</taskIDList>")),
    ("media info directly in an item list", PLAIN, NOTE % ("<assetItemList>" + INFO + "</assetItemList>"),
     NOTE % ("<assetMediaInfoList>" + INFO + "</assetMediaInfoList>")),
    ("file time outside libraryMetadata in an action result", PLAIN,
     NOTE % ("<actionResultList><actionResult><result>OK</result><fileCreationTime>t</fileCreationTime>"
             "</actionResult></actionResultList>"),
     NOTE % ("<actionResultList><actionResult><result>OK</result><libraryMetadata><fileLastModificationTime>t"
             "</fileLastModificationTime><fileCreationTime>t</fileCreationTime></libraryMetadata></actionResult>"
             "</actionResultList>")),
    ("result word in the wrong letter case", PLAIN, NOTE % "<result>Ok</result>", NOTE % "<result>OK</result>"),
    ("result word that is no result", REQUESTS, REQUEST % "<result>Done</result>", REQUEST % "<result>Dirty</result>"),
    ("dirty state as an action result", PLAIN,
     NOTE % "<actionResultList><actionResult><result>Dirty</result></actionResult></actionResultList>",
     NOTE % "<actionResultList><actionResult><result>Ignore</result></actionResult></actionResultList>"),
    ("flag word 1", REQUESTS, REQUEST % "<deleteOnDisk>1</deleteOnDisk>", REQUEST % "<deleteOnDisk> true</deleteOnDisk>"),
    ("exact flag with white space", REQUESTS, REQUEST % "<mediaUseLocalFile> true</mediaUseLocalFile>",
     REQUEST % "<mediaUseLocalFile>true</mediaUseLocalFile>"),
    ("media type in the wrong letter case", REQUESTS,
     REQUEST % "<assetItemList><assetItem><type>MasterClip</type></assetItem></assetItemList>",
     REQUEST % "<assetItemList><assetItem><type>masterClip</type></assetItem></assetItemList>"),
    ("frame rate without its letter", REQUESTS,
     REQUEST % "<thumbnailRequest><startTime>3</startTime><frameRate>25</frameRate></thumbnailRequest>",
     REQUEST % "<thumbnailRequest><startTime>3</startTime><frameRate>f30000s1001</frameRate></thumbnailRequest>"),
    ("time without its frame rate from the host", PLAIN,
     NOTE % "<thumbnailRequest><clipPath>c</clipPath><startTime>3</startTime></thumbnailRequest>",
     NOTE % "<thumbnailRequest><clipPath>c</clipPath><startTime>3</startTime><frameRate>f254016000000</frameRate>"
            "</thumbnailRequest>"),
    ("item order 0 from the host", PLAIN,
     NOTE % "<assetItemList><assetItem order=\"0\"><type>subClip</type></assetItem></assetItemList>",
     NOTE % "<assetItemList><assetItem order=\"1\"><type>subClip</type></assetItem></assetItemList>"),
    ("two items at one position from the host", PLAIN,
     NOTE % ("<assetItemList>" + ITEM + ITEM + "</assetItemList>"),
     NOTE % ("<assetItemList>" + ITEM + ITEM.replace("order=\"1\"", "order=\"2\"") + "</assetItemList>")),
    ("two sub-items at one position from the host", PLAIN,
     NOTE % ("<assetItemList>" + ITEM.replace("</assetItem>", "<assetItemList>" + ITEM + ITEM + "</assetItemList></assetItem>")
             + "</assetItemList>"),
     NOTE % ("<assetItemList>" + ITEM.replace("</assetItem>", "<assetItemList>" + ITEM + "</assetItemList></assetItem>")
             + "</assetItemList>")),
    ("percentage -1 written", PLAIN, NOTE % "<percentage>-1</percentage>", NOTE % "<percentage>-10</percentage>"),
    ("metadata escaped only once in the plain form", PLAIN,
     NOTE % ("<assetMediaInfoList><assetMediaInfo><type>masterClip</type><fileMetadata><xmp>&lt;![CDATA[]]&gt;</xmp>"
             "<customMetadata>a &amp; b</customMetadata></fileMetadata></assetMediaInfo></assetMediaInfoList>"),
     NOTE % ("<assetMediaInfoList><assetMediaInfo><type>masterClip</type><fileMetadata><xmp>&lt;![CDATA[]]&gt;</xmp>"
             "<customMetadata>a &amp;amp; b</customMetadata></fileMetadata></assetMediaInfo></assetMediaInfoList>")),
    ("packet without its markers in the plain form", PLAIN,
     NOTE % ("<assetMediaInfoList>" + INFO.replace("&lt;![CDATA[]]&gt;", "<![CDATA[<x/>]]>") + "</assetMediaInfoList>"),
     NOTE % ("<assetMediaInfoList>" + INFO + "</assetMediaInfoList>")),
    ("markup in a name in the plain form", PLAIN,
     NOTE % "<assetItemList><assetItem order=\"1\"><name><b>x</b></name><type>subClip</type></assetItem></assetItemList>",
     NOTE % "<assetItemList><assetItem order=\"1\"><name>&lt;b&gt;x&lt;/b&gt;</name><type>subClip</type></assetItem>"
            "</assetItemList>"),
    ("undeclared prefix in the unescaped form", UNESCAPED, NOTE % "<errorInfo><b:i>x</b:i></errorInfo>",
     NOTE % "<errorInfo><i>x</i></errorInfo>"),
    ("start-up document missing an element", PLAIN,
     "<hostNotification><Id>x</Id><preferences directory=\"p\"/><java homePath=\"\"/></hostNotification>",
     "<hostNotification><Id>x</Id><preferences directory=\"p\"/><application directory=\"a\"/><java homePath=\"\"/>"
     "</hostNotification>"),
    ("start-up document mixed with a notification", PLAIN,
     "<hostNotification><Id>x</Id><preferences directory=\"p\"/><application directory=\"a\"/><java homePath=\"\"/>"
     "<result>OK</result></hostNotification>",
     "<hostNotification><Id>x</Id><preferences directory=\"p\"/><application directory=\"a\"/><java homePath=\"\"/>"
     "</hostNotification>"),
    ("start-up request holding markup in the identifier", REQUESTS,
     "<request><extensionID>a&amp;b</extensionID></request>", "<request><extensionID>a.b</extensionID></request>"),
    ("request only the host writes", REQUESTS, REQUEST % "<host ID=\"TSSL\"/>", REQUEST % "<result>OK</result>"),
    ("request part in a notification", PLAIN,
     NOTE % "<event><eventType>INFO</eventType></event>", NOTE % "<result>OK</result>"),
]


def run_negative(scratch):
    for index, (label, schema, wrong, valid) in enumerate(NEGATIVE):
        for kind, text in (("valid", valid), ("wrong", wrong)):
            path = os.path.join(scratch, "negative-%02d-%s.xml" % (index, kind))
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            ok, output = run_xmllint(schema, [path])
            if kind == "valid" and not ok:
                raise Invalid("negative table, %r: the valid document does not validate\n%s" % (label, output))
            if kind == "wrong" and ok:
                raise Invalid("negative table, %r: the wrong document validates against %s"
                              % (label, os.path.relpath(schema, ROOT)))
    return len(NEGATIVE)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ac-host")
    parser.add_argument("--examples")
    parser.add_argument("--docs")
    parser.add_argument("--dump")
    parser.add_argument("--documents", action="append", default=[])
    parser.add_argument("--negative", action="store_true")
    args = parser.parse_args()
    if bool(args.ac_host) != bool(args.examples):
        parser.error("--ac-host and --examples go together")

    counts = []
    try:
        with tempfile.TemporaryDirectory(prefix="validate-payloads-") as scratch:
            sources = []
            if args.examples:
                sources.append(("example payloads", from_examples(args.ac_host, args.examples)))
            if args.docs:
                sources.append(("docs examples", from_docs(args.docs)))
            if args.dump:
                sources.append(("test payloads", from_directory(args.dump, "test payload")))
            for directory in args.documents:
                sources.append(("documents of " + directory, from_directory(directory, "document")))
            for label, documents in sources:
                if not documents:
                    raise Invalid("no document among the %s" % label)
                directory = os.path.join(scratch, "source-%d" % len(counts))
                os.makedirs(directory)
                validate(documents, directory)
                counts.append("%d %s" % (len(documents), label))
            if args.negative:
                counts.append("%d wrong documents refused" % run_negative(scratch))
    except Invalid as invalid:
        print("validate-payloads: %s" % invalid, file=sys.stderr)
        return 1
    if not counts:
        parser.error("nothing to validate")
    print("validate-payloads: valid: " + ", ".join(counts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
