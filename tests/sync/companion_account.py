#!/usr/bin/env python3
"""The sync account through the companion, as a person sets it: the address
and user kept in the settings file, the password never in clear in any file
of the data folder nor in any output, a refused address changing nothing,
and the account's removal leaving the settings file as it was before. The
password file and the prefix's secret it is bound to open for their user
alone (as far as Wine maps that to the unix mode: no rights for others), and
the data folder read in the other prefix, another installation, holds no
password: the sync there asks for one instead of sending it.

Usage: companion_account.py WINE-EXEC MVTOOL.EXE SCRATCH-FOLDER
"""
import glob
import os
import shutil
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from companion_run import run_companion  # noqa: E402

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


def prefix_secrets(wine_exec, dpi):
    """The installation secrets of the prefix scripts/wine-exec runs in at `dpi`."""
    build = os.environ.get("MIROVEL_BUILD") or os.path.join(os.path.dirname(os.path.dirname(wine_exec)), "build")
    prefix = os.path.join(os.environ.get("MIROVEL_WINE") or os.path.join(build, "wine"), "prefix-%d" % dpi)
    return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Mirovel", "installation.key"))


def closed_to_others(path):
    return stat.S_IMODE(os.stat(path).st_mode) & 0o007 == 0


def password_forms():
    return [PASSWORD.encode("utf-8"), PASSWORD.encode("utf-16-le"), PASSWORD.encode("cp932", "replace")]


def main():
    wine, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    folder = os.path.join(scratch, "data")
    os.makedirs(folder)
    outputs = []

    def run(*args, stdin=b"", dpi=96):
        env = dict(os.environ, MIROVEL_DPI=str(dpi))
        result = run_companion([wine, tool] + list(args), stdin, timeout=120, env=env)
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
    key = os.path.join(folder, "pim", "sync-account.key")
    check(closed_to_others(key), "the password file opens for no other user: %o" % os.stat(key).st_mode)
    secrets = prefix_secrets(wine, 96)
    check(len(secrets) == 1 and os.path.getsize(secrets[0]) == 32 and closed_to_others(secrets[0]),
          "the prefix's secret, 32 bytes for its user alone: %s" % secrets)

    # The same folder in the other prefix: no password there, and nothing sent.
    shown = run("account", "--dir", folder, dpi=192)
    check(shown.stdout.decode("utf-8") == "url=%s\nuser=太郎\npassword=なし\n" % url,
          "the account in another prefix: %r" % shown.stdout.decode("utf-8"))
    synced = run("sync", "--dir", folder, dpi=192)
    check(synced.returncode == 1 and "パスワード" in synced.stderr.decode("utf-8"),
          "the sync in another prefix asks for the password: %r" % synced.stderr.decode("utf-8"))
    check(snapshot(folder)["pim/sync-account.key"] == files["pim/sync-account.key"],
          "the other prefix leaves the password file as it was")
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
