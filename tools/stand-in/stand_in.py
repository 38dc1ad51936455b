#!/usr/bin/env python3
"""A small local stand-in of the platform's web application, served over https on loopback.

Stand-in builds of the shell open https://localhost:47443/login and trust this site's
self-signed certificate, so the shell can be developed and tested end to end without the real
platform. Two origins are served:

- the app origin (`port`): a sign-in page, a demo page that exercises the shell's bridge, the
  site's static files under /site/, test pages under /e2e/, and /__report, where pages post
  what they saw;
- the remote origin (`remote_port`, same host, so another origin): /remote, a page the shell
  must treat as foreign, and /__report.

Both serve the site's static files, and under /site/shell-client/ the modules of the typed bridge
client (packages/shell-client), which the pages import as they are.

As a module: `start(cert=..., key=...)` returns a running `StandIn`; as a program:
`stand_in.py --cert C --key K`, running until SIGTERM or SIGINT.
"""
from __future__ import annotations

import argparse
import errno
import hashlib
import hmac
import json
import os
import re
import secrets
import signal
import socket
import socketserver
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, unquote, urlsplit

DEFAULT_PORT = 47443
DEFAULT_REMOTE_PORT = 47444
DEFAULT_PASSWORD = "orlith-demo"
PASSWORD_ENV = "ORLITH_STAND_IN_PASSWORD"
SESSION_COOKIE = "orlith_session"
# Thirty days: the platform keeps people signed in across restarts of the shell, and tests
# check that the cookie survives a restart of the web view's profile.
SESSION_MAX_AGE = 30 * 24 * 3600
BLOCK_IPC_CSP = "connect-src 'self'"

# A sign-in form is a few short fields; a report is one page's findings.
MAX_FORM_BYTES = 8 * 1024
MAX_REPORT_BYTES = 256 * 1024
# The most of a refused body read only to let the client hear why it was refused.
MAX_DISCARDED_BYTES = 4 * 1024 * 1024
# Browsers keep idle connections open; a worker thread is not held longer than this.
CONNECTION_TIMEOUT_SECONDS = 60
# Attempts at finding a free port that is free on both loopback addresses at once.
PORT_PICK_ATTEMPTS = 20

LOGIN_ERROR_MARK = "<!--login-error-->"
LOGIN_ERROR_HTML = '<p class="error" id="login-error" role="alert">The user name or password is wrong.</p>'

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
}

# Only a plain file name directly inside the folder: no separators, no leading dot, so neither
# "..", hidden files nor subfolders can be named.
_PLAIN_NAME = re.compile(r"[A-Za-z0-9_][A-Za-z0-9._-]*\Z")

# The bridge client's modules, served to the pages as they are; its declarations, manifest and
# tests are not for pages.
CLIENT_DIR = Path(__file__).resolve().parents[2] / "packages" / "shell-client"
CLIENT_ROUTE = "/site/shell-client/"

APP_ORIGIN = "app"
REMOTE_ORIGIN = "remote"


class ReportList(list):
    """The reports received so far; appended to by the server's threads."""

    def __init__(self) -> None:
        super().__init__()
        self._changed = threading.Condition()

    def append(self, report) -> None:
        with self._changed:
            super().append(report)
            self._changed.notify_all()

    def snapshot(self) -> list:
        with self._changed:
            return list(self)

    def wait_for(self, predicate, timeout: float | None = None):
        """The first report for which `predicate` holds, waiting for it to arrive if need be;
        None if none came within `timeout` seconds."""
        with self._changed:
            found = []

            def arrived() -> bool:
                found[:] = [r for r in self if predicate(r)][:1]
                return bool(found)

            self._changed.wait_for(arrived, timeout)
            return found[0] if found else None


class _Sessions:
    """Session tokens issued by POST /login; memory only, so a restart of the stand-in signs
    everybody out while a restart of the browser does not."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._users: dict[str, str] = {}

    def open(self, user: str) -> str:
        token = secrets.token_urlsafe(32)
        with self._lock:
            self._users[token] = user
        return token

    def valid(self, token: str) -> bool:
        with self._lock:
            return token in self._users

    def close(self, token: str) -> None:
        with self._lock:
            self._users.pop(token, None)


def _digest(text: str) -> bytes:
    return hashlib.sha256(text.encode("utf-8", "surrogatepass")).digest()


def _same_secret(given: str, expected: str) -> bool:
    # Digests first, so the comparison takes as long whatever the lengths.
    return hmac.compare_digest(_digest(given), _digest(expected))


def _file_in(folder: Path | None, raw_name: str) -> Path | None:
    """The file `raw_name` (as it came in the URL) names directly inside `folder`, or None."""
    if folder is None:
        return None
    try:
        name = unquote(raw_name, errors="strict")
    except UnicodeDecodeError:
        return None
    if not _PLAIN_NAME.match(name):
        return None
    candidate = folder / name
    try:
        real = candidate.resolve(strict=True)
    except (OSError, RuntimeError):
        return None
    # A link inside the folder must not lead out of it.
    if real.parent != folder.resolve() or not real.is_file():
        return None
    return real


def _content_type(path: Path) -> str:
    return CONTENT_TYPES.get(path.suffix.lower(), "application/octet-stream")


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrlithStandIn"
    sys_version = ""
    timeout = CONNECTION_TIMEOUT_SECONDS

    def version_string(self) -> str:
        return self.server_version

    # Set per request in `_begin`.
    _route = "/"
    _query: dict[str, list[str]] = {}

    @property
    def _stand_in(self) -> "StandIn":
        return self.server.stand_in

    @property
    def _origin(self) -> str:
        return self.server.origin

    # --- plumbing -------------------------------------------------------------------------

    def _begin(self) -> None:
        parts = urlsplit(self.path)
        self._route = parts.path
        try:
            self._query = parse_qs(parts.query, max_num_fields=32)
        except ValueError:
            self._query = {}

    def _blocks_ipc(self) -> bool:
        return "block-ipc" in self._query.get("csp", [])

    def _send(self, status: int, body: bytes = b"", content_type: str | None = None,
              headers: list[tuple[str, str]] | None = None) -> None:
        self.send_response(status)
        for name, value in headers or []:
            self.send_header(name, value)
        if content_type:
            self.send_header("Content-Type", content_type)
            self.send_header("X-Content-Type-Options", "nosniff")
        # A 204 has no body by definition and must not say how long it is.
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        if self._blocks_ipc():
            self.send_header("Content-Security-Policy", BLOCK_IPC_CSP)
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def _text(self, status: int, text: str, headers: list[tuple[str, str]] | None = None) -> None:
        self._send(status, (text + "\n").encode(), "text/plain; charset=utf-8", headers)

    def _redirect(self, status: int, location: str, headers: list[tuple[str, str]] | None = None) -> None:
        self._send(status, b"", None, [("Location", location)] + (headers or []))

    def _not_found(self) -> None:
        self._text(404, "not found")

    def _read_body(self, limit: int) -> bytes | None:
        """The request body, or None after answering a request whose body cannot be taken."""
        if self.headers.get("Transfer-Encoding"):
            self.close_connection = True
            self._text(411, "send a Content-Length")
            return None
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            length = -1
        if length < 0:
            self.close_connection = True
            self._text(411, "send a Content-Length")
            return None
        if length > limit:
            # Clients send the whole body before they read the answer; a body that is merely too
            # large is read and dropped so they get to see the 413. Beyond that the connection
            # is simply closed.
            self.close_connection = True
            if length <= MAX_DISCARDED_BYTES:
                self._discard(length)
                self._text(413, "too large")
            return None
        return self.rfile.read(length)

    def _discard(self, length: int) -> None:
        while length > 0:
            chunk = self.rfile.read(min(length, 64 * 1024))
            if not chunk:
                return
            length -= len(chunk)

    def _serve_file(self, path: Path | None) -> None:
        if path is None:
            self._not_found()
            return
        try:
            body = path.read_bytes()
        except OSError:
            self._not_found()
            return
        self._send(200, body, _content_type(path))

    def _session_token(self) -> str | None:
        # Read by hand: the standard cookie parser gives up on a whole header for one odd
        # cookie, which other sites on localhost may well have set.
        for header in self.headers.get_all("Cookie") or []:
            for part in header.split(";"):
                name, _, value = part.strip().partition("=")
                if name == SESSION_COOKIE and value and self._stand_in.sessions.valid(value):
                    return value
        return None

    # --- logging: one line per request, the path without its query, never a header --------

    def log_request(self, code="-", size="-") -> None:
        if self._stand_in.quiet:
            return
        route = urlsplit(getattr(self, "path", "")).path or "-"
        sys.stderr.write(f"stand-in {self._origin}: {self.command or '-'} {route[:200]} {code}\n")

    def log_error(self, format, *args) -> None:  # noqa: A002 - the base class's name
        # Bad requests are answered with a status, which log_request shows; idle connections
        # timing out are normal.
        pass

    # --- methods ---------------------------------------------------------------------------

    def do_GET(self) -> None:
        self._begin()
        route = self._route
        if route.startswith(CLIENT_ROUTE):
            self._serve_file(self._client_module(route[len(CLIENT_ROUTE):]))
        elif route.startswith("/site/"):
            self._serve_file(_file_in(self._stand_in.site_dir, route[len("/site/"):]))
        elif route == "/favicon.ico":
            # Browsers ask on their own; a 404 would show as an error in every page's console.
            self._send(204)
        elif route == "/__report":
            self._text(405, "POST a report", [("Allow", "POST, OPTIONS")] + self._cors())
        elif self._origin == REMOTE_ORIGIN:
            self._get_remote(route)
        else:
            self._get_app(route)

    def do_HEAD(self) -> None:
        self.do_GET()

    def do_POST(self) -> None:
        self._begin()
        if self._route == "/__report":
            self._post_report()
        elif self._route == "/login" and self._origin == APP_ORIGIN:
            self._post_login()
        else:
            self.close_connection = True
            self._not_found()

    def do_OPTIONS(self) -> None:
        self._begin()
        if self._route != "/__report":
            self._not_found()
            return
        headers = self._cors() + [
            ("Access-Control-Allow-Methods", "POST, OPTIONS"),
            ("Access-Control-Allow-Headers", "Content-Type"),
            ("Access-Control-Max-Age", "600"),
        ]
        # Chromium asks before a page reaches a more private address; both origins are on
        # loopback, but saying yes costs nothing.
        if self.headers.get("Access-Control-Request-Private-Network", "").lower() == "true":
            headers.append(("Access-Control-Allow-Private-Network", "true"))
        self._send(204, b"", None, headers)

    def _client_module(self, raw_name: str) -> Path | None:
        module = _file_in(self._stand_in.client_dir, raw_name)
        return module if module is not None and module.suffix == ".js" else None

    # --- the app origin --------------------------------------------------------------------

    def _get_app(self, route: str) -> None:
        stand_in = self._stand_in
        if route == "/":
            self._redirect(302, "/login")
        elif route == "/login":
            if self._session_token():
                self._redirect(302, "/app")
            elif stand_in.login_redirect:
                self._redirect(302, stand_in.login_redirect)
            else:
                self._login_page(200, error=False)
        elif route == "/app":
            if self._session_token():
                self._serve_file(_file_in(stand_in.site_dir, "app.html"))
            else:
                self._redirect(302, "/login")
        elif route == "/logout":
            token = self._session_token()
            if token:
                stand_in.sessions.close(token)
            self._redirect(302, "/login", [("Set-Cookie", self._cookie("", max_age=0))])
        elif route.startswith("/e2e/"):
            self._serve_file(_file_in(stand_in.extra_dir, route[len("/e2e/"):]))
        else:
            self._not_found()

    def _login_page(self, status: int, error: bool) -> None:
        page = _file_in(self._stand_in.site_dir, "login.html")
        if page is None:
            self._text(500, "the site has no login.html")
            return
        html = page.read_text(encoding="utf-8")
        html = html.replace(LOGIN_ERROR_MARK, LOGIN_ERROR_HTML if error else "")
        self._send(status, html.encode("utf-8"), CONTENT_TYPES[".html"])

    @staticmethod
    def _cookie(token: str, max_age: int) -> str:
        return (f"{SESSION_COOKIE}={token}; Path=/; Secure; HttpOnly; SameSite=Lax; "
                f"Max-Age={max_age}")

    def _post_login(self) -> None:
        body = self._read_body(MAX_FORM_BYTES)
        if body is None:
            return
        try:
            form = parse_qs(body.decode("utf-8"), keep_blank_values=True, max_num_fields=16)
        except (UnicodeDecodeError, ValueError):
            self._text(400, "a urlencoded form with user and password")
            return
        user = form.get("user", [""])[0]
        password = form.get("password", [""])[0]
        stand_in = self._stand_in
        # Both checks always run, so a wrong user answers as fast as a wrong password.
        user_ok = _same_secret(user, stand_in.demo_user)
        password_ok = _same_secret(password, stand_in.demo_password)
        if not (user_ok and password_ok):
            self._login_page(401, error=True)
            return
        token = stand_in.sessions.open(user)
        self._redirect(303, "/app", [("Set-Cookie", self._cookie(token, SESSION_MAX_AGE))])

    # --- the remote origin -----------------------------------------------------------------

    def _get_remote(self, route: str) -> None:
        if route == "/remote":
            self._serve_file(_file_in(self._stand_in.site_dir, "remote.html"))
        else:
            self._not_found()

    # --- reports, on both origins ----------------------------------------------------------

    @staticmethod
    def _cors() -> list[tuple[str, str]]:
        return [("Access-Control-Allow-Origin", "*")]

    def _post_report(self) -> None:
        body = self._read_body(MAX_REPORT_BYTES)
        if body is None:
            return
        try:
            report = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            self._text(400, "a report is one JSON value", self._cors())
            return
        self._stand_in.receive_report(report)
        self._send(204, b"", None, self._cors())


class PortTaken(OSError):
    """A fixed port of the site's that another program holds."""

    def __init__(self, host: str, port: int) -> None:
        super().__init__(errno.EADDRINUSE, f"the stand-in site cannot listen on {host}:{port}: another "
                                           f"program holds that port")

    def __str__(self) -> str:
        return self.strerror


class _Listener(ThreadingHTTPServer):
    """One origin on one loopback address. TLS is set up in the connection's own thread, so a
    client that stalls its handshake holds up nobody else."""

    daemon_threads = True
    # Idle keep-alive connections would otherwise hold up stop() until they time out.
    block_on_close = False

    def __init__(self, address, stand_in: "StandIn", origin: str, tls: ssl.SSLContext):
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        self.stand_in = stand_in
        self.origin = origin
        self.tls = tls
        super().__init__(address, _Handler)

    def server_bind(self) -> None:
        if self.address_family == socket.AF_INET6:
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        # Not HTTPServer's: that one looks up the host's full name, which can stall.
        try:
            socketserver.TCPServer.server_bind(self)
        except OSError as error:
            host, port = self.server_address[:2]
            if error.errno == errno.EADDRINUSE and port != 0:
                raise PortTaken(host, port) from None
            raise
        self.server_name = "localhost"
        self.server_port = self.socket.getsockname()[1]

    def finish_request(self, request, client_address) -> None:
        request.settimeout(CONNECTION_TIMEOUT_SECONDS)
        try:
            connection = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            # A client that does not trust the certificate, or went away: nothing to answer.
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        finally:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()

    def handle_error(self, request, client_address) -> None:
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError, ssl.SSLError)):
            return
        if not self.stand_in.quiet:
            sys.stderr.write(f"stand-in {self.origin}: error answering a request: {error!r}\n")


def _ipv6_unavailable(error: OSError) -> bool:
    return error.errno in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT, errno.EPROTONOSUPPORT)


def _listen(port: int, stand_in: "StandIn", origin: str, tls: ssl.SSLContext) -> list[_Listener]:
    """Listeners for `origin` on 127.0.0.1 and ::1, on one port. The engine may resolve
    "localhost" to either address; a machine without IPv6 gets the first only."""
    attempts = PORT_PICK_ATTEMPTS if port == 0 else 1
    for attempt in range(attempts):
        first = _Listener(("127.0.0.1", port), stand_in, origin, tls)
        if not socket.has_ipv6:
            return [first]
        try:
            second = _Listener(("::1", first.server_port), stand_in, origin, tls)
        except OSError as error:
            if _ipv6_unavailable(error):
                return [first]
            first.server_close()
            # A port the system picked for IPv4 may be taken on ::1; another pick will do.
            if error.errno == errno.EADDRINUSE and attempt + 1 < attempts:
                continue
            raise
        return [first, second]
    raise OSError(errno.EADDRINUSE, "no port free on both loopback addresses")


class StandIn:
    """A running stand-in site; made by `start`."""

    def __init__(self, *, site_dir: Path, client_dir: Path, extra_dir: Path | None,
                 login_redirect: str | None, on_report, demo_user: str, demo_password: str,
                 report_file: Path | None, quiet: bool) -> None:
        self.site_dir = site_dir
        self.client_dir = client_dir
        self.extra_dir = extra_dir
        self.login_redirect = login_redirect
        self.demo_user = demo_user
        self.demo_password = demo_password
        self.quiet = quiet
        self.reports = ReportList()
        self.sessions = _Sessions()
        self.port = 0
        self.remote_port = 0
        self._on_report = on_report
        self._report_file = report_file
        self._report_lock = threading.Lock()
        self._listeners: list[_Listener] = []
        self._threads: list[threading.Thread] = []
        self._stopped = False

    @property
    def addresses(self) -> list[str]:
        """The loopback addresses listened on."""
        return sorted({listener.server_address[0] for listener in self._listeners})

    def url(self, path: str, remote: bool = False) -> str:
        return f"https://localhost:{self.remote_port if remote else self.port}{path}"

    def receive_report(self, report) -> None:
        self.reports.append(report)
        if self._report_file is not None:
            line = json.dumps(report, ensure_ascii=False, separators=(",", ":")) + "\n"
            with self._report_lock, open(self._report_file, "a", encoding="utf-8") as out:
                out.write(line)
        if self._on_report is not None:
            # The page still gets its answer when the listener fails: the report did arrive.
            try:
                self._on_report(report)
            except Exception as error:  # noqa: BLE001 - any failure of the caller's function
                sys.stderr.write(f"stand-in: on_report failed: {error!r}\n")

    def _run(self, listeners: list[_Listener]) -> None:
        self._listeners.extend(listeners)
        for listener in listeners:
            thread = threading.Thread(target=listener.serve_forever, name=f"stand-in {listener.origin}",
                                      daemon=True)
            thread.start()
            self._threads.append(thread)

    def stop(self) -> None:
        if self._stopped:
            return
        self._stopped = True
        # Each listener notices the request within its poll interval; asked together, they
        # all stop within one interval instead of one after the other.
        stoppers = [threading.Thread(target=listener.shutdown) for listener in self._listeners]
        for stopper in stoppers:
            stopper.start()
        for stopper in stoppers:
            stopper.join()
        for listener in self._listeners:
            listener.server_close()
        for thread in self._threads:
            thread.join()

    def __enter__(self) -> "StandIn":
        return self

    def __exit__(self, *exc) -> None:
        self.stop()


def _tls_context(cert, key) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(str(cert), str(key))
    # Only HTTP/1.1 is spoken; saying so keeps browsers from offering anything else.
    context.set_alpn_protocols(["http/1.1"])
    return context


def start(*, port: int = DEFAULT_PORT, remote_port: int = DEFAULT_REMOTE_PORT, cert, key,
          site_dir=None, extra_dir=None, login_redirect: str | None = None, on_report=None,
          demo_user: str = "demo", demo_password: str | None = None, report_file=None,
          quiet: bool = False) -> StandIn:
    """Starts both origins and returns once they accept connections. Port 0 picks a free port;
    the ports in use are `StandIn.port` and `StandIn.remote_port`."""
    if login_redirect is not None and (not login_redirect.startswith("/") or login_redirect.startswith("//")):
        raise ValueError("login_redirect must be a path on the app origin, such as /e2e/page.html")
    if demo_password is None:
        demo_password = os.environ.get(PASSWORD_ENV) or DEFAULT_PASSWORD
    site = Path(site_dir) if site_dir is not None else Path(__file__).resolve().parent / "site"
    stand_in = StandIn(
        site_dir=site.resolve(),
        client_dir=CLIENT_DIR.resolve(),
        extra_dir=Path(extra_dir).resolve() if extra_dir is not None else None,
        login_redirect=login_redirect,
        on_report=on_report,
        demo_user=demo_user,
        demo_password=demo_password,
        report_file=Path(report_file) if report_file is not None else None,
        quiet=quiet,
    )
    tls = _tls_context(cert, key)
    app = _listen(port, stand_in, APP_ORIGIN, tls)
    try:
        remote = _listen(remote_port, stand_in, REMOTE_ORIGIN, tls)
    except OSError:
        for listener in app:
            listener.server_close()
        raise
    stand_in.port = app[0].server_port
    stand_in.remote_port = remote[0].server_port
    # Listening sockets already queue connections; serving them starts here.
    stand_in._run(app + remote)
    return stand_in


def _write_ready_file(path: Path) -> None:
    partial = path.with_name(path.name + ".partial")
    partial.write_text("ready\n", encoding="utf-8")
    os.replace(partial, path)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="The local stand-in of the Orlith platform's site.")
    parser.add_argument("--cert", required=True, help="the certificate, PEM")
    parser.add_argument("--key", required=True, help="its private key, PEM")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT, help="the app origin's port")
    parser.add_argument("--remote-port", type=int, default=DEFAULT_REMOTE_PORT,
                        help="the remote origin's port")
    parser.add_argument("--extra-dir", help="a folder served under /e2e/")
    parser.add_argument("--login-redirect", help="answer GET /login with a redirect to this path")
    parser.add_argument("--report-file", help="append every report here as one JSON line")
    parser.add_argument("--ready-file", help="written once the site accepts connections")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args(argv)

    stop = threading.Event()
    # Set before listening, so a signal that comes right after the ready file is not lost.
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    ready_file = Path(args.ready_file) if args.ready_file else None
    if ready_file is not None:
        # A file left by an earlier run must not announce this one before it listens.
        ready_file.unlink(missing_ok=True)
    try:
        stand_in = start(port=args.port, remote_port=args.remote_port, cert=args.cert, key=args.key,
                         extra_dir=args.extra_dir, login_redirect=args.login_redirect,
                         report_file=args.report_file, quiet=args.quiet)
    except (OSError, ssl.SSLError, ValueError) as error:
        print(f"stand-in: cannot start: {error}", file=sys.stderr)
        return 1
    # The ready file comes first: whoever read the line may look for the file at once.
    if ready_file is not None:
        _write_ready_file(ready_file)
    print(f"stand-in: serving {stand_in.url('/login')} and {stand_in.url('/remote', remote=True)} "
          f"on {', '.join(stand_in.addresses)}", flush=True)
    stop.wait()
    stand_in.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
