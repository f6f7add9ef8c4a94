#!/usr/bin/env python3
"""A CalDAV server of our own for the sync tests: Debian's radicale on a free
port of 127.0.0.1, with a temporary configuration, storage folder and users
file, stopped whatever happens.

As a program it runs one command while the server is up and returns that
command's exit code:

    radicale_server.py [--timeout SECONDS] -- COMMAND ARGS...

The command finds the server in its environment:
    MIROVEL_CALDAV_URL       http://127.0.0.1:PORT/
    MIROVEL_CALDAV_USER      a user with a password (MIROVEL_CALDAV_PASSWORD)
    MIROVEL_CALDAV_USER2     a second user, who starts with no calendar
    MIROVEL_CALDAV_PASSWORD  the password of both users
    MIROVEL_SILENT_URL       http://127.0.0.1:PORT/ of a socket that takes
                             connections and never answers (for time-outs)
    MIROVEL_UNTRUSTED_URL    https://localhost:PORT/ of a second radicale whose
                             certificate nobody signed (it must be refused)
    MIROVEL_BROKEN_URL       http://127.0.0.1:PORT/ of a server that answers
                             /trickle one byte at a time, /away with a redirect
                             to another server and /loop with one to itself
    MIROVEL_HOLDING_URL      http://127.0.0.1:PORT/ of a proxy to the first
                             radicale that takes the first request for each
                             resource named stalls@test.ics and never answers
                             it, and passes on everything else (a server that
                             stops answering midway through a sync)

Other test scripts import RadicaleServer and use it as a context manager.
"""
import os
import shutil
import ssl
import signal
import socket
import socketserver
import threading
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from misbehaving_proxy import MisbehavingProxy

RADICALE = "/usr/bin/radicale"
USER = "mirovel"
USER2 = "second"
# Not only letters, so that the Basic authentication's encoding is tried.
PASSWORD = "pa:ss word+7"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SilentSocket:
    """A listening socket that is never accepted from: the kernel completes
    each connection and the client then waits for an answer that never comes."""

    def __enter__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.url = "http://127.0.0.1:%d/" % self.socket.getsockname()[1]
        return self

    def __exit__(self, *exc):
        self.socket.close()


class BrokenServer:
    """A server that answers badly on purpose, each connection on a thread
    of its own."""

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            self.request.settimeout(60)
            try:
                head = b""
                while b"\r\n\r\n" not in head and len(head) < 65536:
                    data = self.request.recv(4096)
                    if not data:
                        return
                    head += data
                path = head.split(b" ", 2)[1].decode("ascii", "replace") if head.count(b" ") >= 2 else "/"
                if path.startswith("/trickle"):
                    self.request.sendall(b"HTTP/1.1 207 Multi-Status\r\nContent-Length: 1000000\r\n\r\n")
                    for _ in range(600):
                        self.request.sendall(b" ")
                        time.sleep(0.1)
                elif path.startswith("/away"):
                    self.redirect("http://127.0.0.2:%d/" % self.server.server_address[1])
                else:
                    self.redirect("/loop")
            except OSError:
                pass  # the client gave up, as it should

        def redirect(self, location):
            self.request.sendall(("HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % location)
                                 .encode("ascii"))

    def __enter__(self):
        socketserver.ThreadingTCPServer.daemon_threads = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), self.Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class RadicaleServer:
    def __init__(self, start_timeout=20, tls=False):
        """With `tls`, the server speaks https with a certificate of its own
        for the name localhost, which no authority signed."""
        self.start_timeout = start_timeout
        self.tls = tls
        self.process = None
        self.folder = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.folder = tempfile.mkdtemp(prefix="mirovel-radicale-")
        users = os.path.join(self.folder, "users")
        with open(users, "w") as f:
            f.write("%s:%s\n%s:%s\n" % (USER, PASSWORD, USER2, PASSWORD))
        storage = os.path.join(self.folder, "storage")
        os.mkdir(storage)
        tls = ""
        if self.tls:
            key, certificate = os.path.join(self.folder, "key.pem"), os.path.join(self.folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                            certificate, "-days", "2", "-subj", "/CN=localhost", "-addext",
                            "subjectAltName=DNS:localhost"], check=True, capture_output=True)
            tls = "ssl = True\ncertificate = %s\nkey = %s\n" % (certificate, key)
        # A port that was free a moment ago can be taken meanwhile: a start
        # that fails is tried again on another.
        for attempt in range(5):
            self.port = free_port()
            config = os.path.join(self.folder, "config")
            with open(config, "w") as f:
                f.write("[server]\nhosts = 127.0.0.1:%d\n" % self.port + tls +
                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\ndelay = 0\n"
                        "[storage]\nfilesystem_folder = %s\n"
                        "[rights]\ntype = owner_only\n"
                        "[web]\ntype = none\n"
                        "[logging]\nlevel = warning\nmask_passwords = True\n" % (users, storage))
            self.log = open(os.path.join(self.folder, "server.log"), "wb")
            self.process = subprocess.Popen([RADICALE, "--config", config], stdin=subprocess.DEVNULL,
                                            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
            if self._wait_until_up():
                self.url = ("https://localhost:%d/" if self.tls else "http://127.0.0.1:%d/") % self.port
                return
            self._stop_process()
        raise RuntimeError("radicale did not start: " + self.server_log())

    def _wait_until_up(self):
        deadline = time.monotonic() + self.start_timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                context = ssl._create_unverified_context() if self.tls else None
                urllib.request.urlopen("%s://127.0.0.1:%d/" % ("https" if self.tls else "http", self.port), timeout=1,
                                       context=context).close()
                return True
            except urllib.error.HTTPError:
                return True  # it answers, if only to say who may come in
            except OSError:
                time.sleep(0.1)
        return False

    def server_log(self):
        try:
            with open(os.path.join(self.folder, "server.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")[-4000:]
        except OSError:
            return ""

    def environment(self, silent_url="", untrusted_url="", broken_url="", holding_url=""):
        env = dict(os.environ)
        env.update(MIROVEL_CALDAV_URL=self.url, MIROVEL_CALDAV_USER=USER, MIROVEL_CALDAV_USER2=USER2,
                   MIROVEL_CALDAV_PASSWORD=PASSWORD, MIROVEL_SILENT_URL=silent_url, MIROVEL_UNTRUSTED_URL=untrusted_url,
                   MIROVEL_BROKEN_URL=broken_url, MIROVEL_HOLDING_URL=holding_url)
        return env

    def _stop_process(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()
        self.process = None
        self.log.close()

    def __exit__(self, *exc):
        self._stop_process()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


def run_command(command, env, timeout):
    """The command's exit code; a command that overruns is killed with its
    children and counts as failed."""
    process = subprocess.Popen(command, env=env, start_new_session=True)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print("radicale_server: %s took longer than %d s; stopped it" % (command[0], timeout), file=sys.stderr)
        return 1
    finally:
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()


def main(argv):
    timeout = 240
    if argv[:1] == ["--timeout"]:
        timeout = int(argv[1])
        argv = argv[2:]
    if argv[:1] != ["--"] or len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with RadicaleServer() as server, RadicaleServer(tls=True) as untrusted, SilentSocket() as silent, \
            BrokenServer() as broken, MisbehavingProxy(server.url) as holding:
        holding.held = {"stalls@test.ics"}
        status = run_command(argv[1:], server.environment(silent.url, untrusted.url, broken.url, holding.url), timeout)
        if status != 0:
            print("radicale_server: the server's log:\n" + server.server_log(), file=sys.stderr)
        return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
