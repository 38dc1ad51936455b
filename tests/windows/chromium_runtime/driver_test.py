"""Tests of driver.py against the real Chromium: each test plays the DLL over loopback TCP.

    python3 -m unittest driver_test        (from this folder)
    python3 tests/windows/chromium_runtime/driver_test.py

Pages are served by answering `request` events for https://runtime.test/* (and its sibling
hosts), or by small servers on loopback ports chosen by the system. ORLITH_DRIVER_VERBOSE=1 shows
the driver's log. Timeouts only guard against a hang; no assertion depends on timing.
"""
from __future__ import annotations

import base64
import hashlib
import http.server
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver  # noqa: E402

CHROMIUM = os.environ.get("ORLITH_TEST_CHROMIUM", "/usr/bin/chromium")
TIMEOUT = 30.0
SHELL_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
                   " --autoplay-policy=no-user-gesture-required")
DRIVER = None


def setUpModule():
    global DRIVER
    if not os.path.exists(CHROMIUM):
        raise unittest.SkipTest("no Chromium at %s (apt-get install chromium)" % CHROMIUM)
    DRIVER = driver.Driver(chromium=CHROMIUM, verbose=bool(os.environ.get("ORLITH_DRIVER_VERBOSE")))
    DRIVER.start()


def tearDownModule():
    if DRIVER is not None:
        DRIVER.stop()


def html(text):
    return (200, [["Content-Type", "text/html; charset=utf-8"]], text.encode())


class Dll:
    """The DLL's side of one connection. Answers navigations (continue), `request` events for
    the pages it serves, and frames (ack), unless a test holds them."""

    def __init__(self, port=None):
        self.sock = socket.create_connection(("127.0.0.1", port or DRIVER.port), timeout=TIMEOUT)
        self.sock.settimeout(None)
        self.stream = self.sock.makefile("rb")
        self.lock = threading.Condition()
        self.events = []
        self.replies = {}
        self.next_id = 1
        self.pages = {}  # url -> (status, headers, body bytes)
        self.hold_navigations = False
        self.hold_requests = False
        self.ack_frames = True
        self.open = True
        threading.Thread(target=self._read, daemon=True).start()

    def close(self):
        self.open = False
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def _read(self):
        try:
            for line in self.stream:
                self._take(json.loads(line))
        except OSError:
            pass  # closed by the test
        with self.lock:
            self.open = False
            self.lock.notify_all()

    def _take(self, message):
        with self.lock:
            if "reply" in message:
                self.replies[message["reply"]] = message
            else:
                self.events.append(message)
            self.lock.notify_all()
        self._answer(message)

    def _answer(self, event):
        kind = event.get("event")
        if kind == "navigation_starting" and not self.hold_navigations:
            self.send("navigation_decision", view=event["view"], navigation=event["navigation"], cancel=False)
        elif kind == "request" and not self.hold_requests:
            page = self.pages.get(event["url"])
            if page is None and event["url"].split("?")[0].endswith("favicon.ico"):
                page = (404, [], b"")
            if page is not None:
                self.respond(event, *page)
        elif kind == "frame" and self.ack_frames:
            self.send("frame_ack", view=event["view"])

    def respond(self, event, status, headers, body):
        self.send("respond", view=event["view"], request=event["request"], status=status, reason="",
                  headers=headers, body=base64.b64encode(body).decode())

    def send_raw(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            if self.open:
                raise

    def send(self, op, **fields):
        self.send_raw(json.dumps(dict(op=op, **fields)).encode() + b"\n")

    def submit(self, op, **fields):
        """Sends a request; `reply(key)` waits for its answer."""
        with self.lock:
            key = self.next_id
            self.next_id += 1
        self.send_raw(json.dumps(dict(id=key, op=op, **fields)).encode() + b"\n")
        return key

    def request(self, op, **fields):
        """Sends a request and waits for its reply."""
        return self.reply(self.submit(op, **fields), op)

    def reply(self, key, op="the request"):
        with self.lock:
            if not self.lock.wait_for(lambda: key in self.replies or not self.open, TIMEOUT):
                raise AssertionError("no reply to %s" % op)
            if key not in self.replies:
                raise AssertionError("connection closed before the reply to %s" % op)
            return self.replies.pop(key)

    def ok(self, op, **fields):
        reply = self.request(op, **fields)
        if not reply["ok"]:
            raise AssertionError("%s failed: %s" % (op, reply.get("error")))
        return reply

    def wait_event(self, predicate, start=0, what="event"):
        """The first event from index `start` on that satisfies `predicate`."""
        found = []

        def look():
            for index in range(start, len(self.events)):
                if predicate(self.events[index]):
                    found.append(index)
                    return True
            return False

        with self.lock:
            if not self.lock.wait_for(look, TIMEOUT):
                raise AssertionError("no %s; events: %s" % (what, self.summary()))
            return self.events[found[0]]

    def mark(self):
        with self.lock:
            return len(self.events)

    def since(self, start, view=None):
        with self.lock:
            return [e for e in self.events[start:] if view is None or e.get("view") == view]

    def summary(self):
        return [{k: (v[:40] + "..." if isinstance(v, str) and len(v) > 40 else v) for k, v in e.items()}
                for e in self.events[-30:]]

    # -- shortcuts ----------------------------------------------------------------------

    def start_view(self, folder, arguments=SHELL_ARGUMENTS, width=640, height=480, scale=1.0,
                   filters=("https://*.test/*",)):
        self.ok("hello", protocol=1)
        environment = self.ok("environment", user_data_folder=folder, browser_arguments=arguments)["environment"]
        view = self.ok("create_view", environment=environment, width=width, height=height, scale=scale)["view"]
        for uri in filters:
            self.ok("add_filter", view=view, uri=uri, context="all")
        return environment, view

    def load(self, view, url):
        """Navigates and waits for the navigation to complete; returns its completion event."""
        start = self.mark()
        self.ok("navigate", view=view, url=url)
        starting = self.wait_event(lambda e: e.get("event") == "navigation_starting" and e["view"] == view
                                   and e["url"] == url, start, "navigation_starting for " + url)
        return self.wait_event(lambda e: e.get("event") == "navigation_completed" and e["view"] == view
                               and e["navigation"] == starting["navigation"], start, "completion of " + url)

    def run(self, view, script):
        return json.loads(self.ok("execute", view=view, script=script)["json"])

    def messages(self, view, start=0):
        return [e for e in self.since(start, view) if e.get("event") == "web_message"]


class DriverCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="orlith-runtime-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.dll = self.connect()

    def connect(self):
        dll = Dll()
        self.addCleanup(dll.close)
        return dll

    def wait_for_script(self, dll, view, script, what):
        """Evaluates `script` until it is truthy: the page's own asynchronous work has no event."""
        deadline = threading.Event()
        timer = threading.Timer(TIMEOUT, deadline.set)
        timer.start()
        try:
            while not deadline.is_set():
                value = dll.run(view, script)
                if value:
                    return value
                deadline.wait(0.05)
        finally:
            timer.cancel()
        self.fail("never true: " + what)


class Frames(DriverCase):
    def test_document_scripts_run_in_every_frame_before_the_page(self):
        _, view = self.dll.start_view(self.folder)
        script = self.dll.ok("add_script", view=view, source="window.__early = 'yes';")
        self.assertTrue(script["script"])
        report = ("<script>parent.postMessage({frame: location.host, early: window.__early,"
                  " webview: typeof chrome.webview.postMessage}, '*');</script>")
        self.dll.pages.update({
            "https://runtime.test/top": html(
                "<script>window.seen = [{frame: 'top', early: window.__early, webview: typeof chrome.webview.postMessage}];"
                "addEventListener('message', e => seen.push(e.data));</script>"
                "<iframe src='https://runtime.test/child'></iframe><iframe src='https://other.test/child'></iframe>"),
            "https://runtime.test/child": html(report),
            "https://other.test/child": html(report),
        })
        self.assertTrue(self.dll.load(view, "https://runtime.test/top")["success"])
        seen = self.wait_for_script(self.dll, view, "seen.length == 3 && seen", "both iframes reported")
        self.assertCountEqual([json.dumps(s, sort_keys=True) for s in seen], [json.dumps(s, sort_keys=True) for s in [
            {"frame": "top", "early": "yes", "webview": "function"},
            {"frame": "runtime.test", "early": "yes", "webview": "function"},
            {"frame": "other.test", "early": "yes", "webview": "function"},
        ]])

    def test_only_the_top_documents_messages_arrive_with_its_url(self):
        _, view = self.dll.start_view(self.folder)
        post_from_child = "<script>chrome.webview.postMessage('from ' + location.host);</script>"
        self.dll.pages.update({
            "https://runtime.test/a": html(
                "<iframe src='https://runtime.test/child'></iframe><iframe src='https://other.test/child'></iframe>"
                "<script>chrome.webview.postMessage('first');</script>"),
            "https://runtime.test/child": html(post_from_child),
            "https://other.test/child": html(post_from_child),
        })
        start = self.dll.mark()
        self.dll.load(view, "https://runtime.test/a")
        # Both iframes have run their scripts once they have loaded: the top's load waits for them.
        self.dll.run(view, "history.pushState(null, '', '/b'); chrome.webview.postMessage({n: 2, list: [1, 'x']}); 0")
        self.dll.run(view, "chrome.webview.postMessage('last'); 0")
        messages = [(m["source"], m["json"], m.get("string")) for m in self.dll.messages(view, start)]
        self.assertEqual(messages, [
            ("https://runtime.test/a", '"first"', "first"),
            ("https://runtime.test/b", '{"n":2,"list":[1,"x"]}', None),
            ("https://runtime.test/b", '"last"', "last"),
        ])
        changed = [e for e in self.dll.since(start, view) if e.get("event") == "source_changed"]
        self.assertEqual([e["url"] for e in changed], ["https://runtime.test/b"])


class Navigation(DriverCase):
    def events_of(self, start, view, navigation):
        return [e["event"] for e in self.dll.since(start, view)
                if e.get("navigation") == navigation and e.get("event", "").startswith(("navigation", "content"))]

    def test_starting_then_content_loading_then_completed(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/one"] = html("<a id=link href='/two'>two</a>")
        self.dll.pages["https://runtime.test/two"] = html("two")
        start = self.dll.mark()
        completed = self.dll.load(view, "https://runtime.test/one")
        self.assertEqual((completed["success"], completed["status"]), (True, "unknown"))
        self.assertEqual(self.events_of(start, view, completed["navigation"]),
                         ["navigation_starting", "content_loading", "navigation_completed"])
        starting = [e for e in self.dll.since(start, view) if e.get("event") == "navigation_starting"][0]
        self.assertEqual((starting["user_initiated"], starting["redirected"]), (True, False))

        # A navigation the page starts goes the same way.
        start = self.dll.mark()
        self.dll.run(view, "location.href = '/two'; 0")
        starting = self.dll.wait_event(lambda e: e.get("event") == "navigation_starting", start)
        self.assertEqual((starting["url"], starting["user_initiated"]), ("https://runtime.test/two", False))
        self.dll.wait_event(lambda e: e.get("event") == "navigation_completed", start)
        self.assertEqual(self.events_of(start, view, starting["navigation"]),
                         ["navigation_starting", "content_loading", "navigation_completed"])

    def test_a_redirect_asks_again_within_the_same_navigation(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/old"] = (302, [["Location", "https://runtime.test/new"]], b"")
        self.dll.pages["https://runtime.test/new"] = html("new")
        start = self.dll.mark()
        completed = self.dll.load(view, "https://runtime.test/old")
        self.assertTrue(completed["success"])
        starts = [(e["url"], e["redirected"], e["navigation"]) for e in self.dll.since(start, view)
                  if e.get("event") == "navigation_starting"]
        number = completed["navigation"]
        self.assertEqual(starts, [("https://runtime.test/old", False, number),
                                  ("https://runtime.test/new", True, number)])
        self.assertEqual(self.dll.run(view, "location.href"), "https://runtime.test/new")

    def test_cancelled_navigation_ends_failed_and_keeps_the_document(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/stay"] = html("stay")
        self.dll.pages["https://runtime.test/away"] = html("away")
        self.dll.load(view, "https://runtime.test/stay")
        self.dll.hold_navigations = True
        start = self.dll.mark()
        self.dll.ok("navigate", view=view, url="https://runtime.test/away")
        starting = self.dll.wait_event(lambda e: e.get("event") == "navigation_starting", start)
        self.dll.send("navigation_decision", view=view, navigation=starting["navigation"], cancel=True)
        completed = self.dll.wait_event(lambda e: e.get("event") == "navigation_completed", start)
        self.assertEqual((completed["success"], completed["status"]), (False, "operation_canceled"))
        self.assertEqual(self.dll.run(view, "location.href"), "https://runtime.test/stay")
        self.assertEqual(self.events_of(start, view, starting["navigation"]),
                         ["navigation_starting", "navigation_completed"])

    def test_failed_navigations_show_an_error_page_and_name_the_error(self):
        refusing = socket.socket()  # bound but not listening: connections to it are refused
        refusing.bind(("127.0.0.1", 0))
        self.addCleanup(refusing.close)
        _, view = self.dll.start_view(self.folder)
        for url, status in [("http://127.0.0.1:%d/" % refusing.getsockname()[1], "cannot_connect"),
                            ("https://nowhere.invalid/", "host_name_not_resolved")]:
            with self.subTest(url=url):
                start = self.dll.mark()
                completed = self.dll.load(view, url)
                self.assertEqual((completed["success"], completed["status"]), (False, status))
                loading = [e for e in self.dll.since(start, view) if e.get("event") == "content_loading"]
                self.assertEqual([(e["url"], e["error_page"]) for e in loading], [(url, True)])

    def test_a_script_given_after_navigation_starting_runs_in_the_new_document(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/old"] = html("<script>var which = 'old';</script>")
        self.dll.pages["https://runtime.test/new"] = html("<script>var which = 'new';</script>")
        self.dll.load(view, "https://runtime.test/old")
        self.dll.hold_navigations = True
        start = self.dll.mark()
        self.dll.ok("navigate", view=view, url="https://runtime.test/new")
        starting = self.dll.wait_event(lambda e: e.get("event") == "navigation_starting", start)
        scripts = [self.dll.submit("execute", view=view, script="[location.pathname, which]") for _ in range(2)]
        self.dll.send("navigation_decision", view=view, navigation=starting["navigation"], cancel=False)
        for key in scripts:
            self.assertEqual(json.loads(self.dll.reply(key)["json"]), ["/new", "new"])
        # Once the new document is there, scripts run at once again.
        self.assertEqual(self.dll.run(view, "which"), "new")

    def test_execute_results_are_json_and_exceptions_fail(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/x"] = html("x")
        self.dll.load(view, "https://runtime.test/x")
        for script, expected in [
                ("undefined", "null"), ("1 + 1", "2"), ("0.1 + 0.2", "0.30000000000000004"), ("1e21", "1e+21"),
                ("1e-7", "1e-7"), ("'a\"b'", '"a\\"b"'), ("({a: [1, null, 'x']})", '{"a":[1,null,"x"]}'),
                ("document.body", "{}"), ("NaN", "null"), ("(() => { const o = {}; o.o = o; return o })()", "null"),
                ("Promise.resolve(1)", "{}")]:
            with self.subTest(script=script):
                self.assertEqual(self.dll.ok("execute", view=view, script=script)["json"], expected)
        reply = self.dll.request("execute", view=view, script="throw new Error('boom')")
        self.assertFalse(reply["ok"])
        self.assertIn("boom", reply["error"])


    def test_protocol_calls_reach_the_page_and_refusals_fail(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/x"] = html("x")
        self.dll.load(view, "https://runtime.test/x")
        reply = self.dll.ok("devtools", view=view, method="Runtime.evaluate",
                            params={"expression": "6 * 7", "returnByValue": True})
        self.assertEqual(json.loads(reply["json"])["result"]["value"], 42)
        refused = self.dll.request("devtools", view=view, method="Nothing.here", params={})
        self.assertFalse(refused["ok"])
        self.assertIn("Nothing.here", refused["error"])
        bad = self.dll.request("devtools", view=view, method="Runtime.evaluate", params=[])
        self.assertFalse(bad["ok"])

class Requests(DriverCase):
    def test_cross_origin_fetch_shows_the_preflight_then_the_post_with_its_body(self):
        certificate = make_certificate(self.folder)
        if certificate is None:
            self.skipTest("no openssl to make a certificate")
        server = serve(certificate=certificate, pages={
            "/ipc.html": ("text/html", b"<title>ipc</title>"),
        })
        self.addCleanup(stop, server)
        origin = "https://localhost:%d" % server.server_address[1]
        arguments = SHELL_ARGUMENTS + " --ignore-certificate-errors-spki-list=" + certificate["spki"]
        _, view = self.dll.start_view(self.folder, arguments=arguments, filters=["http://ipc.localhost/*"])
        self.assertTrue(self.dll.load(view, origin + "/ipc.html")["success"])
        self.assertEqual(self.dll.run(view, "document.title"), "ipc")
        self.dll.hold_requests = True
        call = ("fetch('http://ipc.localhost/plugin%3Aapp%7Cname', {method: 'POST', headers: {"
                "'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2', 'Shell-Invoke-Key': 'k'},"
                " body: '{}'})"
                ".then(r => r.text()).then(t => window.result = 'ok ' + t, e => window.result = 'failed ' + e); 0")
        cors = [["Access-Control-Allow-Origin", origin], ["Access-Control-Allow-Headers", "*"],
                ["Access-Control-Allow-Methods", "POST"]]
        for name, preflight_headers, expected in [
                ("allowed", cors, "ok answered"),
                ("headers not allowed", [["Access-Control-Allow-Origin", origin]], "failed TypeError: Failed to fetch"),
                ("other origin", [["Access-Control-Allow-Origin", "https://elsewhere.test"],
                                  ["Access-Control-Allow-Headers", "*"]], "failed TypeError: Failed to fetch")]:
            with self.subTest(name):
                self.dll.run(view, "window.result = null; 0")
                start = self.dll.mark()
                # A new URL each time: Chromium keeps preflight answers for a few seconds.
                self.dll.run(view, call.replace("name'", "%s'" % name.replace(" ", "-")))
                preflight = self.dll.wait_event(lambda e: e.get("event") == "request", start, "preflight")
                self.assertEqual((preflight["method"], preflight["preflight"], preflight["context"]),
                                 ("OPTIONS", True, "fetch"))
                headers = {k.lower(): v for k, v in preflight["headers"]}
                self.assertEqual(headers["origin"], origin)
                self.assertEqual(headers["access-control-request-method"], "POST")
                self.assertEqual(headers["access-control-request-headers"],
                                 "content-type,shell-callback,shell-error,shell-invoke-key")
                self.assertNotIn("body", preflight)
                self.dll.respond(preflight, 204, preflight_headers, b"")
                if expected.startswith("ok"):
                    post = self.dll.wait_event(lambda e: e.get("event") == "request" and e["method"] == "POST",
                                               start, "the POST")
                    self.assertEqual((post["preflight"], base64.b64decode(post["body"])), (False, b"{}"))
                    headers = {k.lower(): v for k, v in post["headers"]}
                    self.assertEqual((headers["shell-invoke-key"], headers["origin"]), ("k", origin))
                    self.dll.respond(post, 200, [["Access-Control-Allow-Origin", origin]], b"answered")
                self.assertEqual(self.wait_for_script(self.dll, view, "window.result", "the fetch settled"), expected)
                self.assertEqual([e["method"] for e in self.dll.since(start, view) if e.get("event") == "request"],
                                 ["OPTIONS", "POST"] if expected.startswith("ok") else ["OPTIONS"])

    def test_a_request_left_to_the_network_reaches_a_loopback_server(self):
        server = serve(pages={"/data": ("text/plain", b"from the network")})
        self.addCleanup(stop, server)
        url = "http://127.0.0.1:%d/data" % server.server_address[1]
        _, view = self.dll.start_view(self.folder, filters=["https://*.test/*", "http://127.0.0.1:*"])
        self.dll.pages["https://runtime.test/page"] = html("page")
        self.dll.load(view, "https://runtime.test/page")
        self.dll.hold_requests = True
        start = self.dll.mark()
        self.dll.run(view, "fetch(%s, {method: 'POST', body: new Uint8Array([0, 1, 2, 255])}).then(r => r.text())"
                           ".then(t => window.result = t, e => window.result = String(e)); 0" % json.dumps(url))
        request = self.dll.wait_event(lambda e: e.get("event") == "request", start)
        self.assertEqual((request["url"], request["method"], request["context"]), (url, "POST", "fetch"))
        self.assertEqual(base64.b64decode(request["body"]), bytes([0, 1, 2, 255]))
        self.dll.send("continue", view=view, request=request["request"])
        self.assertEqual(self.wait_for_script(self.dll, view, "window.result", "the fetch settled"), "from the network")
        self.assertEqual(server.seen, [("POST", "/data", bytes([0, 1, 2, 255]))])


class Input(DriverCase):
    PAGE = ("<input id=field autofocus><button id=button style='position:absolute;left:100px;top:100px;"
            "width:100px;height:50px'>b</button><script>window.log = [];"
            "addEventListener('keydown', e => log.push(['down', e.key, e.code, e.keyCode, e.ctrlKey]));"
            "button.addEventListener('click', e => log.push(['click', e.clientX, e.clientY]));</script>")

    def key(self, view, kind, vk, text="", modifiers=0):
        self.dll.send("key", view=view, type=kind, virtual_key=vk, key_data=0, text=text, modifiers=modifiers)

    def test_keys_and_clicks_reach_the_page(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/input"] = html(self.PAGE)
        self.dll.load(view, "https://runtime.test/input")
        self.dll.run(view, "field.focus(); 0")
        for vk, text in [(0x41, "a"), (0x42, "b")]:
            self.key(view, "rawKeyDown", vk)
            self.key(view, "char", vk, text)
            self.key(view, "keyUp", vk)
        self.key(view, "rawKeyDown", 0x08)  # Backspace
        self.key(view, "keyUp", 0x08)
        # Keys Chromium would take for its tabs and help still reach the page, and the view stays.
        self.key(view, "rawKeyDown", 0x70)  # F1
        self.key(view, "keyUp", 0x70)
        self.key(view, "rawKeyDown", 0x57, modifiers=driver.CTRL)  # Ctrl+W
        self.key(view, "keyUp", 0x57, modifiers=driver.CTRL)
        for kind, buttons in [("mousePressed", 1), ("mouseReleased", 0)]:
            self.dll.send("mouse", view=view, type=kind, x=150, y=125, button="left", buttons=buttons, click_count=1,
                          modifiers=0)
        log = self.wait_for_script(self.dll, view, "log.some(e => e[0] == 'click') && log", "the click")
        self.assertEqual(log, [["down", "a", "KeyA", 65, False], ["down", "b", "KeyB", 66, False],
                               ["down", "Backspace", "Backspace", 8, False], ["down", "F1", "F1", 112, False],
                               ["down", "w", "KeyW", 87, True], ["click", 150, 125]])
        self.assertEqual(self.dll.run(view, "field.value"), "a")
        self.assertNotIn("view_closed", [e.get("event") for e in self.dll.events])


class Painting(DriverCase):
    def test_frames_come_in_device_pixels_and_follow_the_bounds(self):
        environment, view = self.dll.start_view(self.folder, width=300, height=200, scale=2.0)
        self.dll.pages["https://runtime.test/paint"] = html("<body style='background:#08f'>paint</body>")
        self.dll.load(view, "https://runtime.test/paint")
        self.assertEqual(self.dll.run(view, "[innerWidth, innerHeight, devicePixelRatio]"), [150, 100, 2])
        frame = self.dll.wait_event(lambda e: e.get("event") == "frame")
        self.assertEqual((frame["width"], frame["height"]), (300, 200))
        self.assertEqual(driver.png_size(base64.b64decode(frame["png"])), (300, 200))
        start = self.dll.mark()
        self.dll.ok("bounds", view=view, width=400, height=240, scale=1.0, visible=True)
        frame = self.dll.wait_event(lambda e: e.get("event") == "frame" and e["width"] == 400, start,
                                    "a frame at the new size")
        self.assertEqual((frame["width"], frame["height"]), (400, 240))
        self.assertEqual(self.dll.run(view, "[innerWidth, innerHeight, devicePixelRatio]"), [400, 240, 1])
        # Every view paints, not only the last one made.
        start = self.dll.mark()
        other = self.dll.ok("create_view", environment=environment, width=120, height=90, scale=1.0)["view"]
        self.dll.ok("add_filter", view=other, uri="https://*.test/*", context="all")
        self.dll.load(other, "https://runtime.test/paint")
        self.dll.run(view, "document.body.textContent = 'again'; 0")
        for number, size in [(other, (120, 90)), (view, (400, 240))]:
            frame = self.dll.wait_event(lambda e: e.get("event") == "frame" and e["view"] == number, start)
            self.assertEqual((frame["width"], frame["height"]), size)


class Processes(DriverCase):
    def test_a_crashed_renderer_is_reported_and_the_page_reloads(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/crash"] = html("<script>var alive = 1;</script>")
        self.dll.load(view, "https://runtime.test/crash")
        start = self.dll.mark()
        self.dll.send("crash_renderer", view=view)
        failed = self.dll.wait_event(lambda e: e.get("event") == "process_failed", start)
        self.assertEqual(failed["kind"], "render_process_exited")
        start = self.dll.mark()
        self.dll.ok("reload", view=view)
        completed = self.dll.wait_event(lambda e: e.get("event") == "navigation_completed", start)
        self.assertTrue(completed["success"])
        self.assertEqual(self.dll.run(view, "alive"), 1)

    def test_a_killed_browser_closes_its_views(self):
        environment, view = self.dll.start_view(self.folder)
        start = self.dll.mark()
        self.dll.send("kill_browser", environment=environment)
        closed = self.dll.wait_event(lambda e: e.get("event") == "view_closed", start)
        self.assertEqual([(e["event"], e.get("kind")) for e in self.dll.since(start, view)],
                         [("process_failed", "browser_process_exited"), ("view_closed", None)])
        self.assertEqual(closed["view"], view)
        self.assertFalse(self.dll.request("execute", view=view, script="1")["ok"])
        # A new environment for the same folder starts a new browser.
        environment = self.dll.ok("environment", user_data_folder=self.folder,
                                  browser_arguments=SHELL_ARGUMENTS)["environment"]
        view = self.dll.ok("create_view", environment=environment, width=100, height=100, scale=1)["view"]
        self.assertEqual(self.dll.run(view, "1 + 2"), 3)

    def test_cookies_survive_the_end_of_the_process(self):
        _, view = self.dll.start_view(self.folder)
        self.dll.pages["https://runtime.test/set"] = html("<script>document.cookie = 'kept=1; max-age=3600; secure';</script>")
        self.dll.load(view, "https://runtime.test/set")
        self.dll.close()
        second = self.connect()
        _, view = second.start_view(self.folder)
        second.pages["https://runtime.test/get"] = html("get")
        second.load(view, "https://runtime.test/get")
        self.assertEqual(second.run(view, "document.cookie"), "kept=1")
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "EBWebView")))


class Wire(DriverCase):
    def test_bad_requests_get_clear_errors_and_the_connection_goes_on(self):
        _, view = self.dll.start_view(self.folder)
        for name, line, text in [
                ("unknown op", {"id": 900, "op": "fly"}, "unknown op"),
                ("unknown view", {"id": 901, "op": "execute", "view": 77, "script": "1"}, "unknown view"),
                ("missing field", {"id": 902, "op": "execute", "view": view}, "script"),
                ("bad protocol", {"id": 903, "op": "hello", "protocol": 9}, "protocol"),
                ("bad url", {"id": 904, "op": "navigate", "view": view, "url": "not a url"}, "not a URL"),
                ("bad context", {"id": 905, "op": "add_filter", "view": view, "uri": "*", "context": "nope"}, "bad filter"),
                ("unknown environment",
                 {"id": 906, "op": "create_view", "environment": 5, "width": 1, "height": 1, "scale": 1},
                 "unknown environment")]:
            with self.subTest(name):
                self.dll.send_raw(json.dumps(line).encode() + b"\n")
                with self.dll.lock:
                    self.assertTrue(self.dll.lock.wait_for(lambda: line["id"] in self.dll.replies, TIMEOUT))
                    reply = self.dll.replies.pop(line["id"])
                self.assertFalse(reply["ok"])
                self.assertIn(text, reply["error"])
        self.dll.send_raw(b'{"id": 907, "op": \n')
        with self.dll.lock:
            self.assertTrue(self.dll.lock.wait_for(lambda: 907 in self.dll.replies, TIMEOUT))
        self.assertIn("bad JSON", self.dll.replies[907]["error"])
        self.dll.send("frame_ack", view=404)  # no reply, no harm
        self.assertEqual(self.dll.run(view, "6 * 7"), 42)

    def test_a_line_over_the_limit_ends_only_its_own_connection(self):
        _, view = self.dll.start_view(self.folder)
        limit, driver.MAX_LINE = driver.MAX_LINE, 64 * 1024
        self.addCleanup(setattr, driver, "MAX_LINE", limit)
        other = self.connect()
        other.send_raw(b'{"id": 1, "op": "hello", "pad": "' + b"x" * (100 * 1024) + b'"}\n')
        with other.lock:
            self.assertTrue(other.lock.wait_for(lambda: not other.open, TIMEOUT))
        self.assertEqual(self.dll.run(view, "'still here'"), "still here")

    def test_the_program_writes_its_address_and_ends_on_sigterm(self):
        port_file = os.path.join(self.folder, "port")
        program = subprocess.Popen([sys.executable, driver.__file__, "--port-file", port_file, "--chromium", CHROMIUM],
                                   stdout=subprocess.PIPE, text=True)
        self.addCleanup(program.stdout.close)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        address = program.stdout.readline().strip()
        with open(port_file) as f:
            self.assertEqual(f.read().strip(), address)
        host, port = address.split(":")
        self.assertEqual(host, "127.0.0.1")
        dll = Dll(int(port))
        self.addCleanup(dll.close)
        self.assertTrue(dll.ok("hello", protocol=1)["browser_version"].startswith("156."))
        dll.close()
        program.terminate()
        self.assertEqual(program.wait(TIMEOUT), 0)


def make_certificate(folder):
    """A self-signed certificate for localhost and its SPKI hash, as the stand-in builds use."""
    if not shutil.which("openssl"):
        return None
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"],
                   check=True, capture_output=True)
    public = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True,
                            capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public, check=True,
                         capture_output=True).stdout
    return {"key": key, "cert": cert, "spki": base64.b64encode(hashlib.sha256(der).digest()).decode()}


def serve(pages, certificate=None):
    """A loopback HTTP(S) server on a free port; `.seen` lists the requests it got."""
    seen = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            self.answer()

        def do_POST(self):
            self.answer()

        def answer(self):
            body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
            if self.path != "/favicon.ico":
                seen.append((self.command, self.path, body))
            kind, content = pages.get(self.path, ("text/plain", b""))
            self.send_response(200 if self.path in pages else 404)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(content)))
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            self.wfile.write(content)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate["cert"], certificate["key"])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.seen = seen
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    unittest.main()
