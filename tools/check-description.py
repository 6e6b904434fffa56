#!/usr/bin/env python3
"""Checks the schema's element lists and the docs' field lists and tables against the plug-in's
one description of the protocol (`ac-host describe`): an element or a field named in
one place and not the other fails here, with both lists.

    check-description.py --ac-host PATH [--root REPOSITORY]
"""
import argparse
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

XS = "{http://www.w3.org/2001/XMLSchema}"


def child_elements(node):
    """The element names a schema type or group allows as children, through its
    sequences and choices but not into the children's own types."""
    names = []
    for child in node:
        if child.tag == XS + "element":
            if child.get("name") not in names:
                names.append(child.get("name"))
        elif child.tag in (XS + "sequence", XS + "choice", XS + "all", XS + "complexType"):
            for name in child_elements(child):
                if name not in names:
                    names.append(name)
    return names


def find(schema, kind, name):
    for node in schema.iter(XS + kind):
        if node.get("name") == name:
            return node
    raise SystemExit(f"check-description: the schema has no {kind} {name}")


def described(record, fields, directions):
    """First path segments of the record's elements that travel in these directions,
    with the frame rate that goes beside any tick count."""
    names = []
    for field in fields:
        if field["xml"] is None or field["xml"] == "*" or field["direction"] not in directions:
            continue
        if field["form"] in ("attribute", "guid attribute") and field["xml"] == record:
            continue  # an attribute of the record's own element
        name = field["xml"].split("/")[0]
        if name not in names:
            names.append(name)
        if field["form"] == "ticks" and "frameRate" not in names:
            names.append("frameRate")
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ac-host", required=True)
    parser.add_argument("--root", default=str(Path(__file__).resolve().parent.parent))
    args = parser.parse_args()
    root = Path(args.root)
    description = json.loads(subprocess.run([args.ac_host, "describe"], check=True, capture_output=True,
                                            text=True, timeout=60).stdout)
    records = description["records"]
    failures = []

    def same(where, found, expected):
        if sorted(found) != sorted(expected):
            failures.append(f"{where}:\n  has      {sorted(found)}\n  expected {sorted(expected)}")

    written = ("both", "written only")
    read = ("both", "read only")
    notification = ET.parse(root / "schema" / "notification.xsd").getroot()
    request = ET.parse(root / "schema" / "browserMessage.xsd").getroot()
    # (schema, kind, name or name/entry, record, directions, extra elements the schema allows)
    tables = [
        (notification, "group", "Notification", "ACMessage", written, []),
        (notification, "complexType", "AssetMediaInfo", "AssetMediaInfo", written, []),
        (notification, "complexType", "AssetItem", "AssetItem", written, []),
        (notification, "complexType", "IngestItemList/ingestItem", "IngestItem", written, []),
        (notification, "complexType", "ThumbnailRequest", "ThumbnailRequest", written, []),
        (notification, "complexType", "ActionResultList/actionResult", "ActionResult", written, []),
        (notification, "complexType", "CustomMetadata", "CustomMetadataInfo", written, []),
        (request, "complexType", "Request", "ACMessage", read, ["extensionID"]),
        (request, "complexType", "AssetMediaInfo", "AssetMediaInfo", read, []),
        (request, "complexType", "AssetItem", "AssetItem", read, []),
        (request, "complexType", "IngestItemList/ingestItem", "IngestItem", read, []),
        (request, "complexType", "ThumbnailRequest", "ThumbnailRequest", read, []),
        (request, "complexType", "ActionResultList/actionResult", "ActionResult", read, []),
        (request, "complexType", "FileInfoList/fileInfo", "FileInfo", read, []),
        (request, "complexType", "Event", "EventInfo", read, []),
        (request, "complexType", "CustomMetadata", "CustomMetadataInfo", read, []),
        (request, "complexType", "MinimumMetadata", "MinimumMetadataInfo", read, []),
    ]
    for schema, kind, name, record, directions, extra in tables:
        node = find(schema, kind, name.split("/")[0])
        if "/" in name:
            entry = name.split("/")[1]
            node = next(e for e in node.iter(XS + "element") if e.get("name") == entry)
        own = {"IngestItem": "ingestItem", "ActionResult": "actionResult", "FileInfo": "fileInfo"}.get(record, "")
        same(f"schema {name} ({record})", child_elements(node),
             described(own, records[record], directions) + extra)

    # The JSON form's lists in docs/reference-host.md name every field in order.
    page = (root / "docs" / "reference-host.md").read_text(encoding="utf-8")
    section = page[page.index("## The record's JSON form"):page.index("\n## ", page.index("## The record's JSON form") + 1)]
    paragraphs = {
        "ACMessage": section.split("\n\n")[1],
        "AssetMediaInfo": next(p for p in section.split("\n- ") if p.startswith("A media info")),
        "AssetItem": next(p for p in section.split("\n- ") if p.startswith("An asset item")),
    }
    for record, text in paragraphs.items():
        names = [n for n in re.findall(r"`(\w+)`", text) if n not in ("ACMessage",)]
        expected = [field["json"] for field in records[record]]
        if names != expected:
            failures.append(f"docs/reference-host.md, {record}:\n  has      {names}\n  expected {expected}")

    # The tables of docs/panel-protocol.md: every request, every notification and its form.
    protocol = (root / "docs" / "panel-protocol.md").read_text(encoding="utf-8")

    def table_rows(heading):
        start = protocol.index(heading)
        rows = []
        for line in protocol[start:].splitlines()[1:]:
            if line.startswith("## "):
                break
            if line.startswith("| `"):
                cells = [cell.strip() for cell in line.strip("|").split("|")]
                rows.append(([n for n in re.findall(r"`(\w+)`", cells[0])], cells))
        return rows

    requested = [name for names, _ in table_rows("| Incoming event") for name in names]
    expected_requests = [r["name"] for r in description["requests"] if r["name"] != "requestInitInfo"]
    if sorted(requested) != sorted(expected_requests):
        failures.append(f"docs/panel-protocol.md, requests:\n  has      {sorted(requested)}\n"
                        f"  expected {sorted(expected_requests)}")
    forms = {}
    for names, cells in table_rows("| Outgoing event"):
        for name in names:
            forms[name] = cells[-1]
    answers_only = {r["answer"] for r in description["requests"] if r["answer"]}
    for notification in description["notifications"]:
        name = notification["name"]
        if name in forms:
            if forms[name] != notification["form"]:
                failures.append(f"docs/panel-protocol.md: {name} is {forms.pop(name)}, not {notification['form']}")
            else:
                forms.pop(name)
        elif not notification["sentBy"] and name in answers_only:
            continue  # an answer only, in the requests table
        else:
            failures.append(f"docs/panel-protocol.md: the notifications table has no {name}")
    for name in forms:
        failures.append(f"docs/panel-protocol.md: {name} is no notification")

    def table_after(text, heading):
        """The rows of the first table after the line holding heading, each row as its
        cells' backticked names."""
        lines = text[text.index(heading):].splitlines()[1:]
        start = next(i for i, line in enumerate(lines) if line.startswith("|"))
        rows = []
        for line in lines[start + 2:]:
            if not line.startswith("|"):
                break
            rows.append([re.findall(r"`(\w+)`", cell) for cell in line.strip().strip("|").split("|")])
        return rows

    operations = {operation["name"]: operation["arguments"] for operation in description["operations"]}

    # The notifier operations and their arguments in docs/reference-host.md: every
    # operation once, with its arguments in order.
    listed = {}
    for names, arguments in table_after(page, "The operations and their parameters"):
        for name in names:
            if name in listed:
                failures.append(f"docs/reference-host.md: {name} is in the operations table twice")
            listed[name] = arguments
    for name, arguments in operations.items():
        if name not in listed:
            failures.append(f"docs/reference-host.md: the operations table has no {name}")
        elif (has := listed.pop(name)) != arguments:
            failures.append(f"docs/reference-host.md, {name}:\n  has      {has}\n  expected {arguments}")
    for name in listed:
        failures.append(f"docs/reference-host.md: {name} is no notifier operation")

    # The reference dispatcher's answers in docs/platform.md name notifier operations.
    platform = (root / "docs" / "platform.md").read_text(encoding="utf-8")
    answers = table_after(platform, "Answers report success")
    if not answers:
        failures.append("docs/platform.md: the dispatcher's table of answers is empty")
    for requests, named in answers:
        for name in named:
            if name not in operations:
                failures.append(f"docs/platform.md: {name}, the answer to {', '.join(requests)}, "
                                "is no notifier operation")
    # An operation that answers a panel request is an answer of the table or named
    # in the paragraph after it as one the reference dispatcher never sends.
    after_table = platform[platform.index("Answers report success"):].split("\n\n")[2]
    told = {name for _, named in answers for name in named} | set(re.findall(r"`(Notify\w+)`", after_table))
    for operation in description["operations"]:
        if operation["answers"] and operation["name"] not in told:
            failures.append(f"docs/platform.md: the dispatcher's answers do not tell of {operation['name']}")

    for failure in failures:
        print("check-description: " + failure, file=sys.stderr)
    if failures:
        return 1
    print(f"check-description: {len(tables)} schema lists, {len(paragraphs)} JSON form lists, the panel "
          "protocol's tables, the notifier operations' arguments and the dispatcher's answers match the description")
    return 0


if __name__ == "__main__":
    sys.exit(main())
