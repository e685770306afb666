"""A lean local HTTPS file server for the download benchmarks, and the
package repository it serves.

The tests' scripted server (updater/test_server.py) reads its script and logs
every request to files, which is right for faults and wrong for timing. This
one serves a folder's files as they are, over HTTP/1.1 with keep-alive, each
reply's head and body in one write with Nagle's algorithm off (else every
reply would wait for the client's delayed acknowledgement), and logs nothing.

  https_files.py ROOT CERT KEY PORT_FILE    serve ROOT until standard input closes
"""

import http.server
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

# Where the updater finds the repository's files on its origin.
REPOSITORY_PATH = "ossley/tessel/raw/master"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def setup(self):
        self.request = self.server.context.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        path = urllib.parse.unquote(self.path.split("?")[0]).lstrip("/")
        body, status = b"", 200
        try:
            with open(os.path.join(self.server.root, path), "rb") as f:
                body = f.read()
        except OSError:
            status = 404
        head = (f"HTTP/1.1 {status} {'OK' if status == 200 else 'Not Found'}\r\n"
                f"Content-Length: {len(body)}\r\nContent-Type: application/octet-stream\r\n\r\n")
        self.wfile.write(head.encode() + body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(root, cert, key, port_file):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", 0), Handler)
    server.context, server.root = context, root
    with open(port_file + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the benchmark closes it


class Repository:
    """A package repository below work/server, served over HTTPS: the
    manifest and the tessel folder's files at the updater's paths."""

    def __init__(self, work):
        self.work = work
        self.copy = os.path.join(work, "server", REPOSITORY_PATH)  # the working copy hashroll runs in
        self.package = os.path.join(self.copy, "tessel")
        os.makedirs(self.package)
        self.ca = os.path.join(work, "ca.pem")
        self.process = None
        self.port = None

    def build_manifest(self, hashroll):
        subprocess.run([hashroll], cwd=self.copy, check=True, stdout=subprocess.DEVNULL)
        # Written after the hashing, so the manifest does not list it.
        os.remove(os.path.join(self.package, "tessel.ver"))

    def names(self):
        """Every file of the package by relative name, as the manifest lists them."""
        found = []
        for folder, _, files in os.walk(self.package):
            for name in files:
                found.append(os.path.relpath(os.path.join(folder, name), self.package).replace(os.sep, "/"))
        return sorted(found)

    def start(self):
        key = os.path.join(self.work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", self.ca, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.work, "port")
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), os.path.join(self.work, "server"),
                                         self.ca, key, port_file], stdin=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the benchmark's HTTPS server did not start")
            time.sleep(0.02)
        with open(port_file) as f:
            self.port = int(f.read())
        return self

    def origin(self):
        return f"https://127.0.0.1:{self.port}"

    def file_url(self, name):
        return f"{self.origin()}/{REPOSITORY_PATH}/tessel/{urllib.parse.quote(name)}"

    def manifest_url(self):
        return f"{self.origin()}/{REPOSITORY_PATH}/tessel.hashroll"

    def updater_environment(self):
        """What points the updater's test build at this server."""
        return dict(os.environ, TESSEL_TEST_ORIGIN=self.origin(), TESSEL_TEST_ROOT=self.ca)

    def stop(self):
        if self.process:
            self.process.stdin.close()
            self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def mush_folder(path):
    """A MUSHclient folder: a "worlds" folder and one unrelated file."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.join(path, "worlds"))
    with open(os.path.join(path, "MUSHclient.ini"), "w") as f:
        f.write("[Global prefs]\n")


if __name__ == "__main__":
    serve(*sys.argv[1:5])
