#!/usr/bin/env python3
"""Soak of random sessions: ac-host plays generated scenarios; invariants are checked.

Each session, named by its seed, runs `ac-host run --seed SEED --workdir WORK` in a
fresh sandbox directory:

    RUN/                 the sandbox's parent
      sentinel/          files that no session may touch (absolute paths aim here)
      box/               the sandbox: files beside the work directory
        outside.*
        work/            the work directory, with links laid out before the run

Invariants: the host exits 0 or 2 (2 only at the line the generator made unusable,
with a message naming it), with no sanitizer report, crash or hang (a timeout per
session); the trace keeps the invariants of checker.py; nothing under RUN but the
work directory changes (names, kinds, sizes, contents, link targets); the files the
scenario wrote are as it wrote them; a second run of the seed prints the same trace.

A failing session prints its seed and keeps its scenario, trace and messages under
the failure directory; `soak.py --sessions 1 --seed SEED` plays it again.
"""

import argparse
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from checker import Answers, check_files, check_trace  # noqa: E402
from generator import Layout, Vocabulary, describe, generate  # noqa: E402

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "ERROR: ThreadSanitizer", "ERROR: MemorySanitizer")
SENTINELS = {"media.mxf": "(sentinel media)", "media.xmp": "<sentinel/>", "secret.txt": "sentinel secret",
             "app/readme.txt": "sentinel app"}


def snapshot(root, skip):
    """Every entry under root but skip: kind, size, content digest, link target."""
    state = {}
    for directory, dirs, files in os.walk(root):
        if os.path.abspath(directory) == skip:
            dirs[:] = []
            continue
        for name in sorted(dirs + files):
            path = os.path.join(directory, name)
            if os.path.abspath(path) == skip:
                continue
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                state[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                state[relative] = ("dir",)
            else:
                try:
                    with open(path, "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()
                except OSError as error:
                    digest = "unreadable: %s" % error
                info = os.lstat(path)
                state[relative] = ("file", info.st_size, digest, oct(info.st_mode & 0o7777))
    return state


def compare(before, after):
    faults = []
    for path in sorted(set(before) | set(after)):
        if path not in after:
            faults.append("outside the work directory, %s was removed" % path)
        elif path not in before:
            faults.append("outside the work directory, %s was created (%s)" % (path, after[path][0]))
        elif before[path] != after[path]:
            faults.append("outside the work directory, %s was changed" % path)
    return faults


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def reset(run_dir):
    """The sandbox's parent as every session starts: the sentinel files and nothing else,
    whatever an earlier run left."""
    for entry in os.listdir(run_dir):
        path = os.path.join(run_dir, entry)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    for name, text in SENTINELS.items():
        write(os.path.join(run_dir, "sentinel", name), text)


def prepare_box(box, layout):
    """A fresh sandbox: the files beside the work directory and the links in it."""
    if os.path.lexists(box):
        shutil.rmtree(box)
    work = os.path.join(box, "work")
    os.makedirs(work)
    for name, text in layout.outside_files.items():
        write(os.path.join(box, name), text)
    for name, target in layout.links.items():
        link = os.path.join(work, name)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(target, link)
    return work


def run_host(host, seed, scenario, work, timeout):
    """(status or None on timeout, stdout, stderr, seconds)."""
    start = time.monotonic()
    process = subprocess.Popen([host, "run", "--seed", str(seed), "--workdir", work, scenario],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)  # the session's own process group
        out, err = process.communicate()
        status = None
    return status, out, err, time.monotonic() - start


def check_status(status, err, meta, scenario):
    faults = []
    text = err.decode("utf-8", "replace")
    if status is None:
        return ["hang: no exit within the timeout"]
    for mark in SANITIZER_MARKS:
        if mark in text:
            faults.append("sanitizer report: %s" % mark)
    if status < 0:
        faults.append("killed by signal %d" % -status)
    elif status not in (0, 2):
        faults.append("exit status %d" % status)
    elif status == 2:
        where = "%s:%s:" % (scenario, meta["badLine"])
        if meta["badLine"] is None:
            faults.append("status 2 for a scenario without an unusable line: %s" % text.strip()[:300])
        elif where not in text:
            faults.append("status 2 without naming line %s: %s" % (meta["badLine"], text.strip()[:300]))
    elif meta["badLine"] is not None:
        faults.append("status 0, yet line %d is unusable" % meta["badLine"])
    if status == 0 and text.strip():
        faults.append("messages on a run that succeeded: %s" % text.strip()[:300])
    return faults


def session(host, vocabulary, answers, seed, run_dir, timeout, repeat):
    box = os.path.join(run_dir, "box")
    sentinel = os.path.join(run_dir, "sentinel")
    layout = Layout(sentinel)
    scenario_text, meta = generate(seed, layout, vocabulary)
    scenario = os.path.join(run_dir, "scenario.jsonl")
    reset(run_dir)
    write(scenario, scenario_text)
    work = prepare_box(box, layout)
    before = snapshot(run_dir, os.path.abspath(work))

    status, out, err, seconds = run_host(host, seed, scenario, work, timeout)
    faults = check_status(status, err, meta, scenario)
    trace = out.decode("utf-8", "replace").splitlines()
    trace_faults, expected, stats = check_trace(scenario_text.splitlines(), trace, answers)
    faults += trace_faults
    if status in (0, 2):
        faults += check_files(work, expected)
    faults += compare(before, snapshot(run_dir, os.path.abspath(work)))

    if repeat and status is not None:
        # The same seed on the same layout, from scratch.
        reset(run_dir)
        write(scenario, scenario_text)
        work = prepare_box(box, layout)
        status2, out2, err2, _ = run_host(host, seed, scenario, work, timeout)
        if status2 != status or out2 != out:
            line = next((i + 1 for i, (a, b) in enumerate(zip(out.splitlines(), out2.splitlines())) if a != b),
                        min(len(out.splitlines()), len(out2.splitlines())) + 1)
            faults.append("a second run printed another trace (status %s, then %s; first difference at line %d)" %
                          (status, status2, line))
    return faults, {"stats": stats, "status": status, "seconds": seconds, "scenario": scenario_text, "out": out, "err": err,
                    "meta": meta}


def keep(failures_dir, seed, faults, details):
    where = os.path.join(failures_dir, "seed-%d" % seed)
    os.makedirs(where, exist_ok=True)
    write(os.path.join(where, "scenario.jsonl"), details["scenario"])
    with open(os.path.join(where, "trace.jsonl"), "wb") as f:
        f.write(details["out"])
    with open(os.path.join(where, "stderr.txt"), "wb") as f:
        f.write(details["err"])
    write(os.path.join(where, "faults.txt"), "\n".join(faults) + "\n")
    write(os.path.join(where, "meta.json"), json.dumps(details["meta"], indent=1) + "\n")
    return where


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", required=True, help="the ac-host to soak")
    parser.add_argument("--sessions", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1, help="the first session's seed; the others follow")
    parser.add_argument("--timeout", type=float, default=60, help="seconds a session may take")
    parser.add_argument("--repeat-every", type=int, default=1,
                        help="run every Nth session twice to compare the traces (0: never)")
    parser.add_argument("--failures", default=None, help="where failing sessions are kept")
    parser.add_argument("--max-seconds", type=float, default=0, help="stop starting sessions after this long")
    args = parser.parse_args()

    host = os.path.abspath(args.host)
    description = describe(host)
    vocabulary = Vocabulary(description)
    answers = Answers(description)
    failures_dir = os.path.abspath(args.failures or os.path.join(os.getcwd(), "soak-failures"))
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")

    run_dir = tempfile.mkdtemp(prefix="ac-soak-")
    started = time.monotonic()
    failed = []
    ran = 0
    slowest = (0.0, None)
    totals = {}
    try:
        for seed in range(args.seed, args.seed + args.sessions):
            if args.max_seconds and time.monotonic() - started > args.max_seconds:
                break
            repeat = args.repeat_every > 0 and (seed - args.seed) % args.repeat_every == 0
            faults, details = session(host, vocabulary, answers, seed, run_dir, args.timeout, repeat)
            ran += 1
            for key, value in details["stats"].items():
                totals[key] = totals.get(key, 0) + value
            if details["seconds"] > slowest[0]:
                slowest = (details["seconds"], seed)
            if faults:
                where = keep(failures_dir, seed, faults, details)
                failed.append(seed)
                print("FAIL seed %d (kept in %s):" % (seed, where))
                for fault in faults[:12]:
                    print("  " + fault)
                if len(faults) > 12:
                    print("  ... %d more" % (len(faults) - 12))
            sys.stdout.flush()
    finally:
        shutil.rmtree(run_dir, ignore_errors=True)
    elapsed = time.monotonic() - started
    print("soak: %d sessions from seed %d in %.0f s (slowest %.1f s, seed %s): %d failed%s" %
          (ran, args.seed, elapsed, slowest[0], slowest[1], len(failed),
           (" (seeds " + " ".join(map(str, failed[:30])) + (" ..." if len(failed) > 30 else "") + ")")
           if failed else ""))
    print("soak: %(requests)d requests to the working dispatcher followed, %(answered)d answers matched, "
          "%(released)d released unanswered by a terminate, %(unseen)d whose answer the connector passes to no one"
          % dict({"requests": 0, "answered": 0, "released": 0, "unseen": 0}, **totals))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
