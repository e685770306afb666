#!/usr/bin/env python3
"""A local HTTPS server for the updater's tests, scripted per path.

    test_server.py STATE AUTHORITY [--certificate trusted|untrusted|wrong-host]
                                   [--tls-max 1.1] [--silent]

It uses the throwaway certificate authority in the folder AUTHORITY (ca.pem,
ca.der, ca.key), making it first when no server has yet, so that every
server of a test run shares one root to trust. It makes a server certificate
for 127.0.0.1 and localhost (issued by another, untrusted authority, or for
another host name, when asked), listens on 127.0.0.1, and writes its port to
STATE/port once it is ready.

Each request reads STATE/script anew, so a test can change the replies at any
time. The script is a list of entries of this form, one field per line:

    path /exact/request/target      (or a prefix ending in "/", with "dir")
    status 200
    header Name: value              (any number; sent in this order)
    body_file FILE                  (the body's bytes; none: an empty body)
    dir FOLDER                      (serve FOLDER's files below the prefix)
    gzip                            (compress the body; adds Content-Encoding)
    chunked                         (Transfer-Encoding: chunked)
    no_length                       (no Content-Length; the connection closes)
    cut_after N                     (announce the whole body, send N bytes, close)
    stall_after N                   (send N bytes of the body, then wait forever)
    stall_head                      (read the request, never answer)
    end

A path without an entry gets 404. Every request is appended to
STATE/requests as it arrives ("request TARGET", a "header Name: value" line
per header as received, "end"). --silent accepts connections and never
answers, not even the TLS handshake. The server ends when STATE/stop
appears (writing STATE/stopped) or after ten minutes.
"""

import argparse
import errno
import gzip
import http.server
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

STATE = None
LOG_LOCK = threading.Lock()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# The certificates are RSA: Wine's chain check rejects an ECDSA signature whose
# r or s is shorter than the curve's size, which is about one in 128 of them,
# so a server with such a certificate failed every handshake of its lifetime.
def make_authority(folder, name, subject):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes",
            "-keyout", key, "-out", cert, "-days", "3650", "-subj", "/CN=" + subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def shared_authority(folder):
    """The run's one trusted authority, made by whichever server comes first."""
    if not os.path.isdir(folder):
        making = "%s.%d" % (folder, os.getpid())
        os.makedirs(making)
        make_authority(making, "ca", "tessel test CA")
        openssl("x509", "-in", os.path.join(making, "ca.pem"), "-outform", "DER", "-out",
                os.path.join(making, "ca.der"))
        try:
            os.rename(making, folder)
        except OSError:  # another server was quicker
            subprocess.run(["rm", "-rf", making], check=False)
    return os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")


def make_server_certificate(authority, names):
    ca_key, ca_cert = authority
    key, csr, cert = (os.path.join(STATE, "server" + s) for s in (".key", ".csr", ".pem"))
    serial = os.path.join(STATE, "serial")
    ext = os.path.join(STATE, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=" + names + "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes",
            "-keyout", key, "-out", csr, "-subj", "/CN=tessel test server")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAserial", serial,
            "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext)
    return cert, key


def read_script():
    entries, entry = {}, None
    try:
        with open(os.path.join(STATE, "script"), encoding="utf-8") as f:
            lines = f.read().split("\n")
    except FileNotFoundError:
        return entries
    for line in lines:
        word, _, rest = line.partition(" ")
        if word == "path":
            entry = {"path": rest, "status": 200, "headers": []}
        elif entry is None or not word:
            continue
        elif word == "end":
            entries[entry["path"]] = entry
            entry = None
        elif word == "header":
            name, _, value = rest.partition(": ")
            entry["headers"].append((name, value))
        elif word in ("status", "cut_after", "stall_after"):
            entry[word] = int(rest)
        elif word in ("body_file", "dir"):
            entry[word] = rest
        else:
            entry[word] = True
    return entries


def find_entry(target):
    entries = read_script()
    if target in entries:
        return entries[target], None
    best = None
    for path, entry in entries.items():
        if "dir" in entry and path.endswith("/") and target.startswith(path):
            if best is None or len(path) > len(best["path"]):
                best = entry
    if best is None:
        return None, None
    rest = urllib.parse.unquote_to_bytes(target[len(best["path"]):].split("?")[0])
    return best, os.path.join(os.fsencode(best["dir"]), rest)


def wait_forever():
    while True:
        time.sleep(3600)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        if self.server.silent:
            wait_forever()
        try:
            self.request = self.server.context.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.log_message("handshake failed: %s", error)
            raise
        super().setup()

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))

    def record(self):
        lines = ["request " + self.path]
        lines += ["header %s: %s" % (name, value) for name, value in self.headers.items()]
        lines.append("end\n")
        with LOG_LOCK, open(os.path.join(STATE, "requests"), "a", encoding="utf-8",
                            errors="surrogateescape") as f:
            f.write("\n".join(lines))

    def do_GET(self):
        self.record()
        entry, file_name = find_entry(self.path)
        if entry is None:
            entry = {"status": 404, "headers": []}
        if entry.get("stall_head"):
            wait_forever()
        body = b""
        status = entry["status"]
        source = file_name or entry.get("body_file")
        if source is not None:
            try:
                with open(source, "rb") as f:
                    body = f.read()
            except OSError:
                status, body = 404, b""
        headers = list(entry["headers"])
        if entry.get("gzip"):
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        chunked = entry.get("chunked")
        if chunked:
            headers.append(("Transfer-Encoding", "chunked"))
        elif entry.get("no_length"):
            headers.append(("Connection", "close"))
            self.close_connection = True
        else:
            headers.append(("Content-Length", str(len(body))))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        sent = body
        if "cut_after" in entry:
            sent = body[:entry["cut_after"]]
        if "stall_after" in entry:
            sent = body[:entry["stall_after"]]
        if chunked:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(sent), sent) if sent else b"")
            if sent == body:
                self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(sent)
        self.wfile.flush()
        if "stall_after" in entry:
            wait_forever()
        if "cut_after" in entry or entry.get("no_length"):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Many clients side by side: a short accept queue would drop their
    # connections while the handshake is under way.
    request_queue_size = 128


class Server6(Server):
    address_family = socket.AF_INET6


def main():
    global STATE
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("authority")
    parser.add_argument("--certificate", default="trusted", choices=["trusted", "untrusted", "wrong-host"])
    parser.add_argument("--tls-max")
    parser.add_argument("--silent", action="store_true")
    options = parser.parse_args()
    STATE = options.state
    # Hold none of the starting process's streams: a test runner waits for
    # them to close.
    null = os.open(os.devnull, os.O_RDWR)
    for stream in (0, 1, 2):
        os.dup2(null, stream)
    sys.stderr = open(os.path.join(STATE, "server.log"), "a", buffering=1)

    authority = shared_authority(options.authority)
    names = "IP:127.0.0.1,DNS:localhost"
    if options.certificate == "untrusted":
        authority = make_authority(STATE, "other-ca", "tessel untrusted CA")
    elif options.certificate == "wrong-host":
        names = "DNS:other.invalid"
    cert, key = make_server_certificate(authority, names)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    if options.tls_max == "1.1":
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1_1

    # localhost may resolve to ::1 first; the same port listens there too.
    servers = []
    while not servers:
        first = Server(("127.0.0.1", 0), Handler)
        servers = [first]
        try:
            servers.append(Server6(("::1", first.server_address[1]), Handler))
        except OSError as error:
            if error.errno == errno.EADDRINUSE:
                first.server_close()
                servers = []
    for server in servers:
        server.context = context
        server.silent = options.silent
        threading.Thread(target=server.serve_forever, daemon=True).start()
    server = servers[0]
    port_file = os.path.join(STATE, "port")
    with open(port_file + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)

    started = time.monotonic()
    stop = os.path.join(STATE, "stop")
    while not os.path.exists(stop) and os.path.isdir(STATE) and time.monotonic() - started < 600:
        time.sleep(0.05)
    try:
        with open(os.path.join(STATE, "stopped"), "w"):
            pass
    finally:
        os._exit(0)


if __name__ == "__main__":
    main()
