#!/usr/bin/env python3
"""orvandel-web-sim: the Vorlenta web service as Orvandel sees it, over HTTPS
on the loopback interface, for tests and for trying the tool without the
firm's server. Python standard library only.

    orvandel-web-sim.py --cert SERVER.pem --key SERVER.key
                        [--port N] [--control FILE] [--record FILE]

Prints the port it listens on (a free one unless --port is given) as its
first line on standard output, then serves until SIGTERM or SIGINT, or until
the process that started it ends. Point the
tool at it with ORVANDEL_ENDPOINT=https://127.0.0.1:PORT/apps3/ and
ORVANDEL_CA_BUNDLE=<the authority that signed SERVER.pem>.

Every reply is HTTP/1.0 with a Content-Length and the three headers the tool
reads: X-Vorlenta-Context ("ctx-N" for the N-th request), X-Vorlenta-MD5 (the
body's digest in lower-case hexadecimal) and X-Vorlenta-Passwd ("1" when the
query's lg and pw match an account, or when no account is set up; "0"
otherwise). The body is "OK".

--control names a JSON file read again for every connection, so a test
changes the service's behaviour between requests by rewriting it. Keys:

  accounts   {"login": "password"}: the credentials accepted
  headers    {"X-Vorlenta-...": "value"}: a header's value replaced
  omit       ["X-Vorlenta-..."]: headers left out
  duplicate  {"X-Vorlenta-...": "value"}: the header sent a second time, after
             the first, with this value
  digest     "lower" (default), "upper" or "wrong"
  body       the body's text (UTF-8)
  status     the status code (default 200; the tool does not look at it)
  fault      "stall-accept"          accepts the connection, never speaks (not even TLS)
             "stall-headers"         reads the request, never answers
             "stall-body"            sends the headers and half the body, then nothing
             "trickle-body"          sends the body one byte at a time
             "close-early"           sends the headers and half the body, then closes
             "close-before-headers"  reads the request, then closes
  trickle_ms the pause between two bytes of "trickle-body" (default 20)
  sequence   [{...}, ...]: the first requests take these keys in turn, over
             the rest of the file
  generation any value; when it changes, the numbering of the requests (the
             N of "ctx-N" and the place in "sequence") starts again at 1

--record names a file that receives one JSON object per line: {"kind":
"connection"} for each accepted connection, and for each request read
{"kind": "request", "line": the request line, "method", "target", "version",
"query", "headers": [[name, value], ...] in the order received}. A request is
recorded before it is answered.
"""

import argparse
import hashlib
import json
import os
import select
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
from urllib.parse import parse_qs

MAX_REQUEST = 64 * 1024
STALL_LIMIT = 600.0  # a stalled exchange ends by itself after this long


class Service:
    def __init__(self, args):
        self.control_path = args.control
        self.record_path = args.record
        self.lock = threading.Lock()
        self.requests = 0
        self.generation = None
        self.stopping = threading.Event()
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(args.cert, args.key)

    def control(self):
        settings = {}
        if self.control_path and os.path.exists(self.control_path):
            try:
                with open(self.control_path, encoding="utf-8") as f:
                    settings = json.load(f)
            except (OSError, ValueError) as error:
                print("orvandel-web-sim: control file ignored: %s" % error, file=sys.stderr)
                settings = {}
        return settings if isinstance(settings, dict) else {}

    def record(self, entry):
        if not self.record_path:
            return
        with self.lock:
            with open(self.record_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def next_number(self, generation):
        with self.lock:
            if generation != self.generation:
                self.generation = generation
                self.requests = 0
            self.requests += 1
            return self.requests

    def wait(self, conn):
        """Waits until the peer closes, the service stops or the limit passes."""
        deadline = time.monotonic() + STALL_LIMIT
        while not self.stopping.is_set() and time.monotonic() < deadline:
            try:
                readable, _, _ = select.select([conn], [], [], 0.05)
                if readable and not conn.recv(4096):
                    return
            except (OSError, ValueError):
                return


def password_digest(password):
    # The tool hashes the low eight bits of each UTF-16 unit.
    units = password.encode("utf-16-le")
    return hashlib.md5(bytes(units[0::2])).hexdigest()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > MAX_REQUEST:
            return None
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    lines = head.split("\r\n")
    parts = lines[0].split(" ")
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append([name, value.strip()])
    target = parts[1] if len(parts) > 1 else ""
    return {
        "kind": "request",
        "line": lines[0],
        "method": parts[0],
        "target": target,
        "version": parts[2] if len(parts) > 2 else "",
        "query": target.partition("?")[2],
        "headers": headers,
    }


def reply(service, conn, request, settings, number):
    sequence = settings.pop("sequence", [])
    if 0 < number <= len(sequence):
        settings.update(sequence[number - 1])
    fault = settings.get("fault", "")
    if fault == "stall-headers":
        service.wait(conn)
        return
    if fault == "close-before-headers":
        return

    query = parse_qs(request["query"], keep_blank_values=True)
    accounts = settings.get("accounts")
    if accounts is None:
        passwd = "1"
    else:
        login = query.get("lg", [""])[0]
        pw = query.get("pw", [""])[0]
        passwd = "1" if login in accounts and password_digest(accounts[login]) == pw else "0"

    body = settings.get("body", "OK").encode("utf-8")
    digest = hashlib.md5(body).hexdigest()
    mode = settings.get("digest", "lower")
    if mode == "upper":
        digest = digest.upper()
    elif mode == "wrong":
        digest = hashlib.md5(body + b"!").hexdigest()

    values = [
        ["X-Vorlenta-Context", "ctx-%d" % number],
        ["X-Vorlenta-MD5", digest],
        ["X-Vorlenta-Passwd", passwd],
    ]
    overrides = settings.get("headers", {})
    omitted = set(settings.get("omit", []))
    fields = [[name, overrides.get(name, value)] for name, value in values if name not in omitted]
    for name, value in settings.get("duplicate", {}).items():
        fields.append([name, value])

    status = int(settings.get("status", 200))
    head = "HTTP/1.0 %d %s\r\n" % (status, "OK" if status == 200 else "Status")
    head += "Content-Type: text/plain\r\nContent-Length: %d\r\n" % len(body)
    for name, value in fields:
        head += "%s: %s\r\n" % (name, value)
    head += "\r\n"
    conn.sendall(head.encode("latin-1"))

    half = body[: len(body) // 2]
    if fault == "stall-body":
        conn.sendall(half)
        service.wait(conn)
    elif fault == "close-early":
        conn.sendall(half)
    elif fault == "trickle-body":
        gap = float(settings.get("trickle_ms", 20)) / 1000.0
        for i in range(len(body)):
            conn.sendall(body[i : i + 1])
            time.sleep(gap)
    else:
        conn.sendall(body)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        service = self.server.service
        raw = self.request
        service.record({"kind": "connection"})
        settings = service.control()
        if settings.get("fault") == "stall-accept":
            service.wait(raw)
            return
        conn = None
        try:
            raw.settimeout(30)
            conn = service.tls.wrap_socket(raw, server_side=True)
            request = read_request(conn)
            if request is None:
                return
            number = service.next_number(settings.get("generation"))
            service.record(request)
            reply(service, conn, request, settings, number)
        except (OSError, ssl.SSLError, ValueError):
            # The peer went away or refused the certificate: nothing to answer.
            return
        finally:
            if conn is not None:
                conn.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    parent = os.getppid()

    def service_actions(self):
        # A test that died without stopping us leaves no service behind.
        if os.getppid() != self.parent:
            self.service.stopping.set()
            threading.Thread(target=self.shutdown, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description="Service web Vorlenta de test (HTTPS, boucle locale)")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--control")
    parser.add_argument("--record")
    args = parser.parse_args()

    service = Service(args)
    server = Server(("127.0.0.1", args.port), Handler)
    server.service = service

    def stop(signum, frame):
        service.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
