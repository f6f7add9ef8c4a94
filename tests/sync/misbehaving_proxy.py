#!/usr/bin/env python3
"""A proxy on a free port of 127.0.0.1 in front of a real CalDAV server (the
tests' radicale), passing every request through and misbehaving on purpose
in the ways real servers and the proxies in front of them do. What it does
is set on the object while it runs:

    multiget_limit   answer at most this many resources of a calendar-multiget
    href_host        write each href of a multistatus answer as a full URL
                     naming the server by this host name (as a server behind a
                     reverse proxy does: "http://localhost:PORT/...")
    withheld         resource names (the last part of the href) that neither a
                     multiget nor a GET ever returns (GET answers 404)
    refused_puts     how many PUTs to answer with 503 before passing them on
    held             resource names whose first request (by method and path)
                     is taken and never answered, the connection kept open
                     until the client lets it go: a server that stops
                     answering midway and is well again the next time
    joined           (collection path, name, [part names]): the server's
                     resources of the part names shown as one resource of that
                     name holding all their events (CalDAV allows one UID a
                     resource, and radicale keeps to it; other servers hold
                     such resources, and another client may have written
                     one). The parts' UIDs end in "~part" on radicale, which
                     the proxy leaves out, so that a UID of theirs may also be
                     written elsewhere, as such a server allows. A PUT of the
                     joined resource keeps what was put, as a server does that
                     replaces the resource; a DELETE removes every part.
    requests         every (method, path) that came through, in order

Use it as a context manager: `with MisbehavingProxy(radicale.url) as proxy:`;
`proxy.url` is its address.
"""
import hashlib
import html
import http.client
import http.server
import re
import threading
import urllib.parse

HREF = re.compile(rb"(<(?:[A-Za-z0-9]+:)?href>)\s*([^<]*?)\s*(</(?:[A-Za-z0-9]+:)?href>)")
RESPONSE = re.compile(rb"<(?:[A-Za-z0-9]+:)?response[ >].*?</(?:[A-Za-z0-9]+:)?response>", re.S)
HOP_BY_HOP = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade",
              "content-length"}


class MisbehavingProxy:
    def __init__(self, upstream):
        parts = urllib.parse.urlsplit(upstream)
        self.upstream_host, self.upstream_port = parts.hostname, parts.port
        self.multiget_limit = None
        self.href_host = None
        self.withheld = set()
        self.refused_puts = 0
        self.held = set()
        self.once_held = set()
        self.joined = None
        self.requests = []
        self.lock = threading.Lock()

    def __enter__(self):
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_one(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                with proxy.lock:
                    proxy.requests.append((self.command, self.path))
                    refuse = self.command == "PUT" and proxy.refused_puts > 0
                    if refuse:
                        proxy.refused_puts -= 1
                    name = urllib.parse.unquote(self.path.rstrip("/").rsplit("/", 1)[-1])
                    hold = name in proxy.held and (self.command, self.path) not in proxy.once_held
                    if hold:
                        proxy.once_held.add((self.command, self.path))
                if refuse:
                    return self.answer(503, {}, b"busy")
                if hold:
                    return self.hold()
                if self.command == "GET" and name in proxy.withheld:
                    return self.answer(404, {}, b"")
                if proxy.joined and self.path == proxy.joined[0] + proxy.joined[1]:
                    return self.answer(*proxy.joined_resource(self))
                if proxy.joined and b"calendar-multiget" in body:
                    body = proxy.split_multiget(body)
                status, headers, answer = self.forward(body)
                if status == 207:
                    answer = proxy.rewrite(body, answer, self.headers.get("Host", ""))
                self.answer(status, headers, answer)

            def forward(self, body, method=None, path=None, more=None):
                headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP and k.lower() != "host"}
                headers.update(more or {})
                return proxy.upstream(method or self.command, path or self.path, body, headers)

            def hold(self):
                self.close_connection = True
                self.connection.settimeout(300)
                try:
                    while self.connection.recv(4096):
                        pass
                except OSError:
                    pass

            def answer(self, status, headers, body):
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCALENDAR = do_OPTIONS = handle_one

        http.server.ThreadingHTTPServer.daemon_threads = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def upstream(self, method, path, body, headers):
        connection = http.client.HTTPConnection(self.upstream_host, self.upstream_port, timeout=60)
        headers = dict(headers)
        headers["Host"] = "%s:%d" % (self.upstream_host, self.upstream_port)
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        answer = response.read()
        out = {k: v for k, v in response.getheaders() if k.lower() not in HOP_BY_HOP}
        connection.close()
        return response.status, out, answer

    # The joined resource.

    def parts(self, handler):
        """The parts' texts and ETags, as the server holds them now."""
        folder, _, names = self.joined
        auth = {"Authorization": handler.headers.get("Authorization", "")}
        found = []
        for name in names:
            status, headers, text = self.upstream("GET", folder + name, b"", auth)
            if status == 200:
                found.append((name, text, headers.get("ETag", "")))
        return found

    @staticmethod
    def joined_etag(parts):
        return '"joined-%s"' % hashlib.md5("".join(e for _, _, e in parts).encode()).hexdigest()

    @staticmethod
    def joined_text(parts):
        texts = [t for _, t, _ in parts]
        events = b"".join(re.findall(rb"BEGIN:VEVENT\r?\n.*?END:VEVENT\r?\n", t, re.S)[0] for t in texts)
        head = texts[0].split(b"BEGIN:VEVENT", 1)[0]
        return (head + events + b"END:VCALENDAR\r\n").replace(b"~part", b"")

    def joined_resource(self, handler):
        folder, name, names = self.joined
        parts = self.parts(handler)
        if not parts:
            return 404, {}, b""
        etag = self.joined_etag(parts)
        match = handler.headers.get("If-Match")
        if handler.command == "GET":
            return 200, {"ETag": etag, "Content-Type": "text/calendar"}, self.joined_text(parts)
        if match and match != etag:
            return 412, {}, b""
        auth = {"Authorization": handler.headers.get("Authorization", "")}
        if handler.command == "DELETE":
            for part, _, _ in parts:
                self.upstream("DELETE", folder + part, b"", auth)
            return 204, {}, b""
        if handler.command == "PUT":
            length = int(handler.headers.get("Content-Length") or 0)
            body = handler.rfile.read(length) if length else b""
            first, rest = parts[0][0], [p for p, _, _ in parts[1:]]
            for part in rest:
                self.upstream("DELETE", folder + part, b"", auth)
            self.joined = (folder, name, [first])
            status, headers, answer = self.upstream("PUT", folder + first, body,
                                                    dict(auth, **{"Content-Type": "text/calendar"}))
            return status, {}, answer
        return 405, {}, b""

    def split_multiget(self, body):
        folder, name, names = self.joined
        joined_href = re.escape((folder + name).encode())
        return re.sub(rb"<D:href>" + joined_href + rb"</D:href>",
                      b"".join(b"<D:href>" + (folder + n).encode() + b"</D:href>" for n in names), body)

    def join_answer(self, answer):
        """A listing or multiget answer with the parts' responses made one."""
        folder, name, names = self.joined
        blocks = RESPONSE.findall(answer)
        parts = {}
        for block in blocks:
            href = HREF.search(block)
            part = urllib.parse.unquote(href.group(2).decode()).rsplit("/", 1)[-1] if href else ""
            if part in names:
                parts[part] = block
        if not parts:
            return answer
        ordered = [parts[n] for n in names if n in parts]
        etags = [re.search(rb"<(?:\w+:)?getetag>([^<]*)<", b) for b in ordered]
        etag = self.joined_etag([("", b"", (e.group(1).decode() if e else "")) for e in etags])
        merged = ordered[0].replace(HREF.search(ordered[0]).group(2), (folder + name).encode())
        merged = re.sub(rb"(<(?:\w+:)?getetag>)[^<]*(<)", lambda m: m.group(1) + etag.encode() + m.group(2), merged)
        datas = [re.search(rb"(<(?:\w+:)?calendar-data[^>]*>)(.*?)(</(?:\w+:)?calendar-data>)", b, re.S) for b in ordered]
        if all(datas):
            texts = [html.unescape(d.group(2).decode()).encode() for d in datas]
            text = self.joined_text([("", t, "") for t in texts])
            merged = merged.replace(datas[0].group(0), datas[0].group(1) + html.escape(text.decode(), quote=False).encode()
                                    + datas[0].group(3))
        for block in ordered[1:]:
            answer = answer.replace(block, b"")
        return answer.replace(ordered[0], merged)

    def rewrite(self, request, answer, host):
        if self.joined:
            answer = self.join_answer(answer)
        if b"calendar-multiget" in request:
            kept = []

            def keep(match):
                href = HREF.search(match.group(0))
                name = urllib.parse.unquote(href.group(2).decode("utf-8")).rstrip("/").rsplit("/", 1)[-1] if href else ""
                if name in self.withheld or (self.multiget_limit is not None and len(kept) >= self.multiget_limit):
                    return b""
                kept.append(name)
                return match.group(0)
            answer = RESPONSE.sub(keep, answer)
        if self.href_host:
            prefix = ("http://%s:%d" % (self.href_host, self.port)).encode("ascii")
            answer = HREF.sub(lambda m: m.group(1) + (prefix + m.group(2) if m.group(2).startswith(b"/") else m.group(2))
                              + m.group(3), answer)
        return answer
