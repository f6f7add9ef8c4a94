#!/usr/bin/env python3
"""The store's files as a person meets them through the companion: two
imports at once, a calendar file that is a symbolic link, the dated
versions and their restore, a read-only category database, a first category database made by an import, and
(where this machine lets the test mount a small file system) a full disk
during an import and an export; and where the benchmark starts measuring.

Usage: companion_files.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
Exit code 0 when everything held, 1 when something did not.
"""
import os
import shutil
import stat
import subprocess
import sys

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what)


def calendar(events):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + "".join(events) + "END:VCALENDAR\r\n"


def event(uid, start, extra=""):
    return "BEGIN:VEVENT\r\nUID:%s\r\nDTSTART:%s\r\nSUMMARY:%s\r\n%sEND:VEVENT\r\n" % (uid, start, uid, extra)


def many_events(count, prefix="old"):
    return [event("%s-%d" % (prefix, i), "2008%02d%02dT%02d0000" % (i % 12 + 1, i % 28 + 1, i % 24),
                  "DESCRIPTION:%s\r\n" % ("説明" * 20)) for i in range(count)]


def write(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)


def read(path):
    """The file's bytes; None when there is no such file."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class Companion:
    def __init__(self, wine, tool):
        self.command = [wine, tool]

    def start(self, *args):
        return subprocess.Popen(self.command + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run(self, *args):
        process = self.start(*args)
        out, err = process.communicate(timeout=300)
        return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def fresh_folder(path, store_text=None):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.join(path, "pim"))
    if store_text is not None:
        write(os.path.join(path, "pim", "calendar.ics"), store_text)
    return path


def two_imports_at_once(tool, scratch):
    folder = fresh_folder(os.path.join(scratch, "together"), calendar(many_events(3000)))
    names = []
    for round_number in range(6):
        files = []
        for side in (0, 1):
            uid = "round%d-side%d" % (round_number, side)
            names.append(uid)
            path = os.path.join(scratch, uid + ".ics")
            write(path, calendar([event(uid, "200904%02dT%02d0000" % (round_number + 1, 9 + side))]))
            files.append(path)
        running = [tool.start("import", path, "--dir", folder) for path in files]
        for process in running:
            out, err = process.communicate(timeout=300)
            check(process.returncode == 0 and b"added=1" in out, "both imports succeed: %r %r" % (out, err))
    # The same file twice at once: it is added once.
    same = os.path.join(scratch, "same.ics")
    write(same, calendar([event("same", "20090420T090000")]))
    running = [tool.start("import", same, "--dir", folder) for _ in range(2)]
    outputs = [p.communicate(timeout=300)[0] for p in running]
    check(sorted(o.split(b"\n")[0] for o in outputs) == [b"added=0", b"added=1"], "one of two same imports adds: %r" % outputs)
    code, _, _ = tool.run("export", os.path.join(scratch, "together-out.ics"), "--dir", folder)
    text = (read(os.path.join(scratch, "together-out.ics")) or b"").decode()
    for uid in names + ["same"]:
        check("UID:%s\r\n" % uid in text, "%s survived the imports beside it" % uid)
    check(text.count("BEGIN:VEVENT") == 3000 + len(names) + 1, "nothing lost or doubled")
    check(not os.path.exists(os.path.join(folder, "pim", "calendar.ics.tmp")), "no temporary file left")


def symbolic_link(tool, scratch):
    folder = fresh_folder(os.path.join(scratch, "linked"))
    elsewhere = os.path.join(scratch, "elsewhere")
    shutil.rmtree(elsewhere, ignore_errors=True)
    os.makedirs(elsewhere)
    original = calendar([event("before", "20090401T090000")])
    write(os.path.join(elsewhere, "real.ics"), original)
    link = os.path.join(folder, "pim", "calendar.ics")
    os.symlink(os.path.join("..", "..", "elsewhere", "real.ics"), link)
    source = os.path.join(scratch, "linked-in.ics")
    write(source, calendar([event("through-link", "20090402T090000")]))
    code, out, err = tool.run("import", source, "--dir", folder)
    check(code == 0 and "added=1" in out, "import through a link: %s %s" % (out, err))
    check(os.path.islink(link), "calendar.ics is still a link")
    check(b"UID:through-link" in read(os.path.join(elsewhere, "real.ics")), "the linked file got the event")
    check(read(os.path.join(elsewhere, "real.ics.bak")) == original.encode(), "the backup is beside the linked file")
    versions = os.listdir(os.path.join(elsewhere, "backup"))
    check(len(versions) == 1 and versions[0].startswith("real-"), "the dated version is beside the linked file: %r" % versions)
    code, out, err = tool.run("backups", "--dir", folder)
    check(code == 0 and out.startswith("real-") and out.endswith("\t1\n"), "the version is listed and read: %r %r" % (out, err))
    # Export onto a link writes the file it leads to.
    out_target = os.path.join(elsewhere, "exported.ics")
    write(out_target, "old")
    out_link = os.path.join(scratch, "export-link.ics")
    if os.path.lexists(out_link):
        os.remove(out_link)
    os.symlink(out_target, out_link)
    code, out, err = tool.run("export", out_link, "--dir", folder)
    check(code == 0, "export onto a link: %s" % err)
    check(os.path.islink(out_link) and b"UID:through-link" in (read(out_target) or b""),
          "the export went through the link")


def categories(tool, scratch):
    # A read-only database is reported, and stays as it was.
    folder = fresh_folder(os.path.join(scratch, "readonly"))
    database = os.path.join(folder, "pim", "categories.txt")
    write(database, "1\t仕事\n")
    os.chmod(database, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    source = os.path.join(scratch, "categories-in.ics")
    write(source, calendar([event("categorised", "20090403T090000", "CATEGORIES:仕事,新しい分類\r\n")]))
    code, out, err = tool.run("import", source, "--dir", folder)
    os.chmod(database, stat.S_IRUSR | stat.S_IWUSR)
    check(code != 0 and "カテゴリ" in err, "a read-only category database is reported: %d %r" % (code, err))
    check(read(database) == "1\t仕事\n".encode(), "the read-only database is unchanged")
    check("added=1" in out, "the events themselves came in")

    # The first database keeps the names the colour file gave.
    folder = fresh_folder(os.path.join(scratch, "first-database"))
    write(os.path.join(folder, "catcol.config"), "家族,255,0,0;\r\n趣味,0,255,0;\r\n旅行,0,0,255;\r\n仕事,9,9,9;\r\n",
          encoding="cp932")
    code, out, err = tool.run("import", source, "--dir", folder)
    check(code == 0, "import making the database: %s" % err)
    check(read(os.path.join(folder, "pim", "categories.txt")) == "1\t家族\n2\t趣味\n3\t旅行\n4\t仕事\n5\t新しい分類\n".encode(),
          "the new database keeps the colour file's categories")


def mount_small(path, kilobytes):
    os.makedirs(path, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kilobytes, "tmpfs", path],
                            capture_output=True)
    return result.returncode == 0


def leave_free(folder, room):
    """Fills the file system of `folder` until `room` bytes are left."""
    info = os.statvfs(folder)
    free = info.f_bavail * info.f_frsize
    with open(os.path.join(folder, "filler"), "wb") as f:
        f.write(b"\0" * max(0, free - room))


def full_disk(tool, scratch):
    disk = os.path.join(scratch, "small-disk")
    if os.path.ismount(disk):
        subprocess.run(["umount", disk])
    if not mount_small(disk, 2048):
        print("full disk: skipped, cannot mount a small file system here")
        return False
    try:
        store = calendar(many_events(600))
        source = os.path.join(scratch, "full-in.ics")
        write(source, calendar([event("on-a-full-disk", "20090405T090000")]))
        for case, room, succeeds in (("room for the new file, none for a copy", len(store.encode()) + 64 * 1024, True),
                                     ("no room for the new file", len(store.encode()) // 2, False)):
            for name in os.listdir(disk):
                path = os.path.join(disk, name)
                if os.path.isdir(path):
                    shutil.rmtree(path)
                else:
                    os.remove(path)
            folder = fresh_folder(os.path.join(disk, "data"), store)
            write(os.path.join(folder, "pim", "categories.txt"), "1\t仕事\n")
            old_backup = calendar([event("older", "20090101T090000")]).encode()
            with open(os.path.join(folder, "pim", "calendar.ics.bak"), "wb") as f:
                f.write(old_backup)
            leave_free(disk, room)
            code, out, err = tool.run("import", source, "--dir", folder)
            stored = read(os.path.join(folder, "pim", "calendar.ics"))
            backup = read(os.path.join(folder, "pim", "calendar.ics.bak"))
            leftovers = [n for n in os.listdir(os.path.join(folder, "pim")) if n.endswith(".tmp")]
            check(not leftovers, "%s: no temporary file left: %s" % (case, leftovers))
            if succeeds:
                check(code == 0 and "added=1" in out, "%s: the import succeeds: %s" % (case, err))
                check(backup == store.encode(), "%s: the backup is the previous calendar" % case)
                check(b"UID:on-a-full-disk" in (stored or b""), "%s: the event is stored" % case)
            else:
                check(code != 0, "%s: the failure is reported" % case)
                check(stored == store.encode() and backup == old_backup, "%s: calendar and backup as they were" % case)
        # Export onto the full disk leaves an existing file as it was.
        os.remove(os.path.join(disk, "filler"))
        target = os.path.join(disk, "exported.ics")
        write(target, "the previous export")
        leave_free(disk, 16 * 1024)
        code, out, err = tool.run("export", target, "--dir", os.path.join(disk, "data"))
        check(code != 0 and err, "an export onto a full disk is reported")
        check(read(target) == b"the previous export", "the previous export stays as it was")
        check(not os.path.exists(target + ".tmp"), "no temporary export left")
    finally:
        subprocess.run(["umount", disk])
    return True


def benchmark_start(tool, scratch):
    """The benchmark measures the years a calendar is busy in, not the ten
    years after its oldest birthday."""
    os.makedirs(scratch, exist_ok=True)
    path = os.path.join(scratch, "birthdays.ics")
    birthdays = [event("birthday-%d" % i, "1950%02d10T090000" % (i + 1), "RRULE:FREQ=YEARLY\r\n") for i in range(3)]
    busy = [event("busy-%d" % i, "2021%02d%02dT100000" % (i % 12 + 1, i % 28 + 1)) for i in range(24)]
    write(path, calendar(birthdays + busy))
    cases = [((), "2021-01", 24 + 3), (("--from", "1950-01"), "1950-01", 3)]
    for extra, first, instances in cases:
        code, out, err = tool.run("bench", path, "--months", "12", *extra)
        figures = dict(line.split("=", 1) for line in out.split() if "=" in line)
        check(code == 0 and figures.get("from") == first, "bench %s starts at %s: %s %s" % (extra, first, out, err))
        check(figures.get("instances") == str(instances), "bench %s finds %d instances: %s" % (extra, instances, out))
        check("startup_ms" in figures, "bench %s gives startup_ms: %s" % (extra, out))
    code, out, err = tool.run("bench", path, "--months", "0")
    check(code == 2 and "--months" in err, "bench --months 0 is refused: %d %s" % (code, err))


def backups(tool, scratch):
    """The dated versions: listed newest first, an unreadable one and one too
    large to read shown as such, links and pipes under a version's name not
    listed (Wine shows a link as the file it leads to), bad names, unreadable
    and too large versions refused, and a restore."""
    folder = fresh_folder(os.path.join(scratch, "versions"), calendar([event("first", "20090401T090000")]))
    store = os.path.join(folder, "pim", "calendar.ics")
    for uid in ("second", "third"):
        source = os.path.join(scratch, uid + ".ics")
        write(source, calendar([event(uid, "20090402T090000")]))
        tool.run("import", source, "--dir", folder)
    versions = os.path.join(folder, "pim", "backup")
    write(os.path.join(versions, "calendar-20000101-000000-000.ics"), "壊れたファイル\r\n")
    # One byte over the store's 128 MB, with no data on the disk.
    with open(os.path.join(versions, "calendar-20000102-000000-000.ics"), "wb") as f:
        f.truncate(128 * 1024 * 1024 + 1)
    linked = os.path.join(scratch, "linked-version.ics")
    write(linked, calendar([event("linked", "20090403T090000")]))
    os.symlink(linked, os.path.join(versions, "calendar-20000103-000000-000.ics"))
    os.mkfifo(os.path.join(versions, "calendar-20000104-000000-000.ics"))
    code, out, err = tool.run("backups", "--dir", folder)
    rows = [line.split("\t") for line in out.splitlines()]
    check(code == 0 and [row[2] for row in rows] == ["2", "1", "読めません", "読めません"], "the listing: %r %r" % (out, err))
    check([row[0] for row in rows[2:]] == ["calendar-20000102-000000-000.ics", "calendar-20000101-000000-000.ics"],
          "neither the link nor the pipe is listed: %r" % rows)
    check(all(len(row) == 3 and row[0].startswith("calendar-") for row in rows), "name, time and count: %r" % rows)
    check(rows and rows[-1][1] == "2000-01-01 00:00:00", "the time of the save: %r" % rows)
    current = read(store)
    for name in ("..", "../calendar.ics", "calendar.ics", "calendar-20000101-000000-001.ics"):
        code, _, err = tool.run("restore", name, "--dir", folder)
        check(code == 2 and "バックアップはありません" in err, "%s is refused: %d %r" % (name, code, err))
    code, _, err = tool.run("restore", "calendar-20000101-000000-000.ics", "--dir", folder)
    check(code == 1 and "読めない" in err, "an unreadable version is refused: %d %r" % (code, err))
    code, _, err = tool.run("restore", "calendar-20000102-000000-000.ics", "--dir", folder)
    check(code == 1 and "大きすぎる（128 MB を超える）" in err, "a version too large is refused: %d %r" % (code, err))
    for name in ("calendar-20000103-000000-000.ics", "calendar-20000104-000000-000.ics"):
        code, _, err = tool.run("restore", name, "--dir", folder)
        check(code == 2 and "バックアップはありません" in err, "%s, no plain file, is refused: %d %r" % (name, code, err))
    check(read(store) == current, "the refusals leave the calendar as it was")
    oldest = rows[1][0] if len(rows) == 4 else ""
    code, _, err = tool.run("restore", oldest, "--dir", folder)
    check(code == 0, "the restore succeeds: %r" % err)
    check(read(store) == read(os.path.join(folder, "pim", "backup", oldest)), "the version is the calendar again")
    code, out, _ = tool.run("backups", "--dir", folder)
    check(out.splitlines()[0].endswith("\t3"), "the calendar before the restore is kept first: %r" % out)


def main():
    wine, tool_path, scratch = sys.argv[1:4]
    os.makedirs(scratch, exist_ok=True)
    tool = Companion(wine, tool_path)
    two_imports_at_once(tool, scratch)
    symbolic_link(tool, scratch)
    backups(tool, scratch)
    categories(tool, scratch)
    full_disk(tool, scratch)
    benchmark_start(tool, scratch)
    print("%d failed" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
