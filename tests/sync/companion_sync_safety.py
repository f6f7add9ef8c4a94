#!/usr/bin/env python3
"""The sync deletes only what the server says is gone, through the companion
against a real radicale, some of it behind a proxy that misbehaves on purpose
(tests/sync/misbehaving_proxy.py). A table of cases, each with a calendar of
its own: a server that answers part of each multiget, hrefs naming the server
by another host name, a resource the server lists and never gives, a restore
followed by a sync, a calendar deleted and made again empty, bulk deletions on
either side (refused without --allow-deletions), a resource holding two UIDs,
UIDs that need escapes, two first syncs at the same moment, and an address
that carries a password.

Usage: companion_sync_safety.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER [CASE...]
(every case when none is named; the test run runs them in groups side by side)
"""
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from companion_run import run_companion  # noqa: E402
from companion_sync import (EVENT_BLOCK, Server, calendar, calendar_file, delete_event, event,  # noqa: E402
                            read_calendar, snapshot, summaries, write_calendar)
from misbehaving_proxy import MisbehavingProxy  # noqa: E402
from radicale_server import PASSWORD, USER, USER2, RadicaleServer  # noqa: E402

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what)


def counts(line):
    return dict(part.split("=", 1) for part in line.split())


def events(count, prefix, day="201003"):
    return "".join(event("%s-%03d@example.org" % (prefix, i), "%s%02dT%02d0000" % (day, 1 + i % 28, 8 + i % 10),
                         "%s %d" % (prefix, i)) for i in range(count))


class Case:
    """A data folder and a calendar of its own on the server, reached
    directly or through the proxy."""

    def __init__(self, test, name, through=None, user=USER, make=True):
        self.test, self.name, self.user = test, name, user
        self.collection = "%s%s/%s/" % (test.radicale.url, user, name)
        if make:
            test.server.request("MKCALENDAR", self.collection)
        base = through.url if through else test.radicale.url
        self.url = "%s%s/%s/" % (base, user, name)
        self.folder = test.folder(name, self.url, user)

    def sync(self, *more):
        return self.test.sync(self.folder, *more)

    def resources(self):
        """The collection's resources on the server: name -> text."""
        answer = self.test.server.request("PROPFIND", self.collection, b'<?xml version="1.0"?><propfind xmlns="DAV:">'
                                          b'<prop><getetag/></prop></propfind>', {"Depth": "1"})
        names = [n for n in re.findall(r"<[^>]*href>([^<]*)</", answer) if n.rstrip("/") != self.collection.rstrip("/")
                 and not self.collection.endswith(n)]
        out = {}
        for href in names:
            name = href.rstrip("/").rsplit("/", 1)[-1]
            if name.endswith(".ics"):
                out[name] = self.test.server.request("GET", self.collection + name)
        return out

    def uids_there(self):
        found = []
        for text in self.resources().values():
            found += re.findall(r"^UID:(.*?)\r?$", text, re.M)
        return found

    def put(self, name, text, extra=None):
        headers = {"Content-Type": "text/calendar; charset=utf-8"}
        headers.update(extra or {})
        self.test.server.request("PUT", self.collection + name, text.encode("utf-8"), headers)

    def edit_there(self, subjects):
        """Another client gives the events of these UIDs new subjects."""
        left = dict(subjects)
        for name, text in self.resources().items():
            uid = re.search(r"^UID:(.*?)\r?$", text, re.M).group(1)
            if uid in left:
                self.put(name, re.sub(r"SUMMARY:[^\r\n]*", "SUMMARY:" + left.pop(uid), text, count=1))
        check(not left, "%s: the server has %s" % (self.name, sorted(left)))

    def delete_there(self, count):
        for name in sorted(self.resources())[:count]:
            self.test.server.request("DELETE", self.collection + name)


class SafetyTest:
    def __init__(self, wine, tool, scratch):
        self.wine, self.tool, self.scratch = wine, tool, scratch
        self.outputs = []

    def run(self, *args, stdin=b""):
        result = run_companion([self.wine, self.tool] + list(args), stdin)
        self.outputs.append(result.stdout + result.stderr)
        return result

    def sync(self, folder, *more):
        result = self.run("sync", "--dir", folder, *more)
        lines = result.stdout.decode("utf-8").splitlines()
        return result, (counts(lines[-1]) if result.returncode == 0 and lines else {})

    def folder(self, name, url, user=USER, text=None):
        folder = os.path.join(self.scratch, name)
        os.makedirs(folder)
        if text:
            self.import_text(folder, text)
        result = self.run("account", "--dir", folder, "--url", url, "--user", user,
                          stdin=(PASSWORD + "\n").encode("utf-8"))
        check(result.returncode == 0, "account of %s: %r" % (name, result.stderr))
        return folder

    def import_text(self, folder, text):
        path = os.path.join(folder, "in.ics")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(calendar(text))
        check(self.run("import", path, "--dir", folder).returncode == 0, "import into " + folder)

    def expect(self, what, result, got, **expected):
        ok = result.returncode == 0 and all(int(got.get(k, -1)) == v for k, v in expected.items())
        check(ok, "%s: %r, expected %r %r" % (what, got, expected, result.stderr.decode("utf-8", "replace")))

    def failed_saying(self, what, result, *words):
        lines = result.stderr.decode("utf-8").splitlines()
        check(result.returncode == 1 and len(lines) == 1 and all(w in lines[0] for w in words),
              "%s: exit %d, %r (expected one line with %r)" % (what, result.returncode, lines, words))

    # The cases.

    def multiget_cut_short(self):
        """A server that answers at most 50 resources a multiget."""
        case = Case(self, "cut-short", self.proxy)
        self.import_text(case.folder, events(150, "cut"))
        self.expect("first upload", *case.sync(), pushed=150)
        case.edit_there({"cut-%03d@example.org" % i: "サーバーで変更 %d" % i for i in range(150)})
        self.proxy.multiget_limit = 50
        try:
            self.expect("150 changed there, 50 a multiget", *case.sync(), pulled=150, deleted_here=0)
            self.expect("then nothing to do", *case.sync(), pulled=0, deleted_here=0)
        finally:
            self.proxy.multiget_limit = None
        subjects = summaries(case.folder)
        check(len(subjects) == 150 and all(s[0].startswith("サーバーで変更") for s in subjects.values()),
              "every event changed, none lost: %d" % len(subjects))

    def refused_upload(self):
        """An upload the server refuses once: the next sync sends it again."""
        case = Case(self, "refused", self.proxy)
        self.import_text(case.folder, events(2, "sent"))
        self.expect("first upload", *case.sync(), pushed=2)
        self.import_text(case.folder, events(1, "refused", day="201004"))
        self.proxy.refused_puts = 1
        try:
            result, _ = case.sync()
            self.failed_saying("a refused upload", result, "HTTP 503")
        finally:
            self.proxy.refused_puts = 0
        self.expect("the next sync sends it", *case.sync(), pushed=1)
        check("refused-000@example.org" in case.uids_there(), "the refused event reached the server")

    def another_host_name(self):
        """Hrefs written as full URLs naming the server as localhost while the
        account says 127.0.0.1."""
        case = Case(self, "host-name", self.proxy)
        self.import_text(case.folder, events(3, "host"))
        self.expect("first upload", *case.sync(), pushed=3)
        case.edit_there({"host-001@example.org": "別の名前で"})
        self.proxy.href_host = "localhost"
        try:
            self.expect("a change with hrefs of another host name", *case.sync(), pulled=1, deleted_here=0)
            state = os.path.join(case.folder, "pim", "sync-state.txt")
            with open(state, encoding="utf-8", newline="") as f:
                text = f.read()
            with open(state, "w", encoding="utf-8", newline="") as f:
                f.write(re.sub(r"^token\t.*$", "token\thttp://radicale.org/ns/sync/0000", text, flags=re.M))
            self.expect("an unknown token, a listing of such hrefs", *case.sync(), deleted_here=0, deleted_there=0)
        finally:
            self.proxy.href_host = None
        check(len(summaries(case.folder)) == 3, "3 of 3 still here: %d" % len(summaries(case.folder)))
        check(summaries(case.folder).get("host-001@example.org") == ["別の名前で"], "the change came in")

    def never_given(self):
        """A resource the server lists as changed and never gives."""
        case = Case(self, "never-given", self.proxy)
        self.import_text(case.folder, events(3, "given"))
        self.expect("first upload", *case.sync(), pushed=3)
        case.edit_there({"given-002@example.org": "届かない変更"})
        self.proxy.withheld = {"given-002@example.org.ics"}
        try:
            before = summaries(case.folder)
            result, _ = case.sync()
            self.failed_saying("a resource never given", result, "given 2", "削除")
            check(summaries(case.folder) == before, "nothing deleted or changed here")
        finally:
            self.proxy.withheld = set()
        self.expect("given at last", *case.sync(), pulled=1, deleted_here=0)

    def restore_then_sync(self):
        """A folder restored to the version before a pull: the next sync
        brings the events back and deletes nothing on the server."""
        case = Case(self, "restore")
        self.import_text(case.folder, events(5, "mine"))
        self.expect("first upload", *case.sync(), pushed=5)
        for i in range(12):
            case.put("theirs-%02d.ics" % i, calendar(event("theirs-%02d@example.org" % i, "20100401T100000", "他 %d" % i)))
        self.expect("the other device's 12 come in", *case.sync(), pulled=12)
        listing = self.run("backups", "--dir", case.folder).stdout.decode("utf-8").splitlines()
        check(listing and listing[0].endswith("\t5"), "the version before the pull is the newest: %r" % listing[:2])
        result = self.run("restore", listing[0].split("\t")[0], "--dir", case.folder)
        check(result.returncode == 0 and len(summaries(case.folder)) == 5, "restored to 5: %r" % result.stderr)
        self.expect("the sync after the restore", *case.sync(), deleted_there=0, deleted_here=0, pulled=12, kept=12)
        check(len(case.resources()) == 17 and len(summaries(case.folder)) == 17,
              "17 on each side: %d, %d" % (len(case.resources()), len(summaries(case.folder))))

    def made_again_empty(self):
        """The calendar deleted on the server and made again, empty."""
        case = Case(self, "made-again")
        self.import_text(case.folder, events(30, "again"))
        self.expect("first upload", *case.sync(), pushed=30)
        self.server.request("DELETE", case.collection)
        self.server.request("MKCALENDAR", case.collection)
        self.expect("a sync with the new, empty calendar", *case.sync(), deleted_here=0, pushed=30)
        check(len(summaries(case.folder)) == 30 and len(case.resources()) == 30, "30 on each side")

    def bulk_deletions(self):
        """Most of one side deleted: the companion stops with the numbers
        unless --allow-deletions."""
        case = Case(self, "bulk")
        self.import_text(case.folder, events(30, "bulk"))
        self.expect("first upload", *case.sync(), pushed=30)
        case.delete_there(20)
        before = snapshot(case.folder)
        result, _ = case.sync()
        self.failed_saying("20 of 30 deleted on the server", result, "サーバーで 20 件", "--allow-deletions")
        check(snapshot(case.folder) == before and len(case.resources()) == 10, "nothing changed on either side")
        self.expect("allowed", *case.sync("--allow-deletions"), deleted_here=20)
        check(len(summaries(case.folder)) == 10, "10 left here")

        for block in EVENT_BLOCK.findall(read_calendar(case.folder))[:8]:
            delete_event(case.folder, re.search(r"^UID:(.*?)\r$", block, re.M).group(1))
        self.expect("8 of 10 deleted here: a floor of ten keeps it a person's deletion", *case.sync(),
                    deleted_there=8)
        self.import_text(case.folder, events(20, "more"))
        self.expect("20 more", *case.sync(), pushed=20)
        write_calendar(case.folder, calendar(""))
        result, _ = case.sync()
        self.failed_saying("22 of 22 deleted here", result, "この端末で 22 件", "--allow-deletions")
        check(len(case.resources()) == 22, "the server keeps its 22")

    def two_uids_in_one_resource(self):
        """Another server's resource holding two UIDs (the proxy shows two of
        radicale's as one): a change of one keeps the other."""
        case = Case(self, "pair", self.proxy)
        case.put("p1.ics", calendar(event("pair-1@example.org~part", "20100501T100000", "一つ目")))
        case.put("p2.ics", calendar(event("pair-2@example.org~part", "20100502T100000", "二つ目")))
        self.proxy.joined = ("/%s/pair/" % USER, "pair.ics", ["p1.ics", "p2.ics"])
        try:
            self.expect("both come in", *case.sync(), pulled=2)
            text = read_calendar(case.folder).replace("SUMMARY:一つ目", "SUMMARY:一つ目 (変更)")
            write_calendar(case.folder, text)
            self.expect("one changed here", *case.sync(), deleted_here=0, deleted_there=0)
        finally:
            self.proxy.joined = None
        uids = case.uids_there()
        check(sorted(uids) == ["pair-1@example.org", "pair-2@example.org"], "both on the server, once: %r" % uids)
        check("p1.ics" not in case.resources() and "p2.ics" not in case.resources(), "the shared one is gone")
        other = self.folder("pair-other", case.url)
        self.expect("a second folder", *self.sync(other), pulled=2)
        check(summaries(other).get("pair-1@example.org") == ["一つ目 (変更)"] and "pair-2@example.org" in summaries(other),
              "the second folder has both: %r" % summaries(other))

    def escaped_uids(self):
        """UIDs holding a backslash, a semicolon and a comma: one event each,
        whoever respelled them, with or without a state."""
        case = Case(self, "escapes")
        uids = ["a\\\\b", "a;b", "a\\,b"]  # as this folder's file writes them
        self.import_text(case.folder, "".join(event(u, "2010060%dT100000" % (i + 1), "印 %d" % i)
                                               for i, u in enumerate(uids)))
        self.expect("first upload", *case.sync(), pushed=3)
        case.edit_there({"a\\\\b": "変更 0", "a\\;b": "変更 1", "a\\,b": "変更 2"})
        self.expect("edited there", *case.sync(), pulled=3, pushed=0, conflicts=0)
        check(len(summaries(case.folder)) == 3 and len(case.uids_there()) == 3,
              "3 events on each side: %r %r" % (sorted(summaries(case.folder)), case.uids_there()))
        os.remove(os.path.join(case.folder, "pim", "sync-state.txt"))
        self.expect("with the state lost", *case.sync(), pushed=0, conflicts=0)
        check(len(summaries(case.folder)) == 3 and len(case.uids_there()) == 3, "still 3 on each side")

    def two_first_syncs_at_once(self):
        """Two folders of one user, neither with a calendar yet, syncing at the
        same moment."""
        home = "%s%s/" % (self.radicale.url, USER2)
        folders = [self.folder("first-%d" % n, home, USER2) for n in (1, 2)]
        for n, folder in enumerate(folders):
            self.import_text(folder, events(100, "at-once-%d" % n))
        processes = [subprocess.Popen([self.wine, self.tool, "sync", "--dir", f], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE) for f in folders]
        results = [p.communicate(timeout=240) + (p.returncode,) for p in processes]
        for out, err, code in results:
            self.outputs.append(out + err)
            check(code == 0, "both first syncs succeed: %d %r" % (code, err.decode("utf-8", "replace")))
        for folder in folders:
            result, _ = self.sync(folder)
            check(result.returncode == 0 and len(summaries(folder)) == 200,
                  "%s holds the 200: %d %r" % (folder, len(summaries(folder)), result.stderr))

    def one_sync_at_a_time(self):
        """A second sync of a folder whose sync waits on a server that does
        not answer: it says so and changes nothing, the first is not harmed."""
        case = Case(self, "one-at-a-time", self.proxy)
        self.import_text(case.folder, events(2, "once"))
        self.expect("first upload", *case.sync(), pushed=2)
        self.import_text(case.folder, events(1, "held", day="201005"))
        self.proxy.held = {"held-000@example.org.ics"}
        first = subprocess.Popen([self.wine, self.tool, "sync", "--dir", case.folder], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, start_new_session=True)
        try:
            deadline = time.time() + 30
            while time.time() < deadline and not any(urllib.parse.unquote(p).endswith("held-000@example.org.ics")
                                                     for _, p in self.proxy.requests):
                time.sleep(0.1)
            state = snapshot(case.folder)
            result, _ = case.sync()
            self.failed_saying("a second sync at once", result, "ほかの同期")
            check(snapshot(case.folder) == state, "the second sync changed nothing")
        finally:
            os.killpg(first.pid, 9)
            first.communicate()
            self.proxy.held = set()
        self.expect("then a sync of its own", *case.sync(), pushed=1)

    def password_in_address(self):
        folder = os.path.join(self.scratch, "address")
        os.makedirs(folder)
        secret = "kakushi-%d" % os.getpid()
        result = self.run("account", "--dir", folder, "--url", "http://user:%s@127.0.0.1:1/" % secret, "--user", "user",
                          stdin=b"x\n")
        check(result.returncode != 0 and secret.encode() not in result.stdout + result.stderr,
              "an address with a password is refused without showing it: %r" % result.stderr)
        check(not any(secret.encode() in data for data in snapshot(folder).values()), "nor kept")

    CASES = ("multiget_cut_short", "refused_upload", "another_host_name", "never_given", "two_uids_in_one_resource",
             "restore_then_sync", "made_again_empty", "bulk_deletions", "escaped_uids", "two_first_syncs_at_once",
             "one_sync_at_a_time", "password_in_address")

    def main(self, names):
        unknown = [n for n in names if n not in self.CASES]
        if unknown:
            print("no such case: %s (the cases: %s)" % (" ".join(unknown), " ".join(self.CASES)), file=sys.stderr)
            return 2
        shutil.rmtree(self.scratch, ignore_errors=True)
        os.makedirs(self.scratch)
        with RadicaleServer() as radicale, MisbehavingProxy(radicale.url) as proxy:
            self.radicale, self.proxy, self.server = radicale, proxy, Server(radicale)
            for case in (getattr(self, name) for name in names or self.CASES):
                started = time.monotonic()
                case()
                print("-- %s: %.1f s" % (case.__name__, time.monotonic() - started))
        for output in self.outputs:
            check(PASSWORD.encode("utf-8") not in output, "the password in an output")
        print("%d failed" % len(FAILURES))
        return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(SafetyTest(*sys.argv[1:4]).main(sys.argv[4:]))
