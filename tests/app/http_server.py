#!/usr/bin/python3
"""A loopback HTTP server for the tests that want the previews never to reach
the network: on 127.0.0.1 and a port the system picks, it prints "PORT <n>"
once it listens and serves until its standard input closes (so it never
outlives the test that started it).

Usage: http_server.py LOG

Every connection is noted in the file LOG as it is accepted, before anything
is read from it (a connection opened ahead of any request counts), and every
request line before it is answered, so a client that has had its answer has
been noted. Every request gets a small answer of the type its name asks
for, open to any origin, so that a page that does reach the server goes on
loading and the log shows everything it asked.
"""
import http.server
import os
import struct
import sys
import threading
import zlib

LOG = sys.argv[1]
NOTE_LOCK = threading.Lock()

TYPES = {
    ".css": "text/css",
    ".js": "text/javascript",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".html": "text/html",
    ".woff2": "font/woff2",
}
# A picture of one transparent pixel, so that pictures that do load show.
def png_pixel():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\x00\x00\x00\x00\x00")) + chunk(b"IEND", b""))


PIXEL = png_pixel()


def note(text):
    with NOTE_LOCK, open(LOG, "a") as out:
        out.write(text + "\n")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def verify_request(self, request, client_address):
        note("connection from %s:%d" % client_address[:2])
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def answer(self):
        note(self.requestline)
        path = self.path.split("?")[0]
        kind = TYPES.get(os.path.splitext(path)[1], "text/plain")
        body = PIXEL if kind == "image/png" else b"/* from the network */\n"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = do_POST = do_HEAD = do_PUT = do_OPTIONS = answer

    def log_message(self, format, *args):
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Serves until the test closes our standard input (or ends).
    sys.stdin.buffer.read()
    os._exit(0)


if __name__ == "__main__":
    main()
