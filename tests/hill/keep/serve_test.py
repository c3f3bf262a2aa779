#!/usr/bin/env python3
"""korvo-hill serve, over 127.0.0.0/8 only, each server on a port it picks.

  serve_test.py KORVO_HILL

Many clients at once: every submission accepted once, played once, in the
order accepted. Strangers' requests: oversized, slow, malformed and hostile
ones refused with their own HTTP status; hostile names inert in every page
and answer; a rate limit per address that X-Forwarded-For fools only from a
trusted proxy; a full queue answers 503. Every wait is bounded."""

import base64
import concurrent.futures
import html
import http.client
import json
import os
import re
import select
import sqlite3
import signal
import socket
import subprocess
import sys
import tempfile
import time

HILL = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


class Server:
    """korvo-hill serve on 127.0.0.1, on the port it reports."""

    def __init__(self, store, *options, host="127.0.0.1"):
        self.host = host
        shown = "[%s]" % host if ":" in host else host
        self.proc = subprocess.Popen([HILL, "serve", store, "--listen", shown + ":0", *options],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().decode() if ready else ""
        m = re.match(r"korvo-hill: serving on http://%s:(\d+)/$" % re.escape(shown), line.strip())
        if not m:
            self.proc.kill()
            sys.exit("the server did not start: %r %r" % (line, self.proc.stderr.read().decode()))
        self.port = int(m.group(1))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.errors = self.proc.communicate(timeout=60)[1].decode(errors="replace")
            check(self.proc.returncode == 0, "the server ends with 0 on SIGTERM")
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.errors = self.proc.communicate()[1].decode(errors="replace")
            check(False, "the server ends on SIGTERM")

    def ask(self, method, path, body=None, headers=None, source=None):
        """(status, headers, body) of one request, from the loopback address `source`."""
        c = http.client.HTTPConnection(self.host, self.port, timeout=60, source_address=(source or self.host, 0))
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def json(self, path):
        status, _, body = self.ask("GET", path)
        return status, json.loads(body)

    def raw(self, data, trickle=None):
        """Sends bytes as they are (then `trickle`, a piece every half second)
        and reads whatever answer comes before the server closes."""
        s = socket.create_connection((self.host, self.port), timeout=60)
        try:
            s.sendall(data)
            for piece in trickle or []:
                if select.select([s], [], [], 0.5)[0]:
                    break
                try:
                    s.sendall(piece)
                except OSError:
                    break
            out = b""
            while True:
                try:
                    chunk = s.recv(65536)
                except ConnectionResetError:
                    break
                if not chunk:
                    break
                out += chunk
            return out
        finally:
            s.close()

    def wait_for(self, done, what):
        for _ in range(600):
            if done():
                return True
            time.sleep(0.2)
        return check(False, what + " within two minutes")


def status_of(answer):
    m = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
    return int(m.group(1)) if m else None


def source(name, author, n, extra=""):
    return (";redcode\n;name %s\n;author %s\n%smov 0, %d\n" % (name, author, extra, n)).encode()


def multipart(fields):
    """A form's body; a value (file name, bytes) is a file upload."""
    boundary = "korvo-test-boundary"
    body = b""
    for name, value in fields.items():
        upload = b""
        if isinstance(value, tuple):
            upload = b"; filename=\"%s\"\r\nContent-Type: application/octet-stream" % value[0].encode()
            value = value[1]
        body += b"--%s\r\nContent-Disposition: form-data; name=\"%s\"%s\r\n\r\n%s\r\n" % (
            boundary.encode(), name.encode(), upload, value)
    body += b"--%s--\r\n" % boundary.encode()
    return body, {"Content-Type": "multipart/form-data; boundary=" + boundary}


def texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from texts(v)


def run(*args):
    r = subprocess.run([HILL, *args], capture_output=True, timeout=120)
    if r.returncode != 0:
        sys.exit("korvo-hill %s: %s" % (" ".join(args), r.stderr.decode()))


def crowd(server):
    """200 submissions from 20 clients at once."""
    def client(c):
        out = []
        for k in range(10):
            n = c * 10 + k
            out.append((n,) + server.ask("POST", "/api/hill/q", source("W%03d" % n, "client %d" % c, n + 1))[::2])
        return out

    with concurrent.futures.ThreadPoolExecutor(20) as pool:
        answers = [a for part in pool.map(client, range(20)) for a in part]
    check(all(status == 202 for _, status, _ in answers),
          "every one of 200 submissions is accepted: %s" % sorted({s for _, s, _ in answers}))
    replies = {n: json.loads(body) for n, status, body in answers if status == 202}
    ids = {n: r["submission"] for n, r in replies.items()}
    check(len(set(ids.values())) == 200, "200 distinct submissions for 200 accepted")
    check(all(r["name"] == "W%03d" % n and len(r["token"]) >= 32 for n, r in replies.items()),
          "each answer names its warrior and gives a token")

    def played():
        _, h = server.json("/api/hill/q/history")
        return [e["warrior"] for e in h["events"] if e["kind"] == "challenge"]
    server.wait_for(lambda: len(played()) >= 200, "the queue is played")
    order = played()
    by_id = ["W%03d" % n for n, _ in sorted(ids.items(), key=lambda kv: kv[1])]
    check(order == by_id, "each challenge played once, in the order accepted")

    states = {}
    for n, i in ids.items():
        status, s = server.json("/api/submission/%d" % i)
        check(status == 200 and s["submission"] == i and s["hill"] == "q", "submission %d answers" % i)
        states[s["state"]] = states.get(s["state"], 0) + 1
    check(states == {"member": 5, "off": 195}, "five stay, the rest are pushed off: %s" % states)
    status, h = server.json("/api/hill/q")
    check(status == 200 and h["hill"] == "q" and h["size"] == 5 and h["settings"]["rounds"] == 1,
          "a hill's answer has its key, size and settings")
    ranks = [m["rank"] for m in h["members"]]
    check(len(ranks) == 5 and ranks == sorted(ranks) and ranks[0] == 1 and all(m["name"] in by_id for m in h["members"]),
          "a hill's answer has its five members in rank order")
    check(all("source" not in m for m in h["members"]), "a private hill's answer has no source")


def refusals(server):
    big = b"x" * (64 * 1024 + 1)
    form, form_headers = multipart({"source": big})
    cases = [
        ("a source over 64 KiB", 413, lambda: server.ask("POST", "/api/hill/q", big)[0]),
        ("a form over 64 KiB", 413, lambda: server.ask("POST", "/hill/q/submit", form, form_headers)[0]),
        ("a body said to be a gigabyte", 413, lambda: status_of(server.raw(
            b"POST /api/hill/q HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000000\r\n\r\nmov 0, 1\n"))),
        ("a chunked body over 64 KiB", 413, lambda: status_of(server.raw(
            b"POST /api/hill/q HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" +
            b"".join(b"8000\r\n" + b"y" * 0x8000 + b"\r\n" for _ in range(4)) + b"0\r\n\r\n"))),
        ("a source posted as a form", 415, lambda: server.ask("POST", "/api/hill/q", *multipart({"source": b"mov 0, 1"}))[0]),
        ("an empty source", 400, lambda: server.ask("POST", "/api/hill/q", b"")[0]),
        ("noise for a source", 422, lambda: server.ask("POST", "/api/hill/q", os.urandom(3000))[0]),
        ("a hill that is not there", 404, lambda: server.ask("POST", "/api/hill/nohill", b"mov 0, 1\n")[0]),
        ("a header line of 20 KB", 431, lambda: server.ask("GET", "/", headers={"X-Long": "y" * 20000})[0]),
        ("400 header lines", 431, lambda: status_of(server.raw(
            b"GET / HTTP/1.1\r\nHost: h\r\n" + b"".join(b"X-%d: %s\r\n" % (i, b"z" * 90) for i in range(400)) + b"\r\n"))),
        ("an address of 9000 bytes", 414, lambda: server.ask("GET", "/hill/" + "a" * 9000)[0]),
        ("not HTTP", 400, lambda: status_of(server.raw(b"HELLO THERE\r\n\r\n"))),
        ("a thousand ranges of a page", 416, lambda: server.ask("GET", "/hill/q", headers={"Range": "bytes=" + ",".join(["0-"] * 1000)})[0]),
        ("a token of 200 bytes", 400, lambda: server.ask("POST", "/api/hill/q", source("T", "t", 9), {"X-Token": "t" * 200})[0]),
        ("a submission that is not there", 404, lambda: server.ask("GET", "/api/submission/999999")[0]),
        ("a warrior that is not there", 404, lambda: server.ask("GET", "/hill/q/warrior/999999")[0]),
    ]
    for what, want, ask in cases:
        got = ask()
        check(got == want, "%s: %s, not %s" % (what, got, want))
    # A header trickled in half a second apart is cut at the request timeout (2 s).
    answer = server.raw(b"GET / HTTP/1.1\r\nHost: h\r\n", [b"X-Slow: 1\r\n"] * 40)
    check(status_of(answer) == 408, "a trickled request is cut: %r" % answer[:40])
    # Paths from a request name no file: whatever they spell, no file is read.
    for path in ["/../../../../etc/passwd", "/hill/..%2f..%2f..%2fetc%2fpasswd", "/hill/q/warrior/..%2f..%2fetc",
                 "/api/hill/..", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "/hill/q/../../../etc/passwd"]:
        answer = server.raw(b"GET %s HTTP/1.1\r\nHost: h\r\n\r\n" % path.encode())
        check(status_of(answer) in (400, 404) and b"root:" not in answer, "%s: %r" % (path, answer[:40]))


def hostile(server):
    name = "<script>alert(\"n\")</script> & 'q'"
    author = "\"><img src=x onerror=alert(1)> &amp;"
    status, _, body = server.ask("POST", "/api/hill/x", source(name, author, 11, ";secret line 4711\n"))
    check(status == 202, "a hostile name is taken as a name")
    sub = json.loads(body)["submission"]
    server.wait_for(lambda: server.json("/api/submission/%d" % sub)[1]["state"] == "member", "the hostile one is played")
    form, form_headers = multipart({"source": source(name + " 2", author, 12)})
    status, _, accepted = server.ask("POST", "/hill/x/submit", form, form_headers)
    check(status == 202, "the form takes a hostile name too")
    seq = [m["id"] for m in server.json("/api/hill/x")[1]["members"] if m["name"] == name]
    pages = {"accepted page": accepted}
    for path in ["/", "/hill/x", "/hill/x/history", "/hill/x/warrior/%d" % seq[0], "/hill/x/submit"]:
        status, headers, page = server.ask("GET", path)
        check(status == 200 and headers.get("Content-Type", "").startswith("text/html"), path + " is a page")
        check("default-src 'none'" in headers.get("Content-Security-Policy", ""), path + " has a strict policy")
        pages[path] = page
    for what, page in pages.items():
        text = page.decode()
        check("<script>alert" not in text and "<img src" not in text and name not in text and author not in text,
              what + " shows the hostile name inert")
        check("secret line 4711" not in text, what + " shows no source of a private hill")
    for what in ["/hill/x", "/hill/x/warrior/%d" % seq[0], "accepted page"]:
        check(html.escape(name, quote=True).replace("&#x27;", "&#39;") in pages[what].decode(),
              what + " shows the hostile name, escaped")
    for path in ["/api/hill/x", "/api/hill/x/history", "/api/submission/%d" % sub]:
        status, headers, body = server.ask("GET", path)
        check(headers.get("Content-Type") == "application/json" and headers.get("X-Content-Type-Options") == "nosniff",
              path + " is JSON, not to be sniffed")
        check(not re.search(rb"[<>&]", body) and b"secret line" not in body, path + " has no raw <, > or &, no source")
        strings = set(texts(json.loads(body)))
        check(name in strings and (author in strings or "history" in path), path + " gives the name and author back exactly")

    # A new version of a member: with its token it is taken, without it refused.
    token = json.loads(server.ask("POST", "/api/hill/x", source("keeper", "k", 21))[2])["token"]
    server.wait_for(lambda: any(m["name"] == "keeper" for m in server.json("/api/hill/x")[1]["members"]),
                    "keeper is played")
    check(server.ask("POST", "/api/hill/x", source("keeper", "k", 22))[0] == 409, "a taken name without its token")
    check(server.ask("POST", "/api/hill/x", source("other", "k", 21))[0] == 409, "the same code under another name")
    check(server.ask("POST", "/api/hill/x", source("keeper", "k", 22), {"X-Token": token})[0] == 202,
          "a new version with the member's token")

    # The form as a browser sends it: a file upload stands in for the text
    # area, and the token field makes a new version.
    status, _, page = server.ask("POST", "/hill/x/submit", *multipart(
        {"source": b"", "file": ("up.red", source("uploaded", "u", 31)), "token": b""}))
    m = re.search(rb'<code id="token">([0-9a-f]+)</code>', page)
    check(status == 202 and b"uploaded is queued" in page and m, "an uploaded file is submitted")
    server.wait_for(lambda: any(w["name"] == "uploaded" for w in server.json("/api/hill/x")[1]["members"]),
                    "the upload is played")
    form = {"source": source("uploaded", "u", 32), "file": ("", b""), "token": m.group(1) if m else b""}
    check(server.ask("POST", "/hill/x/submit", *multipart(form))[0] == 202, "the form's token makes a new version")
    form["token"] = b"0" * 64
    form["source"] = source("uploaded", "u", 33)
    status, _, page = server.ask("POST", "/hill/x/submit", *multipart(form))
    check(status == 409 and b'id="refused"' in page, "the form with a wrong token is refused on a page")


def limits(store):
    # Submissions: three a minute per address. 127.0.0.2 is the trusted proxy;
    # X-Forwarded-For from anyone else is ignored.
    with Server(store, "--submissions-per-minute", "3", "--requests-per-minute", "30",
                "--trusted-proxy", "127.0.0.2", "--request-timeout", "2") as s:
        def post(n, source_address, forwarded=None):
            headers = {"X-Forwarded-For": forwarded} if forwarded else {}
            return s.ask("POST", "/api/hill/x", source("R%d" % n, "r", 100 + n), headers, source_address)[0]
        got = [post(i, "127.0.0.1", "10.9.9.%d" % i) for i in range(4)]
        check(got == [202, 202, 202, 429], "an untrusted peer's X-Forwarded-For is ignored: %s" % got)
        got = [post(10 + i, "127.0.0.2", "203.0.113.7, 10.0.0.1") for i in range(4)]
        check(got == [202, 202, 202, 429], "behind the proxy, the address it appended is limited: %s" % got)
        check(post(20, "127.0.0.2", "10.0.0.2") == 202, "another address behind the proxy has its own limit")
        got = [s.ask("GET", "/hill/x", source="127.0.0.3")[0] for _ in range(31)]
        check(got == [200] * 30 + [429], "thirty requests a minute, then 429: %s" % got[-3:])
    with Server(store, "--queue-limit", "0") as s:
        status, _, body = s.ask("POST", "/api/hill/x", source("Q", "q", 5))
        check(status == 503 and "queue" in json.loads(body)["error"], "a full queue answers 503")


def store_failure(work):
    """The store failing mid-submission is the server's fault, told to the
    operator: the stranger gets 500 and the generic text, nothing of SQLite's."""
    store = os.path.join(work, "failing.db")
    run("create", store, "f", "--size", "0", "-r", "1", "-s", "800", "-c", "2000", "-l", "20", "-d", "20")
    said = "trigger says no to warriors"
    db = sqlite3.connect(store)
    db.execute("CREATE TRIGGER refuse_all BEFORE INSERT ON warriors BEGIN SELECT RAISE(ABORT, '%s'); END;" % said)
    db.commit()
    db.close()
    generic = "the server failed to answer this request"
    with Server(store) as s:
        status, headers, body = s.ask("POST", "/api/hill/f", source("Failing", "f", 7))
        check(status == 500 and json.loads(body) == {"error": generic},
              "a store failure answers 500: %d %r" % (status, body))
        status, _, page = s.ask("POST", "/hill/f/submit", *multipart({"source": source("Failing", "f", 8)}))
        check(status == 500 and generic in page.decode(), "the form shows a store failure as 500: %d" % status)
        for answer in (body, page):
            check(said.encode() not in answer and b"store" not in answer and b"SQL" not in answer.upper(),
                  "no word of the store's failure reaches the stranger: %r" % answer[:200])
        check(s.ask("POST", "/api/hill/f", b"jmp nowhere\n")[0] == 422, "a refusal keeps its status meanwhile")
    check(s.errors.count("korvo-hill: the store failed: %s\n" % said) == 2,
          "the operator reads the store's own words: %r" % s.errors)
    warrior = os.path.join(work, "failing.red")
    with open(warrior, "wb") as f:
        f.write(source("Failing", "f", 9))
    r = subprocess.run([HILL, "submit", store, "--hill", "f", warrior], capture_output=True, timeout=120)
    check(r.returncode == 2 and ("korvo-hill: the store failed: %s\n" % said).encode() in r.stderr,
          "on the command line the operator reads the store's own words: %d %r" % (r.returncode, r.stderr))
    db = sqlite3.connect(store)
    db.execute("DROP TRIGGER refuse_all")
    db.commit()
    db.close()
    r = subprocess.run([HILL, "submit", store, "--hill", "f", warrior], capture_output=True, timeout=120)
    check(r.returncode == 0, "without the trigger the same submission is taken: %r" % r.stderr)
    # A store overwritten in place while the server runs: every page is a
    # 500, and the operator reads why.
    with Server(store) as s:
        with open(store, "r+b") as f:
            f.write(b"this is not a store\n" * 256)
        for path, is_json in (("/", False), ("/api/hill/f", True)):
            status, _, body = s.ask("GET", path)
            check(status == 500 and (json.loads(body) == {"error": generic} if is_json else generic in body.decode()),
                  "a page of a store that is gone answers 500: %s %d %r" % (path, status, body[:200]))
            check(store.encode() not in body, "the store's name stays with the operator: %r" % body[:200])
    logged = [line for line in s.errors.splitlines() if line.startswith("korvo-hill: ") and store in line]
    check(len(logged) >= 2, "the operator reads why the pages failed: %r" % s.errors)


def store_limit(work):
    """The limit on the store's size counts its write-ahead log, where the
    latest commits wait until they are folded into the main file."""
    store = os.path.join(work, "limited.db")
    run("create", store, "w", "--size", "0", "-r", "1", "-s", "800", "-c", "2000", "-l", "20", "-d", "20")
    with Server(store, "--store-limit", "1") as s:
        check(s.ask("POST", "/api/hill/w", source("Small", "s", 1))[0] == 202, "a small store takes submissions")
        db = sqlite3.connect(store)
        try:
            db.execute("PRAGMA wal_autocheckpoint=0")
            db.execute("CREATE TABLE ballast(b BLOB)")
            for _ in range(6):
                db.execute("INSERT INTO ballast VALUES(randomblob(256 * 1024))")
            db.commit()
            main, log = os.path.getsize(store), os.path.getsize(store + "-wal")
            if check(main < 1 << 20 < main + log, "the ballast waits in the log: %d + %d bytes" % (main, log)):
                status, _, body = s.ask("POST", "/api/hill/w", source("Late", "l", 2))
                check(status == 507 and "full" in json.loads(body)["error"],
                      "a store over its limit with its log answers 507: %d %r" % (status, body[:100]))
        finally:
            db.close()


def store_lost(work):
    """The store deleted, or another put in its place, while the server runs:
    the server says so and stops with status 2, and makes no new store nor
    plays into the other one."""
    small = ["-r", "1", "-s", "800", "-c", "2000", "-l", "20", "-d", "20"]
    for how in ("deleted", "replaced"):
        store = os.path.join(work, "lost-%s.db" % how)
        run("create", store, "l", "--size", "0", *small)
        s = Server(store)
        check(s.ask("POST", "/api/hill/l", source("Before", "b", 1))[0] == 202, how + ": the store takes a submission")
        s.wait_for(lambda: s.json("/api/hill/l")[1]["members"], how + ": the submission is played")
        # The log and its index go too: beside another main file they would
        # be read as its own.
        for suffix in ("-wal", "-shm") if how == "replaced" else ("", "-wal", "-shm"):
            if os.path.exists(store + suffix):
                os.remove(store + suffix)
        if how == "replaced":
            other = os.path.join(work, "other.db")
            run("create", other, "l", "--size", "0", *small)
            os.replace(other, store)
        # Answered 500, or not at all once the server has stopped.
        try:
            status = s.ask("POST", "/api/hill/l", source("After", "a", 2))[0]
        except OSError:
            status = None
        check(status in (500, None), how + ": a submission to a lost store is refused: %s" % status)
        try:
            errors = s.proc.communicate(timeout=60)[1].decode(errors="replace")
        except subprocess.TimeoutExpired:
            s.proc.kill()
            errors = s.proc.communicate()[1].decode(errors="replace")
        said = "korvo-hill: the store \"%s\" was deleted or replaced while serving: stopping" % store
        check(s.proc.returncode == 2 and said in errors, how + ": the server stops and says why: %s %r" % (
            s.proc.returncode, errors[-300:]))
        if how == "deleted":
            check(not os.path.exists(store), "no new store is made in place of a deleted one")
        else:
            db = sqlite3.connect(store)
            names = [r[0] for r in db.execute("SELECT name FROM warriors")]
            db.close()
            check(names == [], "nothing is played into the store put in its place: %s" % names)


PLAY_FILES = ["index.html", "play.css", "play.js", "worker.js", "viewer.html", "viewer.js", "view.css", "view.js",
              "icon.svg", "korvo.js", "korvo.wasm", "examples/list.txt"]


def play_folder(work, name, examples, policy="default-src 'none'; script-src 'self'"):
    """A stand-in for the play page's folder: its files, each holding its own
    name, and the examples listed."""
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, "examples", "sub"), exist_ok=True)
    for f in PLAY_FILES:
        with open(os.path.join(folder, f), "w") as out:
            if f == "index.html" and policy is not None:
                out.write('<meta http-equiv="Content-Security-Policy" content="%s">\n' % policy)
            out.write("this is %s\n" % f)
    with open(os.path.join(folder, "examples", "list.txt"), "w") as out:
        out.write("".join(e + "\n" for e in examples))
    for e in examples + ["unlisted.red"]:
        if ".." not in e:
            with open(os.path.join(folder, "examples", e), "w") as out:
                out.write(";name %s\n" % e)
    with open(os.path.join(folder, "secret.txt"), "w") as out:
        out.write("not part of the page\n")
    return folder


def play_page(store, work):
    """--play FOLDER: the page's fixed files and listed examples, each with its
    type and the page's own policy; nothing else of the folder, whatever the
    request spells."""
    for what, folder, said in [
        ("a missing folder", os.path.join(work, "nothing-here"), "the play page has no file"),
        ("an example outside the folder", play_folder(work, "p1", ["../../secret.red"]), "is not a plain file name"),
        ("an example not there", play_folder(work, "p2", ["gone.red"]), "gone.red"),
        ("a page stating no policy", play_folder(work, "p3", ["a.red"], None), "states no Content-Security-Policy"),
    ]:
        if what == "an example not there":
            os.remove(os.path.join(folder, "examples", "gone.red"))
        r = subprocess.run([HILL, "serve", store, "--listen", "127.0.0.1:0", "--play", folder], capture_output=True,
                           timeout=30)
        check(r.returncode == 2 and said in r.stderr.decode() and not r.stdout,
              "--play with %s is refused: %d %r" % (what, r.returncode, r.stderr[:200]))
    policy = "default-src 'none'; script-src 'self'; worker-src 'self'"
    folder = play_folder(work, "page", ["a.red", "sub/b.red"], policy)
    types = {"index.html": "text/html", "play.css": "text/css", "play.js": "text/javascript",
             "korvo.wasm": "application/wasm", "icon.svg": "image/svg+xml", "examples/list.txt": "text/plain",
             "examples/sub/b.red": "text/plain"}
    with Server(store, "--play", folder) as s:
        status, headers, body = s.ask("GET", "/play")
        check(status in (301, 302) and headers.get("Location") == "/play/", "/play leads to /play/: %d" % status)
        for path, name in [("/play/", "index.html")] + [("/play/" + f, f) for f in PLAY_FILES] + [
                ("/play/examples/a.red", "examples/a.red"), ("/play/examples/sub/b.red", "examples/sub/b.red")]:
            c = http.client.HTTPConnection("127.0.0.1", s.port, timeout=60)
            c.request("GET", path)
            r = c.getresponse()
            body = r.read()
            policies = r.headers.get_all("Content-Security-Policy") or []
            c.close()
            want = types.get(name)
            expected = {"examples/list.txt": b"a.red\nsub/b.red\n", "examples/a.red": b";name a.red\n",
                        "examples/sub/b.red": b";name sub/b.red\n"}.get(name, b"this is %s\n" % name.encode())
            check(r.status == 200 and body.endswith(expected),
                  "%s is the page's %s: %d %r" % (path, name, r.status, body[:60]))
            check(want is None or r.headers.get("Content-Type", "").startswith(want),
                  "%s is %s: %s" % (path, want, r.headers.get("Content-Type")))
            # The worker compiles the module: that, and only that, is added for it.
            own = policy.replace("script-src ", "script-src 'wasm-unsafe-eval' ") if name == "worker.js" else policy
            check(policies == [own], "%s carries the page's own policy only: %s" % (path, policies))
        for path in ["/play/secret.txt", "/play/examples/unlisted.red", "/play/examples/../secret.txt",
                     "/play/../s.db", "/play/%2e%2e/s.db", "/play/examples/%2e%2e/secret.txt", "/play/examples/",
                     "/play/index.html/", "/play/./index.html", "/play//index.html", "/play/INDEX.HTML"]:
            answer = s.raw(b"GET %s HTTP/1.1\r\nHost: h\r\n\r\n" % path.encode())
            check(status_of(answer) in (400, 404) and b"not part of the page" not in answer and b"SQLite" not in answer,
                  "%s names no file: %r" % (path, answer[:40]))
        check(s.ask("GET", "/hill/x")[0] == 200, "the hills are served beside the page")
        check(b'href="/play/"' in s.ask("GET", "/")[2], "the list of hills links the page")
    with Server(store) as s:
        check(s.ask("GET", "/play/")[0] == 404, "without --play there is no page")
        check(b"/play/" not in s.ask("GET", "/")[2], "without --play the list of hills links no page")


def refused_options(store):
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    cases = [
        (["--listen", "127.0.0.1"], "--listen"),
        (["--listen", "127.0.0.1:65536"], "--listen"),
        (["--listen", ":80"], "--listen"),
        (["--listen", "[::1]"], "ADDR:PORT"),
        (["--listen", "[::1]:"], "ADDR:PORT"),
        (["--listen", "[::1"], "an IPv6 address goes in brackets"),
        (["--listen", "[::1]8080"], "an IPv6 address goes in brackets"),
        (["--listen", "::1:8080"], "an IPv6 address goes in brackets"),
        (["--listen", "[127.0.0.1]:8080"], "\"127.0.0.1\" in brackets is not an IPv6 address"),
        (["--listen", "[]:8080"], "\"\" in brackets is not an IPv6 address"),
        (["--listen", "127.0.0.1:%d" % taken.getsockname()[1]], "cannot listen on 127.0.0.1:"),
        (["--queue-limit", "-1"], "--queue-limit"),
        (["--submissions-per-minute", "0"], "--submissions-per-minute"),
        (["--requests-per-minute", "x"], "--requests-per-minute"),
        (["--request-timeout", "0"], "--request-timeout"),
        (["--store-limit", ""], "--store-limit"),
        (["--unknown"], "--unknown"),
    ]
    try:
        for options, said in cases:
            r = subprocess.run([HILL, "serve", store, *options], capture_output=True, timeout=30)
            check(r.returncode == 2 and said in r.stderr.decode() and not r.stdout,
                  "serve %s is refused: %d %r" % (" ".join(options), r.returncode, r.stderr[:120]))
        r = subprocess.run([HILL, "serve", store + ".missing", "--listen", "127.0.0.1:0"], capture_output=True, timeout=30)
        check(r.returncode == 2 and b"cannot open the store" in r.stderr and not os.path.exists(store + ".missing"),
              "a missing store is refused, not made: %r" % r.stderr[:120])
    finally:
        taken.close()


def ipv6_loopback(store):
    """[::1]:PORT as in a URL: the brackets go, the address is bound."""
    try:
        probe = socket.socket(socket.AF_INET6)
        probe.bind(("::1", 0))
        probe.close()
    except OSError as e:
        print("SKIP: IPv6 loopback: ::1 cannot be bound here (%s)" % e)
        return
    with Server(store, host="::1") as s:
        status, _, page = s.ask("GET", "/")
        check(status == 200 and b"Hills" in page, "the hills page over [::1]: %d" % status)


def page_data(page):
    """The header and the turn stream a korvo-view page embeds (none that
    decodes when it is no such page)."""
    header = re.search(rb'<script id="korvo-header" type="application/json">(.*?)</script>', page, re.S)
    data = re.search(rb'<script id="korvo-data" type="application/octet-stream">(.*?)</script>', page, re.S)
    if not header or not data:
        return {"warriors": [], "turns": 0, "fill": [None] * 6}, b"x"
    return json.loads(header.group(1)), base64.b64decode(b"".join(data.group(1).split()))


def stream_cells(header, data):
    """Every cell the stream holds, loaded or written, as written; None when
    the stream does not decode to the turns its header counts."""
    at = 0

    def unsigned():
        nonlocal at
        value, shift = 0, 0
        while True:
            byte = data[at]
            at += 1
            value |= (byte & 0x7F) << shift
            if not byte & 0x80:
                return value
            shift += 7

    def signed():
        u = unsigned()
        return -(u + 1) // 2 if u & 1 else u // 2

    def cell():
        nonlocal at
        code, modes = data[at], data[at + 1]
        at += 2
        flags = 1 if modes & 0x40 else 0
        if modes & 0x80:
            flags = data[at]
            at += 1
        return (code, flags, modes & 7, (modes >> 3) & 7, signed(), signed())

    cells = []
    try:
        for _ in header["warriors"]:
            unsigned()
            unsigned()
            cells += [cell() for _ in range(unsigned())]
        for _ in range(header["turns"]):
            head = data[at]
            at += 1
            if head & 0x20:
                signed()
            for _ in range(head & 7):
                signed()
                cells.append(cell())
    except IndexError:
        return None
    return cells if at == len(data) else None


def replays(work):
    """Each pair's first round as korvo-view's own page, made once and then
    served from the cache, without code on a private hill; new replays are
    limited per address, and only pairs of members have one."""
    store = os.path.join(work, "replays.db")
    small = ["-r", "3", "-s", "800", "-c", "2000", "-l", "20", "-d", "20"]
    bodies = {"Stone": "add #4, 3\nmov 2, @2\njmp -2\ndat 0, 0\n", "Runner": "mov 0, 1\n",
              "Paper": "spl 0\nmov -1, 7\njmp -1\n"}
    files = {}
    for name, body in bodies.items():
        files[name] = os.path.join(work, name + ".red")
        with open(files[name], "wb") as f:
            f.write(b";redcode\n;name %s\n;author replayer\n; a secret note zq8\n%s" % (name.encode(), body.encode()))
    for key, public in (("pub", True), ("priv", False)):
        run("create", store, key, "--size", "0", "--seed", "5", *(["--public"] if public else []), *small)
        run("submit", store, "--hill", key, *files.values())
    db = sqlite3.connect(store)
    seq = {(k, n): q for k, n, q in db.execute("SELECT h.key, w.name, w.seq FROM warriors w JOIN hills h ON h.id = w.hill")}
    stored = db.execute("SELECT a.name, b.name, p.seed FROM pairs p JOIN warriors a ON a.hash = p.first AND a.hill = p.hill "
                        "JOIN warriors b ON b.hash = p.second AND b.hill = p.hill JOIN hills h ON h.id = p.hill "
                        "WHERE h.key = 'pub' AND a.name = 'Stone' AND b.name = 'Runner' "
                        "OR h.key = 'pub' AND a.name = 'Runner' AND b.name = 'Stone'").fetchall()
    db.close()
    check(len(stored) == 1, "the pair Stone - Runner is stored once: %r" % stored)
    first, second, seed = stored[0]
    view = os.path.join(os.path.dirname(HILL), "korvo-view")
    with Server(store, "--replays-per-minute", "3", "--requests-per-minute", "1000") as s:
        # The links on a warrior's results page, one per other member.
        status, _, page = s.ask("GET", "/hill/pub/warrior/%d" % seq[("pub", "Stone")])
        links = re.findall(rb'href="(/hill/pub/replay/\d+/\d+)"', page)
        check(status == 200 and len(links) == 2, "the results page links each pair's replay: %r" % links)
        there = "/hill/pub/replay/%d/%d" % (seq[("pub", "Stone")], seq[("pub", "Runner")])
        back = "/hill/pub/replay/%d/%d" % (seq[("pub", "Runner")], seq[("pub", "Stone")])
        check(there.encode() in links, "the link names the pair by its members' numbers")

        status, headers, made = s.ask("GET", there)
        check(status == 200 and headers.get("X-Korvo-Replay") == "made", "a replay is made: %d %r" % (status, headers))
        out = os.path.join(work, "view.html")
        r = subprocess.run([view, *small, "--seed", str(seed), "--round", "1", "--output", out, files[first],
                            files[second]], capture_output=True, timeout=120)
        check(r.returncode == 0, "korvo-view plays the pair: %r" % r.stderr[:200])
        with open(out, "rb") as f:
            check(made == f.read(), "the replay is korvo-view's page of that pair, seed and round")
        header, data = page_data(made)
        cells = stream_cells(header, data)
        fill = header["fill"]
        check(cells is not None and any(c[0] != fill[0] for c in cells), "a public hill's replay shows the code")

        for path in (there, back):
            status, headers, again = s.ask("GET", path)
            check(status == 200 and headers.get("X-Korvo-Replay") == "cached" and again == made,
                  "asked again (%s), the replay comes from the cache: %d %r" % (path, status, headers))

        private = "/hill/priv/replay/%d/%d" % (seq[("priv", "Stone")], seq[("priv", "Paper")])
        status, headers, hidden = s.ask("GET", private)
        check(status == 200 and headers.get("X-Korvo-Replay") == "made", "a private hill's replay is made: %d" % status)
        header, data = page_data(hidden)
        cells = stream_cells(header, data)
        empty = (fill[0], fill[1], fill[2], fill[3], fill[4], fill[5])
        check(cells is not None and len(cells) > 0 and all(c == empty for c in cells),
              "a private hill's replay holds no instruction: every cell is the empty one")
        check(header.get("codeHidden") == "(the code is not shown)" and b"zq8" not in hidden,
              "a private hill's replay says the code is not shown and holds no source")

        # Three new replays a minute from one address: the third is made, the
        # fourth refused, and one already made is still served.
        status, _, _ = s.ask("GET", "/hill/pub/replay/%d/%d" % (seq[("pub", "Stone")], seq[("pub", "Paper")]))
        check(status == 200, "a third new replay is made: %d" % status)
        status, headers, body = s.ask("GET", "/hill/pub/replay/%d/%d" % (seq[("pub", "Runner")], seq[("pub", "Paper")]))
        check(status == 429 and b"too many new replays" in body and "X-Korvo-Replay" not in headers,
              "a fourth new replay in the minute is refused: %d" % status)
        status, headers, _ = s.ask("GET", there)
        check(status == 200 and headers.get("X-Korvo-Replay") == "cached", "a replay made is served past the limit")

        for bogus in ("/hill/pub/replay/%d/%d" % (seq[("pub", "Stone")], seq[("pub", "Stone")]),
                      "/hill/pub/replay/%d/999999" % seq[("pub", "Stone")], "/hill/pub/replay/0/1",
                      "/hill/none/replay/1/2", "/hill/pub/replay/1/x", "/hill/pub/replay/1/2/3",
                      "/hill/pub/replay/1234567890/1"):
            status, headers, _ = s.ask("GET", bogus)
            check(status == 404 and "X-Korvo-Replay" not in headers, "no replay for %s: %d" % (bogus, status))
    # Written pages have no server to make replays: no links.
    pages = os.path.join(work, "replay-pages")
    run("pages", store, "pub", pages)
    with open(os.path.join(pages, "warrior-%d.html" % seq[("pub", "Stone")]), "rb") as f:
        check(b"/replay/" not in f.read(), "written pages link no replays")


def main():
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "s.db")
        # One round a pair in a small core: what is tested is the server, not the figures.
        small = ["-r", "1", "-s", "800", "-c", "2000", "-l", "20", "-d", "20"]
        run("create", store, "q", "--size", "5", "--seed", "3", *small)
        run("create", store, "x", "--size", "0", "--seed", "3", *small)
        refused_options(store)
        ipv6_loopback(store)
        with Server(store, "--submissions-per-minute", "1000", "--requests-per-minute", "100000",
                    "--queue-limit", "1000", "--request-timeout", "2") as server:
            crowd(server)
            refusals(server)
            hostile(server)
        limits(store)
        store_failure(work)
        store_limit(work)
        store_lost(work)
        replays(work)
        play_page(store, work)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
