#!/usr/bin/env python3
"""The first sync through the companion against a real radicale: two data
folders that start with different events (one shared, one UID on both sides
with different content) end with the same events and the server with one
resource per UID; a series with its override, a UID with '/' and a Japanese
subject come through whole; a wrong password and a stopped server are one
Japanese line and exit code 1, with the folder unchanged.

Usage: companion_sync.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from radicale_server import PASSWORD, USER, RadicaleServer  # noqa: E402

FAILURES = []

ZONE = ("BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n")


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what)


def event(uid, start, summary, extra=""):
    return "BEGIN:VEVENT\r\nUID:%s\r\nDTSTART:%s\r\nSUMMARY:%s\r\n%sEND:VEVENT\r\n" % (uid, start, summary, extra)


def calendar(*parts):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + "".join(parts) + "END:VCALENDAR\r\n"


SERIES = ("BEGIN:VEVENT\r\nUID:series/1\r\nDTSTART;TZID=Asia/Tokyo:20090302T100000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
          "SUMMARY:週次の会議\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:series/1\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20090309T100000\r\n"
          "DTSTART;TZID=Asia/Tokyo:20090309T140000\r\nSUMMARY:週次の会議 (午後)\r\nEND:VEVENT\r\n")
FOLDER_A = calendar(ZONE, SERIES, event("shared@example.org", "20090305T100000", "共有"),
                    event("both", "20090306T100000", "こちらの版"))
FOLDER_B = calendar(event("shared@example.org", "20090305T100000", "共有"), event("b-only", "20090307T100000", "B"),
                    event("both", "20090306T100000", "あちらの版"))


def snapshot(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                files[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return files


def uids(folder):
    with open(os.path.join(folder, "pim", "calendar.ics"), encoding="utf-8") as f:
        return sorted(re.findall(r"^UID:(.*?)\r?$", f.read(), re.M))


def main():
    wine, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    outputs = []

    def run(*args, stdin=b""):
        result = subprocess.run([wine, tool] + list(args), input=stdin, capture_output=True, timeout=180)
        outputs.append(result.stdout + result.stderr)
        return result

    def sync(folder):
        result = run("sync", "--dir", folder)
        lines = result.stdout.decode("utf-8").splitlines()
        return result, lines[-1] if lines else ""

    def failed_with_one_japanese_line(result, what):
        lines = result.stderr.decode("utf-8").splitlines()
        check(result.returncode == 1, "%s: exit code %d" % (what, result.returncode))
        check(len(lines) == 1 and any(ord(c) > 0x3000 for c in lines[0]), "%s: one Japanese line: %r" % (what, lines))

    folders = {}
    with RadicaleServer() as server:
        for name, text in (("a", FOLDER_A), ("b", FOLDER_B), ("wrong", FOLDER_B)):
            folder = os.path.join(scratch, name)
            os.makedirs(folder)
            path = os.path.join(folder, "in.ics")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            check(run("import", path, "--dir", folder).returncode == 0, "import into " + name)
            password = PASSWORD + ("x" if name == "wrong" else "")
            result = run("account", "--dir", folder, "--url", server.url, "--user", USER,
                         stdin=(password + "\n").encode("utf-8"))
            check(result.returncode == 0, "account of %s: %d %r" % (name, result.returncode, result.stderr))
            folders[name] = folder
        a, b = folders["a"], folders["b"]

        steps = [
            (a, "pulled=0 pushed=3 deleted_here=0 deleted_there=0 conflicts=0"),
            (b, "pulled=1 pushed=1 deleted_here=0 deleted_there=0 conflicts=1"),
            (a, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0"),
            (b, "pulled=0 pushed=0 deleted_here=0 deleted_there=0 conflicts=1"),
        ]
        for number, (folder, expected) in enumerate(steps):
            result, last = sync(folder)
            check(result.returncode == 0 and last == expected,
                  "sync %d of %s: %r (%r)" % (number + 1, os.path.basename(folder), last, result.stderr))

        expected_uids = ["b-only", "both", "series/1", "series/1", "shared@example.org"]
        check(uids(a) == expected_uids, "folder a holds %s" % uids(a))
        check(uids(b) == expected_uids, "folder b holds %s" % uids(b))
        with open(os.path.join(b, "pim", "calendar.ics"), encoding="utf-8") as f:
            pulled = f.read()
        check("SUMMARY:週次の会議 (午後)" in pulled and "RECURRENCE-ID;TZID=Asia/Tokyo:20090309T100000" in pulled,
              "the series came with its override")
        check("TZID:Asia/Tokyo" in pulled, "the series came with its zone")
        # The server holds a's version of "both", which b keeps as its own.
        check("あちらの版" in pulled and "こちらの版" not in pulled, "a differing event is left as it is")
        collection = os.path.join(server.folder, "storage", "collection-root", USER, "mirovel")
        resources = sorted(n for n in os.listdir(collection) if n.endswith(".ics"))
        check(len(resources) == 4, "one resource per UID on the server: %s" % resources)

        wrong = folders["wrong"]
        before = snapshot(wrong)
        result, _ = sync(wrong)
        failed_with_one_japanese_line(result, "wrong password")
        check(snapshot(wrong) == before, "a wrong password changes nothing")

    # The server is gone now.
    before = snapshot(a)
    result, _ = sync(a)
    failed_with_one_japanese_line(result, "server stopped")
    check(snapshot(a) == before, "a stopped server changes nothing")

    for output in outputs:
        check(PASSWORD.encode("utf-8") not in output, "the password in an output")

    print("%d passed, %d failed" % (0 if FAILURES else 1, 1 if FAILURES else 0))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
