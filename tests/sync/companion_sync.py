#!/usr/bin/env python3
"""Two data folders syncing through a real radicale with the companion, as a
table of steps: each step changes a folder (its calendar.ics written the way
another program would) or the server, syncs one folder and expects the
companion's counts. At the end both folders hold the same events and the
server one resource per UID. Then a sync killed during a 300-event upload is
run again (exactly 300 on each side), a sync with nothing to do sends at
most three requests, and a wrong password, an unknown token and a stopped
server, and a server whose certificate nobody signed, behave.

Usage: companion_sync.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
"""
import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from companion_run import run_companion  # noqa: E402
from radicale_server import PASSWORD, USER, USER2, RadicaleServer  # noqa: E402

FAILURES = []

ZONE = ("BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n")
ODD_UID = "予定/../2026#1?x=y"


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
                    event("both", "20090306T100000", "こちらの版"), event("gone-a", "20090310T100000", "消す予定"))
FOLDER_B = calendar(event("shared@example.org", "20090305T100000", "共有"), event("b-only", "20090307T100000", "B"),
                    event("both", "20090306T100000", "あちらの版"))


def calendar_file(folder):
    return os.path.join(folder, "pim", "calendar.ics")


def read_calendar(folder):
    with open(calendar_file(folder), encoding="utf-8", newline="") as f:
        return f.read()


def write_calendar(folder, text):
    with open(calendar_file(folder), "w", encoding="utf-8", newline="") as f:
        f.write(text)


EVENT_BLOCK = re.compile(r"BEGIN:VEVENT\r\n.*?END:VEVENT\r\n", re.S)


def uid_of(block):
    return re.search(r"^UID:(.*?)\r$", block, re.M).group(1)


def summaries(folder):
    """Per UID, the subjects of its VEVENTs in file order."""
    out = {}
    for block in EVENT_BLOCK.findall(read_calendar(folder)):
        found = re.search(r"^SUMMARY:(.*?)\r$", block, re.M)
        out.setdefault(uid_of(block), []).append(found.group(1) if found else "")
    return out


def edit_subject(folder, uid, subject):
    """The first VEVENT of `uid` gets a new subject, as another program
    writing calendar.ics would do it."""
    done = []

    def change(match):
        block = match.group(0)
        if done or uid_of(block) != uid:
            return block
        done.append(1)
        return re.sub(r"^SUMMARY:.*?\r$", lambda _: "SUMMARY:" + subject + "\r", block, count=1, flags=re.M)
    write_calendar(folder, EVENT_BLOCK.sub(change, read_calendar(folder)))
    check(done, "%s has %s to edit" % (folder, uid))


def delete_event(folder, uid):
    write_calendar(folder, EVENT_BLOCK.sub(lambda m: "" if uid_of(m.group(0)) == uid else m.group(0),
                                           read_calendar(folder)))


def snapshot(folder):
    """Every file of the folder with its bytes; the lock files, which every
    change and sync takes and leaves in place, are no content."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            if name.endswith(".lock"):
                continue
            with open(os.path.join(root, name), "rb") as f:
                files[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return files


def many_events(count, prefix):
    return calendar(*(event("%s-%04d@example.org" % (prefix, i), "2010%02d%02dT%02d0000" % (1 + i % 12, 1 + i % 28, 8 + i % 10),
                            "予定 %d" % i) for i in range(count)))


class Server:
    """Requests made directly of the radicale, as another client would."""

    def __init__(self, server, user=USER):
        self.server = server
        self.user = user
        self.collection = None

    def resources(self):
        folder = os.path.join(self.server.folder, "storage", "collection-root", self.user)
        names = [n for n in os.listdir(folder) if os.path.isdir(os.path.join(folder, n))] if os.path.isdir(folder) else []
        check(len(names) <= 1, "one calendar on the server: %s" % names)
        if not names:
            return {}
        self.collection = "%s%s/%s/" % (self.server.url, self.user, names[0])
        path = os.path.join(folder, names[0])
        out = {}
        for name in os.listdir(path):
            if name.endswith(".ics"):
                with open(os.path.join(path, name), encoding="utf-8") as f:
                    out[name] = f.read()
        return out

    def request(self, method, url, body=None, headers=None):
        request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
        token = base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode("utf-8")).decode("ascii")
        request.add_header("Authorization", "Basic " + token)
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.read().decode("utf-8")

    def sync_token(self):
        body = b'<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:prop><D:sync-token/></D:prop></D:propfind>'
        answer = self.request("PROPFIND", self.collection, body, {"Depth": "0", "Content-Type": "application/xml"})
        return re.search(r"<[^>]*sync-token>([^<]*)<", answer).group(1)


def main():
    wine, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    outputs = []

    def run(*args, stdin=b""):
        result = run_companion([wine, tool] + list(args), stdin)
        outputs.append(result.stdout + result.stderr)
        return result

    def sync(folder, *more):
        result = run("sync", "--dir", folder, *more)
        lines = result.stdout.decode("utf-8").splitlines()
        return result, lines

    def failed_with_one_japanese_line(result, what):
        lines = result.stderr.decode("utf-8").splitlines()
        check(result.returncode == 1, "%s: exit code %d" % (what, result.returncode))
        check(len(lines) == 1 and any(ord(c) > 0x3000 for c in lines[0]), "%s: one Japanese line: %r" % (what, lines))

    def make_folder(name, text, url, password=PASSWORD, user=USER):
        folder = os.path.join(scratch, name)
        os.makedirs(folder)
        path = os.path.join(folder, "in.ics")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        check(run("import", path, "--dir", folder).returncode == 0, "import into " + name)
        result = run("account", "--dir", folder, "--url", url, "--user", user, stdin=(password + "\n").encode("utf-8"))
        check(result.returncode == 0, "account of %s: %d %r" % (name, result.returncode, result.stderr))
        return folder

    with RadicaleServer() as radicale:
        server = Server(radicale)
        a = make_folder("a", FOLDER_A, radicale.url)
        b = make_folder("b", FOLDER_B, radicale.url)
        wrong = make_folder("wrong", FOLDER_B, radicale.url, PASSWORD + "x")

        def server_edit(uid, subject):
            """Another client changes the resource of `uid` on the server."""
            for name, text in server.resources().items():
                if ("UID:%s\n" % uid) in text.replace("\r", ""):
                    new = re.sub(r"SUMMARY:[^\r\n]*", "SUMMARY:" + subject, text, count=1)
                    server.request("PUT", server.collection + name, new.encode("utf-8"),
                                   {"Content-Type": "text/calendar; charset=utf-8"})
                    return
            check(False, "the server has %s" % uid)

        def server_add(name, text):
            server.resources()
            server.request("PUT", server.collection + name, text.encode("utf-8"),
                           {"Content-Type": "text/calendar; charset=utf-8", "If-None-Match": "*"})

        def token_now(folder):
            """The folder's state takes the server's present token, so that
            its next sync does not hear of the changes made before."""
            path = os.path.join(folder, "pim", "sync-state.txt")
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(re.sub(r"^token\t.*$", "token\t" + server.sync_token(), text, flags=re.M))

        def bogus_token(folder):
            path = os.path.join(folder, "pim", "sync-state.txt")
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(re.sub(r"^token\t.*$", "token\thttp://radicale.org/ns/sync/0000", text, flags=re.M))

        def odd_event(folder):
            path = os.path.join(scratch, "odd.ics")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(calendar(event(ODD_UID, "20090311T100000", "日本語の件名、コンマ\\, 付き")))
            check(run("import", path, "--dir", folder).returncode == 0, "import the odd UID")

        # (what is done first, the folder synced, the counts expected)
        steps = [
            ("first upload", None, a, "pulled=0 pushed=4 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            # b's "both" differs from the server's: the server's stays, b's becomes a copy.
            ("first sync of the second folder", None, b, "pulled=3 pushed=2 deleted_here=0 deleted_there=0 conflicts=1 kept=0 refused=0"),
            ("first download", None, a, "pulled=2 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("nothing to do", None, b, "pulled=0 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("an edit and a deletion in a", lambda: (edit_subject(a, "shared@example.org", "共有 (a で変更)"),
                                                     delete_event(a, "gone-a")),
             a, "pulled=0 pushed=1 deleted_here=0 deleted_there=1 conflicts=0 kept=0 refused=0"),
            ("an edit and a deletion in b", lambda: (edit_subject(b, "series/1", "週次の会議 (b で変更)"),
                                                     delete_event(b, "b-only")),
             b, "pulled=1 pushed=1 deleted_here=1 deleted_there=1 conflicts=0 kept=0 refused=0"),
            ("a hears of b's", None, a, "pulled=1 pushed=0 deleted_here=1 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("changed on both sides: a first", lambda: (edit_subject(a, "both", "a の版 2"),
                                                        edit_subject(b, "both", "b の版 2")),
             a, "pulled=0 pushed=1 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("changed on both sides: then b", None, b, "pulled=1 pushed=1 deleted_here=0 deleted_there=0 conflicts=1 kept=0 refused=0"),
            ("a gets b's copy", None, a, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("deleted in a, changed in b", lambda: (delete_event(a, "shared@example.org"),
                                                    edit_subject(b, "shared@example.org", "共有 (b で変更)")),
             a, "pulled=0 pushed=0 deleted_here=0 deleted_there=1 conflicts=0 kept=0 refused=0"),
            ("b's change comes back", None, b, "pulled=0 pushed=1 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("and reaches a", None, a, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("changed in a, deleted in b", lambda: (edit_subject(a, "series/1", "週次の会議 (a で変更)"),
                                                    delete_event(b, "series/1")),
             a, "pulled=0 pushed=1 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("a's change comes back to b", None, b, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("a UID with '/' and a Japanese subject", lambda: odd_event(a),
             a, "pulled=0 pushed=1 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("unknown token: a full comparison", lambda: bogus_token(b),
             b, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            # The server's change is not heard of in the pull: the push is refused
            # (412) and the rules apply to what the server has.
            ("changed meanwhile on the server", lambda: (server_edit("both", "ほかの端末の版"), token_now(a),
                                                         edit_subject(a, "both", "a の版 3")),
             a, "pulled=1 pushed=1 deleted_here=0 deleted_there=0 conflicts=1 kept=0 refused=0"),
            ("the last of it to b", None, b, "pulled=2 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            # Another client's event with a rule without end, every second.
            ("a hostile rule from the server", lambda: server_add("hostile.ics", calendar(
                event("hostile", "20090312T000000", "毎秒", "RRULE:FREQ=SECONDLY;BYSECOND=0,1,2,3,4,5,6,7,8,9\r\n"))),
             b, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
            ("and a", None, a, "pulled=1 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"),
        ]
        for what, change, folder, expected in steps:
            if change:
                change()
            result, lines = sync(folder)
            last = lines[-1] if lines else ""
            check(result.returncode == 0 and last == expected,
                  "%s (%s): %r, expected %r %r" % (what, os.path.basename(folder), last, expected,
                                                   result.stderr.decode("utf-8", "replace")))

        for folder in (a, b):
            result = run("month", "2009-03", "--dir", folder)
            check(result.returncode == 0 and "毎秒" in result.stdout.decode("utf-8"),
                  "the month with the hostile rule reads: %r" % result.stderr)
        in_a, in_b = summaries(a), summaries(b)
        check(in_a == in_b, "both folders hold the same events:\n%s\n%s" % (in_a, in_b))
        copies = sorted(uid for uid in in_a if "-conflict-" in uid)
        check(len(copies) == 3 and all(in_a[uid][0].endswith(" (競合)") for uid in copies),
              "the conflict copies: %s" % {uid: in_a[uid] for uid in copies})
        check(in_a.get("series/1") == ["週次の会議 (a で変更)", "週次の会議 (午後)"], "the series with its override")
        check(in_a.get(ODD_UID) == ["日本語の件名、コンマ\\, 付き"], "the odd UID came through")
        check(in_a.get("both") == ["ほかの端末の版"], "the server's version stays: %s" % in_a.get("both"))
        check("shared@example.org" in in_a and "gone-a" not in in_a and "b-only" not in in_a, "deletions and returns")
        resources = server.resources()
        check(all(re.fullmatch(r"[A-Za-z0-9._@~-]+\.ics", name) for name in resources),
              "resource names stay in the collection: %s" % sorted(resources))
        uids_there = [re.findall(r"^UID:(.*?)\r?$", text, re.M) for text in resources.values()]
        check(all(len(set(u)) == 1 for u in uids_there) and sorted(u[0] for u in uids_there) == sorted(in_a),
              "one resource per UID on the server: %s" % sorted(u[0] for u in uids_there))

        before = snapshot(wrong)
        result, _ = sync(wrong)
        failed_with_one_japanese_line(result, "wrong password")
        check(snapshot(wrong) == before, "a wrong password changes nothing")
        with RadicaleServer(tls=True) as untrusted:
            refused = make_folder("untrusted", FOLDER_B, untrusted.url)
            before = snapshot(refused)
            result, _ = sync(refused)
            failed_with_one_japanese_line(result, "a certificate nobody signed")
            check("証明書" in result.stderr.decode("utf-8"), "told it is the certificate: %r" % result.stderr)
            check(snapshot(refused) == before, "a refused certificate changes nothing")

        # A sync killed during a big first upload, run again: all of it on
        # each side, once.
        # The second user, whose calendar the first sync makes.
        big = make_folder("big", many_events(300, "big"), radicale.url, user=USER2)
        server = Server(radicale, USER2)
        process = subprocess.Popen([wine, tool, "sync", "--dir", big], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        deadline = time.time() + 120
        while time.time() < deadline and len(server.resources()) < 60 and process.poll() is None:
            time.sleep(0.05)
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        time.sleep(1)
        uploaded = len(server.resources())
        check(0 < uploaded < 300, "the sync was killed midway (%d uploaded)" % uploaded)
        result, lines = sync(big)
        check(result.returncode == 0 and lines and lines[-1] ==
              "pulled=0 pushed=%d deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0" % (300 - uploaded),
              "the sync run again finishes the upload: %r %r" % (lines, result.stderr))
        check(len(server.resources()) == 300, "300 on the server: %d" % len(server.resources()))
        check(len(summaries(big)) == 300, "300 in the folder: %d" % len(summaries(big)))
        second = make_folder("second", calendar(), radicale.url, user=USER2)
        result, lines = sync(second)
        check(result.returncode == 0 and len(summaries(second)) == 300, "300 in a second folder: %d" % len(summaries(second)))
        result, lines = sync(big, "--requests")
        check(lines[-2:] in (["requests=%d" % n, "pulled=0 pushed=0 deleted_here=0 deleted_there=0 conflicts=0 kept=0 refused=0"]
                             for n in (1, 2, 3)), "a sync with nothing to do: %r" % lines)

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
