#!/usr/bin/env python3
"""The Linux side of the test WebView2 runtime: serves the test `WebView2Loader.dll` over loopback
TCP and runs a headless Chromium per user-data folder through the DevTools protocol.

The wire and the runtime behaviours modelled here are described in README.md beside this file.

    python3 driver.py [--port-file FILE] [--chromium PATH] [--verbose]

prints `127.0.0.1:PORT` (and writes it to FILE) and serves until SIGTERM or SIGINT. Tests may also
run it in-process: `Driver(chromium=...).start()` returns the port, `.stop()` ends everything.

Threads: per connection a reader (lines from the DLL) and a writer (a queue, so no producer ever
waits on the socket); per browser a pipe reader and one event loop. Everything that touches a
web view's state runs on its browser's loop, in the order Chromium reported it, so the events
written to the DLL keep that order without locks.
"""
from __future__ import annotations

import argparse
import base64
import collections
import itertools
import json
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import threading
import traceback
import urllib.parse
from decimal import Decimal

PROTOCOL = 1
# Seconds a screenshot may take before it is asked for again.
CAPTURE_PATIENCE = 3.0
MAX_LINE = 512 * 1024 * 1024
CLOSE_GRACE_SECONDS = 5.0
START_TIMEOUT_SECONDS = 30.0

# Every document request is held, so that a navigation can wait for the DLL's decision; each
# filter adds a pattern of its own.
DOCUMENT_PATTERN = {"urlPattern": "*", "resourceType": "Document", "requestStage": "Request"}

BASE_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--no-default-browser-check",
    "--remote-debugging-pipe",
    # The machine's resolver is not on loopback: no host name but localhost's may be looked up.
    # Requests that the DLL answers never need a lookup, and one left to the network for any
    # other host fails as an unresolved name.
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE *.localhost, "
    "EXCLUDE 127.0.0.1, EXCLUDE [::1]",
    # Chromium retries a failed navigation from its error page by itself; the runtime does not,
    # and the retries would reach the DLL as navigations nobody started.
    "--disable-auto-reload",
]

# The pipe must be fds 3 and 4 in Chromium. subprocess keeps descriptor numbers as they are and
# preexec_fn is unsafe in a threaded server, so the shell moves stdin/stdout there and execs.
PIPE_SHIM = 'exec "$0" "$@" 3<&0 4>&1 </dev/null >&2'

BINDING = "__orlithWebviewPost"

# Defines window.chrome.webview in every frame before the page's scripts. The binding exists
# only in the top frame's process; it is taken and removed so that the page cannot call it.
WEBVIEW_SCRIPT = """(() => {
  const post = globalThis.%(binding)s;
  try { delete globalThis.%(binding)s; } catch (e) {}
  const chrome = globalThis.chrome || (globalThis.chrome = {});
  if (chrome.webview) return;
  const stringify = JSON.stringify;
  const webview = {
    postMessage(message) {
      const json = stringify(message);
      if (json === undefined) throw new TypeError("postMessage: the message cannot be written as JSON");
      if (typeof post === "function") post(json);
    },
    addEventListener() {},
    removeEventListener() {},
  };
  Object.defineProperty(chrome, "webview", {value: webview, enumerable: true});
})();""" % {"binding": BINDING}

TO_JSON_FUNCTION = """function () {
  'use strict';
  try { const s = JSON.stringify(this); return s === undefined ? 'null' : s; } catch (e) { return 'null'; }
}"""

RESOURCE_CONTEXTS = {
    "all", "document", "stylesheet", "image", "media", "font", "script", "xml_http_request", "fetch",
    "text_track", "event_source", "websocket", "manifest", "signed_exchange", "ping",
    "csp_violation_report", "other",
}

CDP_CONTEXTS = {
    "Document": "document", "Stylesheet": "stylesheet", "Image": "image", "Media": "media",
    "Font": "font", "Script": "script", "TextTrack": "text_track", "XHR": "xml_http_request",
    "Fetch": "fetch", "EventSource": "event_source", "WebSocket": "websocket",
    "Manifest": "manifest", "SignedExchange": "signed_exchange", "Ping": "ping",
    "CSPViolationReport": "csp_violation_report",
}

# Chromium's net errors by the WebErrorStatus the runtime reports for them.
NET_ERROR_STATUS = {
    "ERR_ABORTED": "operation_canceled",
    "ERR_CONNECTION_REFUSED": "cannot_connect",
    "ERR_CONNECTION_FAILED": "cannot_connect",
    "ERR_UNSAFE_PORT": "cannot_connect",
    "ERR_CONNECTION_RESET": "connection_reset",
    "ERR_CONNECTION_ABORTED": "connection_aborted",
    "ERR_CONNECTION_CLOSED": "connection_aborted",
    "ERR_EMPTY_RESPONSE": "error_http_invalid_server_response",
    "ERR_INVALID_RESPONSE": "error_http_invalid_server_response",
    "ERR_INVALID_HTTP_RESPONSE": "error_http_invalid_server_response",
    "ERR_ADDRESS_UNREACHABLE": "server_unreachable",
    "ERR_NAME_NOT_RESOLVED": "host_name_not_resolved",
    "ERR_NAME_RESOLUTION_FAILED": "host_name_not_resolved",
    "ERR_TIMED_OUT": "timeout",
    "ERR_CONNECTION_TIMED_OUT": "timeout",
    "ERR_INTERNET_DISCONNECTED": "disconnected",
    "ERR_NETWORK_CHANGED": "disconnected",
    "ERR_CERT_COMMON_NAME_INVALID": "certificate_common_name_is_incorrect",
    "ERR_CERT_DATE_INVALID": "certificate_expired",
    "ERR_CERT_REVOKED": "certificate_revoked",
    "ERR_BAD_SSL_CLIENT_AUTH_CERT": "client_certificate_contains_errors",
    "ERR_TOO_MANY_REDIRECTS": "redirect_failed",
    "ERR_UNSAFE_REDIRECT": "redirect_failed",
    "ERR_INVALID_REDIRECT": "redirect_failed",
    "ERR_INVALID_AUTH_CREDENTIALS": "valid_authentication_credentials_required",
    "ERR_PROXY_AUTH_REQUESTED": "valid_proxy_authentication_required",
}

ALT, CTRL, META, SHIFT = 1, 2, 4, 8

# Keys that headless Chromium takes for its tab strip, windows, help or developer tools, and
# that the runtime has no command for. Chromium acts on some of them before the page sees the
# key (Ctrl+W closes the tab), so they reach the page as script-dispatched events instead.
BROWSER_ONLY_KEYS = {
    0: {0x70, 0x75, 0x76, 0x79, 0x7A, 0x7B},  # F1, F6, F7, F10, F11, F12
    CTRL: {ord(c) for c in "TNWDHJLOSUEK123456789"} | {0x73, 0x09, 0x21, 0x22},  # F4 Tab PgUp PgDn
    CTRL | SHIFT: {ord(c) for c in "TNWQBOAMIJC"} | {0x09, 0x2E},  # Tab Delete
    ALT: {ord(c) for c in "DEF"} | {0x73, 0x24},  # F4 Home
}

_NAMED_KEYS = {
    0x08: ("Backspace", "Backspace"), 0x09: ("Tab", "Tab"), 0x0D: ("Enter", "Enter"),
    0x10: ("Shift", "ShiftLeft"), 0x11: ("Control", "ControlLeft"), 0x12: ("Alt", "AltLeft"),
    0x13: ("Pause", "Pause"), 0x14: ("CapsLock", "CapsLock"), 0x1B: ("Escape", "Escape"),
    0x20: (" ", "Space"), 0x21: ("PageUp", "PageUp"), 0x22: ("PageDown", "PageDown"),
    0x23: ("End", "End"), 0x24: ("Home", "Home"), 0x25: ("ArrowLeft", "ArrowLeft"),
    0x26: ("ArrowUp", "ArrowUp"), 0x27: ("ArrowRight", "ArrowRight"),
    0x28: ("ArrowDown", "ArrowDown"), 0x2C: ("PrintScreen", "PrintScreen"),
    0x2D: ("Insert", "Insert"), 0x2E: ("Delete", "Delete"), 0x5B: ("Meta", "MetaLeft"),
    0x5C: ("Meta", "MetaRight"), 0x5D: ("ContextMenu", "ContextMenu"),
    0x6A: ("*", "NumpadMultiply"), 0x6B: ("+", "NumpadAdd"), 0x6D: ("-", "NumpadSubtract"),
    0x6E: (".", "NumpadDecimal"), 0x6F: ("/", "NumpadDivide"), 0x90: ("NumLock", "NumLock"),
    0x91: ("ScrollLock", "ScrollLock"),
}
# US layout punctuation: virtual key -> (key, shifted key, code).
_OEM_KEYS = {
    0xBA: (";", ":", "Semicolon"), 0xBB: ("=", "+", "Equal"), 0xBC: (",", "<", "Comma"),
    0xBD: ("-", "_", "Minus"), 0xBE: (".", ">", "Period"), 0xBF: ("/", "?", "Slash"),
    0xC0: ("`", "~", "Backquote"), 0xDB: ("[", "{", "BracketLeft"),
    0xDC: ("\\", "|", "Backslash"), 0xDD: ("]", "}", "BracketRight"),
    0xDE: ("'", '"', "Quote"),
}
_SHIFTED_DIGITS = ")!@#$%^&*("


def key_names(vk, modifiers):
    """The DOM `key` and `code` of a Windows virtual key on a US layout."""
    shift = bool(modifiers & SHIFT)
    if 0x41 <= vk <= 0x5A:
        letter = chr(vk)
        return (letter if shift else letter.lower()), "Key" + letter
    if 0x30 <= vk <= 0x39:
        digit = chr(vk)
        return (_SHIFTED_DIGITS[vk - 0x30] if shift else digit), "Digit" + digit
    if 0x60 <= vk <= 0x69:
        return str(vk - 0x60), "Numpad%d" % (vk - 0x60)
    if 0x70 <= vk <= 0x87:
        name = "F%d" % (vk - 0x6F)
        return name, name
    if vk in _OEM_KEYS:
        plain, shifted, code = _OEM_KEYS[vk]
        return (shifted if shift else plain), code
    if vk in _NAMED_KEYS:
        return _NAMED_KEYS[vk]
    return "Unidentified", ""


def filter_pattern(uri):
    """A filter's pattern with its scheme and host in lower case, as Chromium writes URLs, so
    that they match whatever their case."""
    found = re.match(r"([^:/?#]*://[^/?#]*)(.*)", uri, re.DOTALL)
    return found.group(1).lower() + found.group(2) if found else uri


def wildcard_regex(pattern):
    return re.compile(".*".join(re.escape(part) for part in pattern.split("*")), re.DOTALL)


def fetch_url_pattern(pattern):
    # Fetch also takes '?' for any one character and a backslash as escape; the runtime does not.
    return pattern.replace("\\", "\\\\").replace("?", "\\?")


def js_number(value):
    """A finite number as JavaScript's Number#toString writes it (so as JSON.stringify does)."""
    if isinstance(value, int) and abs(value) < 10 ** 21:
        return str(value)
    sign, digits, exponent = Decimal(repr(float(value))).normalize().as_tuple()
    digits = "".join(map(str, digits))
    k, n = len(digits), len(digits) + exponent
    prefix = "-" if sign else ""
    if digits == "0":
        return "0"
    if k <= n <= 21:
        return prefix + digits + "0" * (n - k)
    if 0 < n <= 21:
        return prefix + digits[:n] + "." + digits[n:]
    if -6 < n <= 0:
        return prefix + "0." + "0" * -n + digits
    e = n - 1
    mantissa = digits if k == 1 else digits[0] + "." + digits[1:]
    return prefix + mantissa + "e" + ("+" if e >= 0 else "-") + str(abs(e))


def png_size(data):
    if len(data) >= 24 and data[:8] == b"\x89PNG\r\n\x1a\n":
        return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    return 0, 0


def valid_url(url):
    try:
        parts = urllib.parse.urlsplit(url)
    except ValueError:
        return False
    if not re.fullmatch(r"[A-Za-z][A-Za-z0-9+.-]*", parts.scheme or ""):
        return False
    return bool(parts.netloc) if parts.scheme.lower() in ("http", "https") else bool(url[len(parts.scheme) + 1:])


class RequestError(Exception):
    """A request of the DLL that cannot be carried out; its text goes back as the error."""


class Loop:
    """Runs posted callables one after another on a thread of its own."""

    def __init__(self, name, log):
        self._queue = queue.SimpleQueue()
        self._log = log
        self._lock = threading.Lock()
        self._stopped = False
        self._thread = threading.Thread(target=self._run, name=name, daemon=True)
        self._thread.start()

    def post(self, fn, *args):
        with self._lock:
            if not self._stopped:
                self._queue.put((fn, args))
                return
        # The browser is gone and its views are closed: what is left to do is answer.
        self._call(fn, args)

    def stop(self):
        with self._lock:
            self._stopped = True
            self._queue.put(None)

    def on_loop(self):
        return threading.current_thread() is self._thread

    def _run(self):
        while True:
            item = self._queue.get()
            if item is None:
                return
            self._call(*item)

    def _call(self, fn, args):
        try:
            fn(*args)
        except Exception:  # one bad event must not end the browser's loop
            self._log("error in %s:\n%s" % (getattr(fn, "__qualname__", fn), traceback.format_exc()))


class Browser:
    """One Chromium for one user-data folder. Shared by the connections that use that folder, as
    the runtime shares one browser process between the environments of a profile."""

    def __init__(self, driver, folder, arguments):
        self.driver = driver
        self.folder = folder
        self.arguments = arguments
        self.log = driver.log
        self.loop = Loop("browser " + folder, self.log)
        self.sessions = {}  # CDP session id -> View
        self.views = set()
        self.users = set()  # connections
        self.closing = False
        self.alive = False
        self.exited = threading.Event()
        self.started = threading.Event()
        self._fd_closed = False
        self._pending = {}
        self._ids = itertools.count(1)
        self._write_lock = threading.Lock()
        self.process = None

    # -- process --------------------------------------------------------------------------

    def start(self):
        profile = os.path.join(self.folder, "EBWebView")
        os.makedirs(profile, exist_ok=True)
        flags = list(BASE_FLAGS)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags.append("--user-data-dir=" + profile)
        flags.extend(self.arguments.split())
        command_read, self._command_write = os.pipe()
        self._response_read, response_write = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["/bin/sh", "-c", PIPE_SHIM, self.driver.chromium, *flags, "about:blank"],
                stdin=command_read, stdout=response_write,
                stderr=None if self.driver.verbose else subprocess.DEVNULL,
                start_new_session=True)  # a Ctrl+C at the driver's terminal must not reach Chromium
        except OSError as error:
            os.close(self._command_write)
            os.close(self._response_read)
            self._fd_closed = True
            self.loop.stop()
            raise RequestError("cannot start %s: %s" % (self.driver.chromium, error))
        finally:
            os.close(command_read)
            os.close(response_write)
        self.alive = True
        self.log("browser %d started for %s" % (self.process.pid, profile))
        threading.Thread(target=self._read, name="cdp reader", daemon=True).start()
        try:
            self.call("Browser.getVersion", timeout=START_TIMEOUT_SECONDS)
            self.call("Target.setDiscoverTargets", {"discover": True})
            # The runtime does not hold a page's requests to local addresses for a permission
            # (its local-network protection is off); Chromium would deny them without a prompt.
            self.call("Browser.grantPermissions",
                      {"permissions": ["localNetworkAccess", "localNetwork", "loopbackNetwork"]})
        except RequestError as error:
            self.close()
            raise RequestError("Chromium did not start: %s" % error)

    def _read(self):
        buffer = b""
        try:
            while True:
                chunk = os.read(self._response_read, 1 << 20)
                if not chunk:
                    break
                buffer += chunk
                while True:
                    end = buffer.find(b"\0")
                    if end < 0:
                        break
                    message, buffer = buffer[:end], buffer[end + 1:]
                    try:
                        self._dispatch(json.loads(message))
                    except ValueError:
                        self.log("bad message from Chromium: %r" % message[:200])
        except OSError:
            pass
        finally:
            os.close(self._response_read)
            try:
                self.process.wait(CLOSE_GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                self.kill()  # its pipe is gone: it can no longer be driven
                self.process.wait()
            self.log("browser %d exited (%s)" % (self.process.pid, self.process.returncode))
            self.alive = False
            self.loop.post(self._on_exit)

    def _dispatch(self, message):
        if "id" in message:
            callback = self._pending.pop(message["id"], None)
            if isinstance(callback, _Waiter):
                callback.set(message)
            elif callback is not None:
                self.loop.post(callback, message)
        elif "method" in message:
            self.loop.post(self._on_event, message)

    def _on_exit(self):
        gone = {"error": {"message": "the browser process exited"}}
        unexpected = not self.closing
        self.driver.forget_browser(self)
        for view in sorted(self.views, key=lambda v: v.id):
            view.browser_exited(unexpected)
        for key in list(self._pending):
            callback = self._pending.pop(key, None)
            if isinstance(callback, _Waiter):
                callback.set(gone)
            elif callback is not None:
                callback(gone)
        self.exited.set()
        self.loop.stop()

    def close(self):
        """Closes Chromium so that it writes its profile (cookies) out; kills it if it lingers."""
        self.closing = True
        if self.alive:
            try:
                self.call("Browser.close", timeout=CLOSE_GRACE_SECONDS)
            except RequestError:
                pass
        try:
            self.process.wait(CLOSE_GRACE_SECONDS)
        except subprocess.TimeoutExpired:
            self.log("browser %d did not close; killing it" % self.process.pid)
            self.kill()
        self.exited.wait(CLOSE_GRACE_SECONDS)
        with self._write_lock:
            if not self._fd_closed:
                self._fd_closed = True
                os.close(self._command_write)

    def kill(self):
        try:
            os.kill(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    # -- DevTools protocol ----------------------------------------------------------------

    def send(self, method, params=None, session=None, callback=None):
        """Sends a command; `callback(message)` runs on the loop with Chromium's answer."""
        key = next(self._ids)
        message = {"id": key, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        if callback is not None:
            self._pending[key] = callback
        data = json.dumps(message).encode() + b"\0"
        try:
            with self._write_lock:
                if not self.alive or self._fd_closed:
                    raise OSError("the browser process exited")
                self._write_all(data)
        except OSError:
            callback = self._pending.pop(key, None)
            if callback is not None:
                gone = {"error": {"message": "the browser process exited"}}
                callback.set(gone) if isinstance(callback, _Waiter) else self.loop.post(callback, gone)

    def _write_all(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self._command_write, view):]

    def call(self, method, params=None, session=None, timeout=10.0):
        """Sends a command and waits for its answer. Never on the loop, whose events it would hold."""
        assert not self.loop.on_loop()
        waiter = _Waiter()
        self.send(method, params, session, waiter)
        message = waiter.wait(timeout)
        if message is None:
            raise RequestError("%s: no answer from Chromium" % method)
        if "error" in message:
            raise RequestError("%s: %s" % (method, message["error"].get("message")))
        return message.get("result", {})

    def _on_event(self, message):
        method, params = message["method"], message.get("params", {})
        session = message.get("sessionId")
        if session:
            view = self.sessions.get(session)
            if view is not None:
                view.on_event(session, method, params)
            return
        if method in ("Target.targetDestroyed", "Target.targetCrashed", "Target.detachedFromTarget"):
            for view in list(self.views):
                view.on_target_event(method, params)


class _Waiter:
    def __init__(self):
        self._event = threading.Event()
        self._message = None

    def set(self, message):
        self._message = message
        self._event.set()

    def wait(self, timeout):
        return self._message if self._event.wait(timeout) else None


class Navigation:
    def __init__(self, number, url, user_initiated):
        self.id = number
        self.url = url
        self.user_initiated = user_initiated
        self.state = "deciding"  # -> continued -> committed -> done
        self.fetch_id = None  # the paused document request waiting for the decision
        self.gated = False  # held by the driver itself: a URL that Fetch never sees
        self.failure = None
        self.error_page = False
        self.paused = None  # the Fetch.requestPaused of the document request


class View:
    """One web view: a page target of a browser. Lives on that browser's loop."""

    def __init__(self, connection, number, browser, width, height, scale):
        self.conn = connection
        self.id = number
        self.browser = browser
        self.width, self.height, self.scale = width, height, scale
        self.visible = True
        self.target_id = None
        self.session = None
        self.children = set()  # sessions of out-of-process iframes
        self.closed = False
        self.closing = False
        self.crashed = False
        self.scripts = [WEBVIEW_SCRIPT]
        self.script_ids = itertools.count(1)
        self.filters = []
        self.url = "about:blank"
        self.navigations = {}  # loader (document request) id -> Navigation
        self.by_number = {}
        self.nav_numbers = itertools.count(1)
        self.api_navigation = False
        self.gesture = {}  # network id -> hasUserGesture of the document request
        self.types = collections.OrderedDict()  # network id or (method, url) -> CDP request type
        self.contexts = {}
        self.main_context = None
        self.execute_queue = []
        self.requests = {}  # request id (Fetch's) -> the session it was paused in
        self.outbox = collections.deque()
        self.diverted_keys = set()
        # Input goes to Chromium one event at a time: a key dispatched by script and a mouse
        # event take different paths into the renderer and would otherwise pass each other.
        self.inputs = collections.deque()
        self.input_busy = False
        # Frames: at most one is with the DLL; the screencast frame it came from is acked to
        # Chromium only when the DLL acks it, so Chromium paces itself by the DLL.
        self.frame_out = False
        self.frame_out_ack = None
        self.frame_pending = None  # ("image", data, ack) or ("capture", None, ack)
        self.capturing = False
        self.capture_generation = 0

    # -- plumbing -------------------------------------------------------------------------

    def cdp(self, method, params=None, callback=None, session=None):
        """A command to the view's page; `session=""` sends it to the browser itself."""
        self.browser.send(method, params, self.session if session is None else session, callback)

    def emit(self, event, **fields):
        self.outbox.append([True, dict(event=event, view=self.id, **fields)])
        self._flush_outbox()

    def reply(self, request_id, **fields):
        self.outbox.append([True, dict(reply=request_id, ok=True, **fields)])
        self._flush_outbox()

    def fail(self, request_id, text):
        self.outbox.append([True, dict(reply=request_id, ok=False, error=text)])
        self._flush_outbox()

    def _reserve(self):
        """A place in the view's event order for an event whose content comes later."""
        slot = [False, None]
        self.outbox.append(slot)
        return slot

    def _fill(self, slot, message):
        slot[0], slot[1] = True, message
        self._flush_outbox()

    def _flush_outbox(self):
        while self.outbox and self.outbox[0][0]:
            message = self.outbox.popleft()[1]
            if message is not None:
                self.conn.send(message)

    @property
    def main_frame(self):
        return self.target_id

    # -- creation and end -----------------------------------------------------------------

    def create(self, request_id):
        css_width, css_height = self._css_size()

        def created(message):
            if "error" in message:
                return self._creation_failed(request_id, message)
            self.target_id = message["result"]["targetId"]
            if self.closed:  # the connection ended meanwhile
                return self.cdp("Target.closeTarget", {"targetId": self.target_id}, None, session="")
            self.cdp("Target.attachToTarget", {"targetId": self.target_id, "flatten": True}, attached)

        def attached(message):
            if "error" in message:
                return self._creation_failed(request_id, message)
            self.session = message["result"]["sessionId"]
            self.browser.sessions[self.session] = self
            self.browser.views.add(self)
            failures = []

            def check(message):
                if "error" in message:
                    failures.append(message["error"].get("message"))

            self.cdp("Page.enable", None, check)
            self.cdp("Page.setLifecycleEventsEnabled", {"enabled": True}, check)
            self.cdp("Runtime.addBinding", {"name": BINDING}, check)
            self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": WEBVIEW_SCRIPT}, check)
            self.cdp("Runtime.enable", None, check)
            self.cdp("Network.enable", None, check)
            self.cdp("Inspector.enable", None, check)
            self.cdp("Fetch.enable", {"patterns": [DOCUMENT_PATTERN]}, check)
            self.cdp("Emulation.setDeviceMetricsOverride", self._metrics(), check)
            self.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True}, check)
            self.cdp("Target.setAutoAttach", self._auto_attach(), check)
            self._start_screencast(check)

            def ready(message):
                check(message)
                if failures:
                    self.fail(request_id, "cannot set up the page: " + "; ".join(map(str, failures)))
                    self.close_target()
                else:
                    self.reply(request_id, view=self.id)

            self.cdp("Runtime.evaluate", {"expression": "0"}, ready)

        # A window of its own: a tab that is not the active one of its window is hidden and
        # stops painting.
        self.cdp("Target.createTarget", {"url": "about:blank", "newWindow": True,
                                         "width": css_width, "height": css_height}, created)

    def _creation_failed(self, request_id, message):
        self.closed = True
        self.fail(request_id, "cannot create the page: %s" % message["error"].get("message"))

    @staticmethod
    def _auto_attach():
        return {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True,
                "filter": [{"type": "iframe", "exclude": False}]}

    def close(self, request_id):
        if self.closed:
            return self.reply(request_id)
        self.closing = True

        def done(message):
            self._forget()
            self.reply(request_id)

        self.cdp("Target.closeTarget", {"targetId": self.target_id}, done, session="")

    def close_target(self):
        """Closes the page without a word to the DLL (its connection is gone, or creation failed)."""
        if self.target_id and not self.closed:
            self.closing = True
            self.cdp("Target.closeTarget", {"targetId": self.target_id}, None, session="")
        self._forget()

    def _forget(self):
        self.closed = True
        for session in [self.session, *self.children]:
            self.browser.sessions.pop(session, None)
        self.browser.views.discard(self)
        for request_id, script in self.execute_queue:
            self.fail(request_id, "the web view is closed")
        self.execute_queue = []

    def browser_exited(self, unexpected):
        if self.closed:
            return
        if unexpected:
            self.emit("process_failed", kind="browser_process_exited")
            self.emit("view_closed")
        self._forget()

    def on_target_event(self, method, params):
        if params.get("targetId") != self.target_id and params.get("sessionId") != self.session:
            return
        if method == "Target.targetCrashed":
            self._crashed()
        elif not self.closing and not self.closed and not self.browser.closing:
            self.emit("view_closed")
            self._forget()

    # -- events of the page ---------------------------------------------------------------

    def on_event(self, session, method, params):
        if self.closed:
            if method == "Fetch.requestPaused":
                self.cdp("Fetch.continueRequest", {"requestId": params["requestId"]}, session=session)
            return
        if method == "Target.attachedToTarget":
            return self._child_attached(params)
        if method == "Target.detachedFromTarget":
            self.children.discard(params.get("sessionId"))
            self.browser.sessions.pop(params.get("sessionId"), None)
            return
        if session != self.session:
            return  # of an out-of-process iframe: its scripts are all that matters there
        handler = self._HANDLERS.get(method)
        if handler is not None:
            handler(self, params)

    def _child_attached(self, params):
        child = params["sessionId"]
        if params.get("targetInfo", {}).get("type") != "iframe":
            self.cdp("Runtime.runIfWaitingForDebugger", None, None, session=child)
            return
        self.children.add(child)
        self.browser.sessions[child] = self
        # The iframe waits until its document scripts are in, so they run before its own.
        self.cdp("Page.enable", None, None, session=child)
        for source in self.scripts:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": source}, None, session=child)
        self.cdp("Target.setAutoAttach", self._auto_attach(), None, session=child)
        self.cdp("Runtime.runIfWaitingForDebugger", None, None, session=child)

    def _context_created(self, params):
        context = params["context"]
        aux = context.get("auxData") or {}
        self.contexts[context["id"]] = (aux.get("frameId"), bool(aux.get("isDefault")))
        if aux.get("frameId") == self.main_frame and aux.get("isDefault"):
            self.main_context = context["id"]
            self._run_queued_scripts()

    def _context_destroyed(self, params):
        key = params.get("executionContextId")
        self.contexts.pop(key, None)
        if key == self.main_context:
            self.main_context = None

    def _contexts_cleared(self, params):
        self.contexts.clear()
        self.main_context = None

    def _binding_called(self, params):
        if params.get("name") != BINDING:
            return
        context = params.get("executionContextId")
        if context != self.main_context or self.contexts.get(context) != (self.main_frame, True):
            return  # only the top document's messages reach the shell
        payload = params.get("payload", "")
        try:
            value = json.loads(payload)
        except ValueError:
            return
        fields = {"source": self.url, "json": payload}
        if isinstance(value, str):
            fields["string"] = value
        self.emit("web_message", **fields)

    def _crashed(self, params=None):
        if self.crashed:
            return
        self.crashed = True
        self.main_context = None
        self.contexts.clear()
        self.capturing = False
        self.capture_generation += 1
        self.emit("process_failed", kind="render_process_exited")
        for request_id, script in self.execute_queue:
            self.fail(request_id, "the renderer process exited")
        self.execute_queue = []

    # -- navigation -----------------------------------------------------------------------

    def _pending_navigation(self):
        return any(nav.state in ("deciding", "continued") for nav in self.by_number.values())

    def _new_navigation(self, url, user_initiated):
        nav = Navigation(next(self.nav_numbers), url, user_initiated)
        self.by_number[nav.id] = nav
        return nav

    def _finish(self, nav, success, status):
        if nav.state == "done":
            return
        nav.state = "done"
        self.emit("navigation_completed", navigation=nav.id, success=success, status=status)
        for key in [k for k, v in self.navigations.items() if v is nav]:
            del self.navigations[key]
        self.by_number.pop(nav.id, None)
        self._run_queued_scripts()

    def _request_paused(self, params):
        request = params["request"]
        fetch_id = params["requestId"]
        network_id = params.get("networkId")
        if params.get("resourceType") == "Document" and params.get("frameId") == self.main_frame:
            nav = self.navigations.get(network_id) if network_id else None
            redirected = nav is not None and nav.state in ("deciding", "continued")
            if not redirected:
                user = self.api_navigation or bool(self.gesture.pop(network_id, False))
                self.api_navigation = False
                nav = self._new_navigation(request["url"], user)
                if network_id:
                    self.navigations[network_id] = nav
            nav.state, nav.fetch_id, nav.url, nav.paused = "deciding", fetch_id, request["url"], params
            self.emit("navigation_starting", navigation=nav.id, url=request["url"],
                      user_initiated=nav.user_initiated, redirected=redirected)
            return
        self._filter_or_continue(params)

    def _filter_or_continue(self, params):
        request = params["request"]
        context = self._context_of(params)
        url = request["url"]
        if not self._filtered(url, context, params.get("resourceType") == "XHR"):
            self.cdp("Fetch.continueRequest", {"requestId": params["requestId"]})
            return
        request_id = params["requestId"]
        self.requests[request_id] = self.session
        headers = [[name, value] for name, value in request.get("headers", {}).items()]
        preflight = request["method"] == "OPTIONS" and any(
            name.lower() == "access-control-request-method" for name, _ in headers)
        event = dict(event="request", view=self.id, request=request_id, method=request["method"],
                     url=url, headers=headers, context=context, preflight=preflight)
        entries = request.get("postDataEntries")
        if request.get("hasPostData") and (not entries or any("bytes" not in e for e in entries)):
            # Bodies Chromium does not carry in the event (blobs, files) are asked for.
            slot = self._reserve()

            def got(message):
                result = message.get("result")
                if result is not None:
                    data = result.get("postData", "")
                    event["body"] = data if result.get("base64Encoded") else \
                        base64.b64encode(data.encode("utf-8", "surrogatepass")).decode()
                else:
                    self.browser.log("no body for %s: %s" % (url, message.get("error")))
                self._fill(slot, event)

            self.cdp("Network.getRequestPostData", {"requestId": params.get("networkId")}, got)
            return
        if entries:
            event["body"] = base64.b64encode(b"".join(base64.b64decode(e["bytes"]) for e in entries)).decode()
        self.outbox.append([True, event])
        self._flush_outbox()

    def _filtered(self, url, context, xhr=False):
        for pattern, wanted, _ in self.filters:
            if pattern.fullmatch(url) and (wanted in ("all", context) or
                                           xhr and wanted in ("fetch", "xml_http_request")):
                return True
        return False

    def _context_of(self, params):
        kind = params.get("resourceType")
        request = params["request"]
        if kind == "XHR":
            # Fetch reports fetch() and XMLHttpRequest alike; the Network domain tells them
            # apart when its event has come in by now.
            method, url = request["method"], request["url"]
            headers = {k.lower(): v for k, v in request.get("headers", {}).items()}
            if method == "OPTIONS" and "access-control-request-method" in headers:
                method = headers["access-control-request-method"]
            known = self.types.get(params.get("networkId")) or self.types.get((method, url))
            kind = known if known in ("XHR", "Fetch") else "Fetch"
        return CDP_CONTEXTS.get(kind, "other")

    def _request_will_be_sent(self, params):
        kind = params.get("type")
        if kind == "Document" and params.get("frameId") == self.main_frame:
            self.gesture[params["requestId"]] = params.get("hasUserGesture", False)
            while len(self.gesture) > 64:
                self.gesture.pop(next(iter(self.gesture)))
        if kind in ("XHR", "Fetch"):
            self.types[params["requestId"]] = kind
            self.types[(params["request"]["method"], params["request"]["url"])] = kind
            while len(self.types) > 512:
                self.types.popitem(last=False)

    def _loading_failed(self, params):
        nav = self.navigations.get(params.get("requestId"))
        if nav is None or nav.state not in ("deciding", "continued"):
            return
        text = params.get("errorText", "")
        status = NET_ERROR_STATUS.get(text.replace("net::", ""), "unknown")
        if params.get("canceled") or status == "operation_canceled":
            self._finish(nav, False, "operation_canceled")
        elif nav.failure is None:
            nav.failure = status  # the error page commits next; the navigation ends with its load

    def _frame_navigated(self, params):
        frame = params["frame"]
        if frame.get("id") != self.main_frame or frame.get("parentId"):
            return
        nav = self.navigations.get(frame.get("loaderId"))
        if nav is None:
            gated = [n for n in self.by_number.values() if n.gated and n.state == "continued"]
            nav = gated[0] if gated else None
        if nav is None:
            # A document Fetch never held (about:blank, data:, one from the back-forward cache):
            # the DLL hears of it as it commits.
            nav = self._new_navigation(frame.get("url"), False)
            self.emit("navigation_starting", navigation=nav.id, url=frame.get("url"),
                      user_initiated=False, redirected=False)
        self.navigations[frame.get("loaderId")] = nav
        nav.state = "committed"
        nav.error_page = bool(frame.get("unreachableUrl"))
        self.url = frame.get("unreachableUrl") or frame.get("url")
        if self.crashed:
            self.crashed = False
            self._start_screencast()  # a new renderer's screencast starts from nothing
        self._drop_capture()
        self.emit("content_loading", navigation=nav.id, url=self.url, error_page=nav.error_page)
        self._run_queued_scripts()

    def _lifecycle(self, params):
        if params.get("name") != "load" or params.get("frameId") != self.main_frame:
            return
        nav = self.navigations.get(params.get("loaderId"))
        if nav is not None and nav.state == "committed":
            if nav.error_page:
                self._finish(nav, False, nav.failure or "unknown")
            else:
                self._finish(nav, True, "unknown")

    def _frame_stopped_loading(self, params):
        if params.get("frameId") != self.main_frame:
            return
        # A navigation that was let go but never committed (a 204, a download, an error with no
        # error page) ends here.
        for nav in list(self.by_number.values()):
            if nav.state == "continued":
                self._finish(nav, False, nav.failure or "unknown")

    def _dialog(self, params):
        # alert, confirm, prompt and beforeunload hold the page until answered, and there is no
        # one to answer them: they are accepted at once.
        self.cdp("Page.handleJavaScriptDialog", {"accept": True, "promptText": params.get("defaultPrompt", "")},
                 self._log_error("dialog"))

    def _within_document(self, params):
        if params.get("frameId") == self.main_frame:
            self.api_navigation = False  # a navigate to a fragment of the document ends here
            self.url = params.get("url", self.url)
            self.emit("source_changed", url=self.url)

    def decide(self, msg):
        nav = self.by_number.get(int(msg["navigation"]))
        if nav is None or nav.state != "deciding":
            return
        if msg.get("cancel"):
            if nav.fetch_id:
                self.cdp("Fetch.failRequest", {"requestId": nav.fetch_id, "errorReason": "Aborted"})
            self._finish(nav, False, "operation_canceled")
            return
        nav.state = "continued"
        if nav.gated:
            self.cdp("Page.navigate", {"url": nav.url}, self._navigate_answered(nav))
            return
        fetch_id, nav.fetch_id = nav.fetch_id, None
        if self._filtered(nav.url, "document"):
            self._filter_or_continue(nav.paused)
        else:
            self.cdp("Fetch.continueRequest", {"requestId": fetch_id})

    def _navigate_answered(self, nav):
        def answered(message):
            if "error" in message or message.get("result", {}).get("errorText"):
                if nav.state == "continued":
                    self._finish(nav, False, "unknown")
        return answered

    def navigate(self, msg):
        url = msg["url"]
        if not isinstance(url, str) or not valid_url(url):
            raise RequestError("not a URL: %r" % (url,))
        self.reply(msg["id"])
        scheme = urllib.parse.urlsplit(url).scheme.lower()
        if scheme in ("http", "https"):
            self.api_navigation = True
            self.cdp("Page.navigate", {"url": url}, self._log_error("Page.navigate"))
        else:
            # Fetch never holds these URLs, so the driver holds the navigation for the decision.
            nav = self._new_navigation(url, True)
            nav.gated = True
            self.emit("navigation_starting", navigation=nav.id, url=url, user_initiated=True,
                      redirected=False)

    def reload(self, msg):
        self.reply(msg["id"])
        self.api_navigation = True
        self.cdp("Page.reload", None, self._log_error("Page.reload"))

    def _log_error(self, what):
        def answered(message):
            if "error" in message:
                self.browser.log("%s: %s" % (what, message["error"].get("message")))
        return answered

    _HANDLERS = {}

    # -- scripts --------------------------------------------------------------------------

    def add_script(self, msg):
        source = msg["source"]
        if not isinstance(source, str):
            raise RequestError("source must be text")
        self.scripts.append(source)
        number = str(next(self.script_ids))
        for child in self.children:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": source}, None, session=child)

        def added(message):
            if "error" in message:
                self.fail(msg["id"], message["error"].get("message", "cannot add the script"))
            else:
                self.reply(msg["id"], script=number)

        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": source}, added)

    def execute(self, msg):
        script = msg["script"]
        if not isinstance(script, str):
            raise RequestError("script must be text")
        if self.crashed:
            raise RequestError("the renderer process exited")
        self.execute_queue.append((msg["id"], script))
        self._run_queued_scripts()

    def devtools(self, msg):
        """A protocol method of the host's, sent to the page's own session as it is."""
        method, params = msg["method"], msg["params"]
        if not isinstance(method, str) or not isinstance(params, dict):
            raise RequestError("a protocol call needs a method name and an object of parameters")
        if self.crashed:
            raise RequestError("the renderer process exited")

        def answered(message):
            if "error" in message:
                self.fail(msg["id"], message["error"].get("message", "the method failed"))
            else:
                self.reply(msg["id"], json=json.dumps(message.get("result", {}), separators=(",", ":")))

        # Input goes in the order the page gets the user's.
        if method.startswith("Input."):
            self._input(method, params, answered)
        else:
            self.cdp(method, params, answered)

    def _run_queued_scripts(self):
        # A script given after navigation_starting runs in the new document: it waits until the
        # navigation has committed (or ended without a new document) and the new top document's
        # main world exists.
        if not self.execute_queue or self.main_context is None or self._pending_navigation():
            return
        queued, self.execute_queue = self.execute_queue, []
        for request_id, script in queued:
            self._evaluate(request_id, script, self.main_context)

    def _evaluate(self, request_id, script, context):
        group = "orlith-execute-%s" % request_id

        def evaluated(message):
            if "error" in message:
                return self.fail(request_id, message["error"].get("message", "cannot run the script"))
            result = message["result"]
            value = result["result"]
            if "objectId" in value and "exceptionDetails" not in result:
                return self.cdp("Runtime.callFunctionOn", {"objectId": value["objectId"],
                                                           "functionDeclaration": TO_JSON_FUNCTION,
                                                           "returnByValue": True}, written)
            self.cdp("Runtime.releaseObjectGroup", {"objectGroup": group})
            details = result.get("exceptionDetails")
            if details:
                exception = details.get("exception") or {}
                return self.fail(request_id, exception.get("description") or details.get("text") or "exception")
            self.reply(request_id, json=self._json_of(value))

        def written(message):
            self.cdp("Runtime.releaseObjectGroup", {"objectGroup": group})
            if "error" in message or "exceptionDetails" in message.get("result", {}):
                return self.reply(request_id, json="null")
            self.reply(request_id, json=message["result"]["result"].get("value", "null"))

        self.cdp("Runtime.evaluate", {"expression": script, "contextId": context, "returnByValue": False,
                                      "awaitPromise": False, "objectGroup": group}, evaluated)

    @staticmethod
    def _json_of(value):
        kind = value.get("type")
        if kind == "undefined" or "unserializableValue" in value:
            # NaN, Infinity and BigInt have no JSON; -0 writes as 0
            return "0" if value.get("unserializableValue") == "-0" else "null"
        data = value.get("value")
        if kind == "number" and data is not None:
            return js_number(data)
        return json.dumps(data, ensure_ascii=False, separators=(",", ":"))

    # -- requests -------------------------------------------------------------------------

    def add_filter(self, msg):
        uri, context = msg["uri"], msg.get("context", "all")
        if not isinstance(uri, str) or context not in RESOURCE_CONTEXTS:
            raise RequestError("bad filter: %r, %r" % (uri, context))
        pattern = filter_pattern(uri)
        self.filters.append((wildcard_regex(pattern), context, fetch_url_pattern(pattern)))
        patterns = [DOCUMENT_PATTERN]
        for url_pattern in dict.fromkeys(f[2] for f in self.filters):
            patterns.append({"urlPattern": url_pattern, "requestStage": "Request"})

        def enabled(message):
            if "error" in message:
                self.fail(msg["id"], message["error"].get("message", "cannot add the filter"))
            else:
                self.reply(msg["id"])

        self.cdp("Fetch.enable", {"patterns": patterns}, enabled)

    def respond(self, msg):
        request_id = msg["request"]
        session = self.requests.pop(request_id, None)
        if session is None:
            return
        headers = [{"name": str(name), "value": str(value)} for name, value in msg.get("headers") or []]
        params = {"requestId": request_id, "responseCode": int(msg.get("status", 200)),
                  "responseHeaders": headers, "body": msg.get("body") or ""}
        reason = msg.get("reason")

        def without_phrase(message):
            if "error" in message:
                # A phrase Chromium will not take must not lose the response.
                params.pop("responsePhrase", None)
                self.cdp("Fetch.fulfillRequest", params, failed, session=session)

        def failed(message):
            if "error" in message:
                self.browser.log("cannot answer %s: %s" % (request_id, message["error"].get("message")))
                self.cdp("Fetch.failRequest", {"requestId": request_id, "errorReason": "Failed"}, session=session)

        if reason:
            params["responsePhrase"] = str(reason)
            self.cdp("Fetch.fulfillRequest", params, without_phrase, session=session)
        else:
            self.cdp("Fetch.fulfillRequest", params, failed, session=session)

    def continue_request(self, msg):
        session = self.requests.pop(msg["request"], None)
        if session is not None:
            self.cdp("Fetch.continueRequest", {"requestId": msg["request"]}, None, session=session)

    # -- size, frames, input --------------------------------------------------------------

    def _css_size(self):
        return max(1, round(self.width / self.scale)), max(1, round(self.height / self.scale))

    def _metrics(self):
        css_width, css_height = self._css_size()
        return {"width": css_width, "height": css_height, "deviceScaleFactor": self.scale, "mobile": False}

    def _start_screencast(self, callback=None):
        if self.visible:
            self.cdp("Page.startScreencast", {"format": "png", "maxWidth": max(1, int(self.width)),
                                              "maxHeight": max(1, int(self.height)), "everyNthFrame": 1},
                     callback)

    def bounds(self, msg):
        width, height, scale = float(msg["width"]), float(msg["height"]), float(msg.get("scale", 1) or 1)
        if width <= 0 or height <= 0 or scale <= 0:
            raise RequestError("bad bounds")
        visible = bool(msg.get("visible", True))
        self.width, self.height, self.scale = width, height, scale
        was_visible, self.visible = self.visible, visible

        # The DLL sends bounds without waiting for an answer: a reply only when asked for one.
        request_id = msg.get("id")

        def done(message):
            if "error" in message:
                return self.fail(request_id, message["error"].get("message")) if request_id is not None else None
            if request_id is not None:
                self.reply(request_id)
            if visible:
                self._queue_frame(("capture", None, None))

        if was_visible:
            self.cdp("Page.stopScreencast")
        self._start_screencast()
        self.cdp("Emulation.setDeviceMetricsOverride", self._metrics(), done)

    def _screencast_frame(self, params):
        data = base64.b64decode(params["data"])
        ack = params["sessionId"]
        if png_size(data) == (int(self.width), int(self.height)):
            self._queue_frame(("image", data, ack))
        else:
            # The screencast draws in CSS pixels; a scaled view is drawn again in device pixels.
            self._queue_frame(("capture", None, ack))

    def _queue_frame(self, frame):
        previous = self.frame_pending
        if previous is not None and previous[2] is not None:
            if frame[2] is None:
                frame = (frame[0], frame[1], previous[2])  # Chromium still waits for that ack
            else:
                self.cdp("Page.screencastFrameAck", {"sessionId": previous[2]})
        self.frame_pending = frame
        self._pump_frames()

    def _pump_frames(self):
        if self.frame_out or self.capturing or self.frame_pending is None or self.closed:
            return
        kind, data, ack = self.frame_pending
        self.frame_pending = None
        if kind == "image":
            return self._send_frame(data, ack)
        if ack is not None:
            # Chromium draws nothing new while a screencast frame is unacked, and the capture
            # must not wait for that. The DLL still has one frame at a time.
            self.cdp("Page.screencastFrameAck", {"sessionId": ack})
        self.capturing = True
        generation = self.capture_generation

        def captured(message):
            if generation != self.capture_generation:
                return
            self.capturing = False
            if "result" in message and not self.closed:
                self._send_frame(base64.b64decode(message["result"]["data"]), None)
            self._pump_frames()

        self.cdp("Page.captureScreenshot", {"format": "png", "fromSurface": True}, captured)
        # A capture can go unanswered in more moments than the ones _drop_capture hears of (a
        # renderer swapped as the first page commits); unanswered, it would stop every frame
        # after it and leave the window blank.
        timer = threading.Timer(CAPTURE_PATIENCE, self.browser.loop.post, (self._capture_overdue, generation))
        timer.daemon = True
        timer.start()

    def _capture_overdue(self, generation):
        if self.capturing and generation == self.capture_generation and not self.closed:
            self.browser.log("a capture went unanswered; asking again")
            self._drop_capture()

    def _drop_capture(self):
        """A capture asked of a renderer that has since been swapped or has died never answers."""
        if self.capturing:
            self.capturing = False
            self.capture_generation += 1
            self._queue_frame(("capture", None, None))

    def _send_frame(self, data, ack):
        width, height = png_size(data)
        self.frame_out, self.frame_out_ack = True, ack
        self.conn.send({"event": "frame", "view": self.id, "png": base64.b64encode(data).decode(),
                        "width": width, "height": height})

    def frame_ack(self, msg):
        if not self.frame_out:
            return
        self.frame_out = False
        if self.frame_out_ack is not None:
            self.cdp("Page.screencastFrameAck", {"sessionId": self.frame_out_ack})
            self.frame_out_ack = None
        self._pump_frames()

    def mouse(self, msg):
        kind = msg["type"]
        if kind not in ("mousePressed", "mouseReleased", "mouseMoved", "mouseWheel"):
            raise RequestError("bad mouse event type %r" % kind)
        params = {"type": kind, "x": float(msg.get("x", 0)), "y": float(msg.get("y", 0)),
                  "button": msg.get("button", "none"), "buttons": int(msg.get("buttons", 0)),
                  "clickCount": int(msg.get("click_count", 0)), "modifiers": int(msg.get("modifiers", 0)),
                  "pointerType": "mouse"}
        if kind == "mouseWheel":
            params.update(deltaX=float(msg.get("delta_x", 0)), deltaY=float(msg.get("delta_y", 0)))
        self._input("Input.dispatchMouseEvent", params)

    def key(self, msg):
        kind = msg["type"]
        vk = int(msg.get("virtual_key", 0))
        modifiers = int(msg.get("modifiers", 0))
        key_data = int(msg.get("key_data", 0))
        text = msg.get("text") or ""
        if kind == "char":
            if self.diverted_keys:
                return  # the character of a key that went to the page by script
            params = {"type": "char", "text": text, "unmodifiedText": text, "key": text,
                      "modifiers": modifiers, "windowsVirtualKeyCode": ord(text[0]) if text else vk,
                      "nativeVirtualKeyCode": ord(text[0]) if text else vk,
                      "isSystemKey": bool(modifiers & ALT) and not modifiers & CTRL}
            return self._input("Input.dispatchKeyEvent", params)
        if kind not in ("rawKeyDown", "keyUp"):
            raise RequestError("bad key event type %r" % kind)
        key, code = key_names(vk, modifiers)
        masked = modifiers & (ALT | CTRL | SHIFT | META)
        if kind == "rawKeyDown" and vk in BROWSER_ONLY_KEYS.get(masked, ()):
            self.diverted_keys.add(vk)
            return self._dispatch_by_script("keydown", vk, key, code, modifiers, key_data)
        if kind == "keyUp" and vk in self.diverted_keys:
            self.diverted_keys.discard(vk)
            return self._dispatch_by_script("keyup", vk, key, code, modifiers, key_data)
        extended = bool(key_data & (1 << 24))
        location = 0
        if vk in (0x10, 0x11, 0x12, 0x5B, 0x5C):
            right = vk == 0x5C or (vk == 0x10 and (key_data >> 16) & 0xFF == 0x36) or (vk in (0x11, 0x12) and extended)
            location = 2 if right else 1
            if right:
                code = code.replace("Left", "Right")
        keypad = 0x60 <= vk <= 0x6F or (vk == 0x0D and extended)
        if vk == 0x0D and extended:
            code = "NumpadEnter"
        params = {"type": kind, "modifiers": modifiers, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "key": key, "code": code,
                  "autoRepeat": kind == "rawKeyDown" and bool(key_data & (1 << 30)),
                  "isKeypad": keypad, "location": 3 if keypad else location,
                  "isSystemKey": bool(modifiers & ALT) and not modifiers & CTRL}
        self._input("Input.dispatchKeyEvent", params)

    def _dispatch_by_script(self, kind, vk, key, code, modifiers, key_data):
        init = {"key": key, "code": code, "bubbles": True, "cancelable": True, "composed": True,
                "ctrlKey": bool(modifiers & CTRL), "altKey": bool(modifiers & ALT),
                "shiftKey": bool(modifiers & SHIFT), "metaKey": bool(modifiers & META),
                "repeat": kind == "keydown" and bool(key_data & (1 << 30))}
        script = ("((type, init, keyCode) => {"
                  " const target = document.activeElement || document.body || document.documentElement;"
                  " const event = new KeyboardEvent(type, Object.assign({view: window}, init));"
                  " Object.defineProperty(event, 'keyCode', {get: () => keyCode});"
                  " Object.defineProperty(event, 'which', {get: () => keyCode});"
                  " target.dispatchEvent(event); })(%s, %s, %d)" % (json.dumps(kind), json.dumps(init), vk))
        params = {"expression": script}
        if self.main_context is not None:
            params["contextId"] = self.main_context
        self._input("Runtime.evaluate", params)

    def _input(self, method, params, answered=None):
        self.inputs.append((method, params, answered))
        self._pump_inputs()

    def _pump_inputs(self):
        if self.input_busy or not self.inputs or self.closed:
            return
        method, params, answered = self.inputs.popleft()
        self.input_busy = True

        def done(message):
            self.input_busy = False
            if answered:
                answered(message)
            elif "error" in message:
                self.browser.log("%s: %s" % (method, message["error"].get("message")))
            self._pump_inputs()

        self.cdp(method, params, done)

    def focus(self, msg):
        self.cdp("Emulation.setFocusEmulationEnabled", {"enabled": bool(msg.get("focused", True))},
                 self._log_error("focus"))

    def crash_renderer(self, msg):
        self.cdp("Page.crash")


View._HANDLERS = {
    "Fetch.requestPaused": View._request_paused,
    "Network.requestWillBeSent": View._request_will_be_sent,
    "Network.loadingFailed": View._loading_failed,
    "Page.frameNavigated": View._frame_navigated,
    "Page.navigatedWithinDocument": View._within_document,
    "Page.lifecycleEvent": View._lifecycle,
    "Page.frameStoppedLoading": View._frame_stopped_loading,
    "Page.screencastFrame": View._screencast_frame,
    "Page.javascriptDialogOpening": View._dialog,
    "Runtime.executionContextCreated": View._context_created,
    "Runtime.executionContextDestroyed": View._context_destroyed,
    "Runtime.executionContextsCleared": View._contexts_cleared,
    "Runtime.bindingCalled": View._binding_called,
    "Inspector.targetCrashed": View._crashed,
}


# Ops on a view: (method, whether the op has a reply). They run on the view's browser loop.
VIEW_OPS = {
    "add_script": ("add_script", True),
    "add_filter": ("add_filter", True),
    "navigate": ("navigate", True),
    "reload": ("reload", True),
    "execute": ("execute", True),
    "devtools": ("devtools", True),
    "bounds": ("bounds", True),
    "close_view": (None, True),
    "navigation_decision": ("decide", False),
    "respond": ("respond", False),
    "continue": ("continue_request", False),
    "frame_ack": ("frame_ack", False),
    "mouse": ("mouse", False),
    "key": ("key", False),
    "focus": ("focus", False),
    "crash_renderer": ("crash_renderer", False),
}


class Connection:
    """One process of the shell."""

    def __init__(self, driver, sock):
        self.driver = driver
        self.sock = sock
        self.log = driver.log
        self.environments = {}
        self.views = {}
        self._env_ids = itertools.count(1)
        self._view_ids = itertools.count(1)
        self._out = queue.SimpleQueue()
        self._open = True
        self._writer = threading.Thread(target=self._write, name="tcp writer", daemon=True)
        self._writer.start()
        self.thread = threading.Thread(target=self._read, name="tcp reader", daemon=True)
        self.thread.start()

    def send(self, message):
        if self._open:
            # ASCII with escapes: a page's string may hold a lone surrogate, which UTF-8 cannot.
            self._out.put(json.dumps(message, separators=(",", ":")).encode() + b"\n")

    def _write(self):
        while True:
            data = self._out.get()
            if data is None:
                return
            try:
                self.sock.sendall(data)
            except OSError:
                self._open = False
                try:
                    self.sock.shutdown(socket.SHUT_RDWR)  # the reader ends too
                except OSError:
                    pass

    def _read(self):
        stream = self.sock.makefile("rb")
        try:
            while True:
                line = stream.readline(MAX_LINE + 1)
                if not line:
                    break
                if len(line) > MAX_LINE:
                    self.log("a line longer than %d bytes: closing the connection" % MAX_LINE)
                    break
                if line.strip():
                    self._handle(line)
        except OSError:
            pass
        finally:
            self._end()

    def _handle(self, line):
        try:
            msg = json.loads(line)
            if not isinstance(msg, dict):
                raise ValueError("not an object")
        except ValueError as error:
            found = re.search(rb'"id"\s*:\s*(\d+)', line)
            self.log("bad line: %s" % error)
            if found:
                self.send({"reply": int(found.group(1)), "ok": False, "error": "bad JSON: %s" % error})
            return
        request_id = msg.get("id")
        op = msg.get("op")
        try:
            self._op(op, msg)
        except RequestError as error:
            self._fail(request_id, str(error), op)
        except (KeyError, TypeError, ValueError) as error:
            self._fail(request_id, "bad %s request: %s" % (op, error), op)

    def _fail(self, request_id, text, op):
        self.log("%s failed: %s" % (op, text))
        if request_id is not None:
            self.send({"reply": request_id, "ok": False, "error": text})

    def _op(self, op, msg):
        # Frames and input come many a second; the rest tells what the shell asked.
        if op not in ("frame_ack", "mouse", "key"):
            self.log("op %s" % json.dumps(msg)[:300])
        if op == "hello":
            if msg.get("protocol") != PROTOCOL:
                raise RequestError("protocol %r is not served; this driver speaks %d" % (msg.get("protocol"), PROTOCOL))
            self.send({"reply": msg["id"], "ok": True, "browser_version": self.driver.browser_version()})
        elif op == "environment":
            self._environment(msg)
        elif op == "create_view":
            browser = self.environments.get(msg["environment"])
            if browser is None:
                raise RequestError("unknown environment %r" % msg["environment"])
            if not browser.alive:
                raise RequestError("the browser process of environment %r exited" % msg["environment"])
            width, height = float(msg["width"]), float(msg["height"])
            scale = float(msg.get("scale", 1) or 1)
            if width <= 0 or height <= 0 or scale <= 0:
                raise RequestError("bad size")
            view = View(self, next(self._view_ids), browser, width, height, scale)
            self.views[view.id] = view
            browser.loop.post(view.create, msg["id"])
        elif op == "kill_browser":
            browser = self.environments.get(msg.get("environment"))
            if browser is None:
                raise RequestError("unknown environment %r" % msg.get("environment"))
            browser.kill()
        elif op in VIEW_OPS:
            view = self.views.get(msg["view"])
            if view is None:
                raise RequestError("unknown view %r" % msg["view"])
            method, has_reply = VIEW_OPS[op]
            view.browser.loop.post(self._on_view, view, op, method, has_reply, msg)
        else:
            raise RequestError("unknown op %r" % op)

    def _on_view(self, view, op, method, has_reply, msg):
        request_id = msg.get("id") if has_reply else None
        try:
            if view.closed:
                raise RequestError("the web view is closed")
            if op == "close_view":
                view.close(request_id)
            else:
                getattr(view, method)(msg)
        except RequestError as error:
            self._fail_view(view, request_id, str(error), op)
        except (KeyError, TypeError, ValueError) as error:
            self._fail_view(view, request_id, "bad %s request: %s" % (op, error), op)

    def _fail_view(self, view, request_id, text, op):
        self.log("%s failed: %s" % (op, text))
        if request_id is not None:
            view.fail(request_id, text)  # in order with the view's events

    def _environment(self, msg):
        folder, arguments = msg["user_data_folder"], msg.get("browser_arguments") or ""
        if not isinstance(folder, str) or not folder or not isinstance(arguments, str):
            raise RequestError("bad user_data_folder or browser_arguments")
        browser = self.driver.browser_for(os.path.abspath(folder), arguments, self)
        number = next(self._env_ids)
        self.environments[number] = browser
        self.send({"reply": msg["id"], "ok": True, "environment": number})

    def _end(self):
        self._open = False
        self._out.put(None)
        try:
            self.sock.close()
        except OSError:
            pass
        browsers = set(self.environments.values())
        for view in self.views.values():
            if view.browser.alive:
                view.browser.loop.post(view.close_target)
        for browser in browsers:
            self.driver.release_browser(browser, self)
        self.driver.forget_connection(self)

    def shut(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Driver:
    def __init__(self, chromium="/usr/bin/chromium", verbose=False):
        self.chromium = chromium
        self.verbose = verbose
        self._lock = threading.Lock()
        self._browsers = {}  # user-data folder -> Browser
        self._connections = set()
        self._server = None
        self._version = None
        self._stopping = False

    def log(self, text):
        if self.verbose:
            sys.stderr.write("driver: %s\n" % text)
            sys.stderr.flush()

    def start(self):
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(16)
        self.port = self._server.getsockname()[1]
        threading.Thread(target=self._accept, name="tcp accept", daemon=True).start()
        self.log("listening on 127.0.0.1:%d" % self.port)
        return self.port

    def _accept(self):
        while True:
            try:
                sock, _ = self._server.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self._lock:
                if self._stopping:
                    sock.close()
                    continue
                self._connections.add(Connection(self, sock))

    def stop(self):
        with self._lock:
            self._stopping = True
            connections = list(self._connections)
        if self._server is not None:
            self._server.close()
        for connection in connections:
            connection.shut()
        for connection in connections:
            connection.thread.join(CLOSE_GRACE_SECONDS * 3)
        with self._lock:
            browsers = list(self._browsers.values())
        for browser in browsers:
            browser.close()

    def browser_version(self):
        if self._version is None:
            try:
                out = subprocess.run([self.chromium, "--version"], capture_output=True, text=True,
                                     timeout=30).stdout
            except (OSError, subprocess.TimeoutExpired) as error:
                raise RequestError("cannot run %s: %s" % (self.chromium, error))
            found = re.search(r"\d+\.\d+\.\d+\.\d+", out)
            if not found:
                raise RequestError("no version from %s --version" % self.chromium)
            self._version = found.group(0)
        return self._version

    def browser_for(self, folder, arguments, connection):
        while True:
            with self._lock:
                browser = self._browsers.get(folder)
                if browser is None:
                    browser = Browser(self, folder, arguments)
                    self._browsers[folder] = browser
                    browser.users.add(connection)
                    starting = True
                elif browser.closing:
                    starting = None
                else:
                    if browser.arguments.split() != arguments.split():
                        raise RequestError("the user data folder is in use with other browser arguments")
                    browser.users.add(connection)
                    starting = False
            if starting is None:
                browser.exited.wait(CLOSE_GRACE_SECONDS * 2)  # the profile is free once it exits
                with self._lock:
                    if self._browsers.get(folder) is browser:
                        del self._browsers[folder]
                continue
            if starting:
                try:
                    browser.start()
                except Exception:
                    self.forget_browser(browser)
                    raise
                finally:
                    browser.started.set()
            else:
                browser.started.wait(START_TIMEOUT_SECONDS * 2)
            if not browser.alive:
                raise RequestError("the browser process exited")
            return browser

    def forget_browser(self, browser):
        with self._lock:
            if self._browsers.get(browser.folder) is browser:
                del self._browsers[browser.folder]

    def release_browser(self, browser, connection):
        with self._lock:
            browser.users.discard(connection)
            last = not browser.users
            if last:
                browser.closing = True
        if last:
            browser.close()

    def forget_connection(self, connection):
        with self._lock:
            self._connections.discard(connection)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port-file", help="write 127.0.0.1:PORT to this file")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--verbose", action="store_true", help="log to stderr")
    args = parser.parse_args(argv)
    driver = Driver(chromium=args.chromium, verbose=args.verbose)
    port = driver.start()
    address = "127.0.0.1:%d" % port
    stop = threading.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stop.set())
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write(address + "\n")
        os.replace(temporary, args.port_file)  # readers never see half a line
    print(address, flush=True)
    while not stop.wait(1):
        pass
    driver.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
