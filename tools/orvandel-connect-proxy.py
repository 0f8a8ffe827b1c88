#!/usr/bin/env python3
"""orvandel-connect-proxy: an HTTP proxy that only tunnels (CONNECT), on the
loopback interface, for testing the tool behind a proxy. Python standard
library only.

    orvandel-connect-proxy.py [--port N] [--login USER:PASSWORD]
                              [--refuse STATUS] [--header "Name: value"]...
                              [--record FILE]

Prints the port it listens on as its first line, then serves until SIGTERM
or SIGINT. Each CONNECT host:port is answered "HTTP/1.1 200 Connection
established" (with the --header lines added to that reply) and the bytes are
passed both ways until either side closes. --login requires
"Proxy-Authorization: Basic" with those credentials (407 otherwise);
--refuse answers every CONNECT with that status (403, say). --record appends
one JSON line per request: {"line": the request line, "authorized": bool}.
Anything but CONNECT gets 405.
"""
import argparse
import base64
import json
import select
import signal
import socket
import socketserver
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--login")
    parser.add_argument("--refuse", type=int)
    parser.add_argument("--header", action="append", default=[])
    parser.add_argument("--record")
    options = parser.parse_args()
    record_lock = threading.Lock()

    def record(entry):
        if options.record:
            with record_lock, open(options.record, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry) + "\n")

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            client = self.request
            client.settimeout(30)
            head = b""
            while b"\r\n\r\n" not in head:
                piece = client.recv(4096)
                if not piece or len(head) > 65536:
                    return
                head += piece
            head, _, rest = head.partition(b"\r\n\r\n")
            lines = head.decode("latin-1").split("\r\n")
            request = lines[0]
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            parts = request.split()
            authorized = True
            if options.login:
                expected = "Basic " + base64.b64encode(options.login.encode()).decode()
                authorized = headers.get("proxy-authorization") == expected
            record({"line": request, "authorized": authorized})
            if len(parts) != 3 or parts[0] != "CONNECT":
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            if not authorized:
                client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                               b"Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n")
                return
            if options.refuse:
                client.sendall(b"HTTP/1.1 %d Refused\r\nContent-Length: 0\r\n\r\n" % options.refuse)
                return
            host, _, port = parts[1].rpartition(":")
            try:
                upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
            except (OSError, ValueError):
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
                return
            extra = "".join(h + "\r\n" for h in options.header).encode("latin-1")
            client.sendall(b"HTTP/1.1 200 Connection established\r\n" + extra + b"\r\n")
            if rest:
                upstream.sendall(rest)
            sockets = [client, upstream]
            try:
                while True:
                    readable, _, _ = select.select(sockets, [], [], 60)
                    if not readable:
                        return
                    for source in readable:
                        data = source.recv(65536)
                        if not data:
                            return
                        (upstream if source is client else client).sendall(data)
            except OSError:
                return
            finally:
                upstream.close()

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", options.port), Handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass


if __name__ == "__main__":
    main()
