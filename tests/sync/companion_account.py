#!/usr/bin/env python3
"""The sync account through the companion, as a person sets it: the address
and user kept in the settings file, the password never in clear in any file
of the data folder nor in any output, a refused address changing nothing,
and the account's removal leaving the settings file as it was before.

Usage: companion_account.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
"""
import os
import shutil
import sys

from companion_run import run_companion

FAILURES = []
PASSWORD = "pässwörd-秘密の合言葉"


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what)


def snapshot(folder):
    """Every file of the folder with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def password_forms():
    return [PASSWORD.encode("utf-8"), PASSWORD.encode("utf-16-le"), PASSWORD.encode("cp932", "replace")]


def main():
    wine, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    folder = os.path.join(scratch, "data")
    os.makedirs(folder)
    outputs = []

    def run(*args, stdin=b""):
        result = run_companion([wine, tool] + list(args), stdin, timeout=120)
        outputs.append(result.stdout + result.stderr)
        return result

    check(run("settings", "--dir", folder, "--save").returncode == 0, "settings --save")
    before = snapshot(folder)["Mirovele.config"]

    # A refused address or a missing password changes nothing at all.
    cases = [
        (["--url", "http://calendar.example.org/", "--user", "u"], PASSWORD),
        (["--url", "calendar.example.org", "--user", "u"], PASSWORD),
        (["--url", "https://calendar.example.org/", "--user", ""], PASSWORD),
        (["--url", "https://calendar.example.org/"], PASSWORD),
        (["--url", "https://calendar.example.org/", "--user", "u"], ""),
    ]
    for args, stdin in cases:
        files = snapshot(folder)
        result = run("account", "--dir", folder, *args, stdin=(stdin + "\n").encode("utf-8") if stdin else b"")
        check(result.returncode in (1, 2), "refused: %s (exit %d)" % (args, result.returncode))
        lines = result.stderr.decode("utf-8").splitlines()
        check(len(lines) >= 1 and any(ord(c) > 0x3000 for c in lines[0]), "a Japanese message for %s: %r" % (args, lines))
        check(snapshot(folder) == files, "nothing changed by %s" % args)

    url = "http://127.0.0.1:5232/mirovel/"
    result = run("account", "--dir", folder, "--url", url, "--user", "太郎", stdin=(PASSWORD + "\r\n").encode("utf-8"))
    check(result.returncode == 0, "account set: %r" % result.stderr)
    shown = run("account", "--dir", folder)
    check(shown.stdout.decode("utf-8") == "url=%s\nuser=太郎\npassword=保存済み\n" % url,
          "account shown: %r" % shown.stdout.decode("utf-8"))
    files = snapshot(folder)
    check("pim/sync-account.key" in files, "the password file is made: %s" % sorted(files))
    for name, data in files.items():
        for form in password_forms():
            check(form not in data, "the password in clear in %s" % name)
    check(files["Mirovele.config"].startswith(before[:-len(b"</mirovel>\r\n")]), "the old settings stay as they were")
    # The program's own settings reader still reads the file.
    check(run("settings", "--dir", folder).returncode == 0, "settings read with an account")

    result = run("account", "--dir", folder, "--url", "")
    check(result.returncode == 0, "account removed: %r" % result.stderr)
    after = snapshot(folder)
    check(after["Mirovele.config"] == before, "without the account the settings file is as before")
    check("pim/sync-account.key" not in after, "the password file is gone")

    for output in outputs:
        for form in password_forms():
            check(form not in output, "the password in an output: %r" % output[:200])

    print("%d passed, %d failed" % (1 if not FAILURES else 0, 1 if FAILURES else 0))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
