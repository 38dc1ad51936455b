#!/usr/bin/env python3
"""The stand-in site (tools/stand-in/) through real https requests on loopback.

Every client trusts exactly the certificate make_certificate.sh made for the run, and checks
the host name, so the tests also hold the certificate to what the shell's stand-in builds need.

    python3 tests/stand_in/test_stand_in.py
"""
from __future__ import annotations

import http.client
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path
from unittest import mock
from urllib.parse import urlencode

sys.dont_write_bytecode = True  # nothing may appear in the source tree
ROOT = Path(__file__).resolve().parents[2]
STAND_IN_DIR = ROOT / "tools" / "stand-in"
SITE_DIR = STAND_IN_DIR / "site"
CLIENT_DIR = ROOT / "packages" / "shell-client"
MAKE_CERTIFICATE = STAND_IN_DIR / "make_certificate.sh"
sys.path.insert(0, str(STAND_IN_DIR))
import stand_in  # noqa: E402

PASSWORD = "correct horse"
# Goes in a URL unencoded, so the log could show it as it is.
CLI_PASSWORD = "cli-secret-7f3a"
# Only a hang ends a test this way; no test measures how long anything takes.
HANG_GUARD_SECONDS = 60

_temp = None
_certificate_dir = None


def setUpModule() -> None:
    global _temp, _certificate_dir
    _temp = tempfile.TemporaryDirectory(prefix="orlith-stand-in-test-")
    _certificate_dir = Path(_temp.name) / "certificate"
    make_certificate(_certificate_dir)


def tearDownModule() -> None:
    _temp.cleanup()


def make_certificate(out: Path) -> None:
    subprocess.run([str(MAKE_CERTIFICATE), str(out)], check=True, timeout=HANG_GUARD_SECONDS)


def cert() -> Path:
    return _certificate_dir / "certificate.pem"


def key() -> Path:
    return _certificate_dir / "key.pem"


def client_context(trusted: Path | None = None) -> ssl.SSLContext:
    # Given a file, the default context trusts what is in it and nothing from the system.
    return ssl.create_default_context(cafile=str(trusted or cert()))


class Response:
    def __init__(self, raw: http.client.HTTPResponse) -> None:
        self.status = raw.status
        self.headers = raw.headers
        self.body = raw.read()

    def header(self, name: str) -> str | None:
        return self.headers.get(name)

    @property
    def text(self) -> str:
        return self.body.decode("utf-8")


class Connection:
    """One TLS connection to `address`, verified as `server_name`; kept alive across requests."""

    def __init__(self, port: int, address: str = "127.0.0.1", server_name: str = "localhost",
                 trusted: Path | None = None) -> None:
        context = client_context(trusted)
        raw = socket.create_connection((address, port), timeout=HANG_GUARD_SECONDS)
        try:
            tls = context.wrap_socket(raw, server_hostname=server_name)
        except BaseException:
            raw.close()
            raise
        self._http = http.client.HTTPSConnection(server_name, port, context=context,
                                                 timeout=HANG_GUARD_SECONDS)
        # Handed the verified socket, http.client never opens one of its own.
        self._http.sock = tls

    def request(self, method: str, path: str, body: bytes | str | None = None,
                headers: dict[str, str] | None = None) -> Response:
        if isinstance(body, str):
            body = body.encode("utf-8")
        self._http.request(method, path, body=body, headers=headers or {})
        return Response(self._http.getresponse())

    def close(self) -> None:
        self._http.close()


def fetch(port: int, method: str, path: str, body=None, headers=None, **connection) -> Response:
    conn = Connection(port, **connection)
    try:
        return conn.request(method, path, body, headers)
    finally:
        conn.close()


FORM = {"Content-Type": "application/x-www-form-urlencoded"}
JSON = {"Content-Type": "application/json"}


def form(user: str, password: str) -> str:
    return urlencode({"user": user, "password": password})


def cookie_parts(set_cookie: str) -> tuple[str, str, set[str]]:
    """(name, value, attributes) of a Set-Cookie header."""
    first, *attributes = [part.strip() for part in set_cookie.split(";")]
    name, _, value = first.partition("=")
    return name, value, set(attributes)


class SiteTestCase(unittest.TestCase):
    """A stand-in for the whole class, on ports the system picks."""

    start_options: dict = {}

    @classmethod
    def setUpClass(cls) -> None:
        cls.site = stand_in.start(port=0, remote_port=0, cert=cert(), key=key(),
                                  demo_password=PASSWORD, quiet=True, **cls.start_options)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.site.stop()

    def get(self, path: str, headers=None, remote: bool = False) -> Response:
        return fetch(self.site.remote_port if remote else self.site.port, "GET", path, headers=headers)

    def post(self, path: str, body, headers, remote: bool = False) -> Response:
        return fetch(self.site.remote_port if remote else self.site.port, "POST", path, body, headers)

    def sign_in(self) -> str:
        answer = self.post("/login", form("demo", PASSWORD), FORM)
        self.assertEqual(answer.status, 303)
        name, token, _ = cookie_parts(answer.header("Set-Cookie"))
        self.assertEqual(name, "orlith_session")
        return token


def with_session(token: str) -> dict[str, str]:
    return {"Cookie": f"theme=dark; orlith_session={token}"}


class CertificateTest(unittest.TestCase):
    def test_pair_is_made_once_with_a_private_key(self) -> None:
        self.assertEqual(key().stat().st_mode & 0o777, 0o600)
        before = (cert().read_bytes(), key().read_bytes())
        make_certificate(_certificate_dir)
        self.assertEqual((cert().read_bytes(), key().read_bytes()), before, "an existing pair is kept")

    def test_a_lone_key_is_replaced_by_a_new_pair(self) -> None:
        with tempfile.TemporaryDirectory() as temp:
            out = Path(temp) / "pair"
            make_certificate(out)
            old_key = (out / "key.pem").read_bytes()
            (out / "certificate.pem").unlink()
            make_certificate(out)
            self.assertTrue((out / "certificate.pem").is_file())
            self.assertNotEqual((out / "key.pem").read_bytes(), old_key)

    def test_ec_p256_valid_for_ten_years(self) -> None:
        key_text = subprocess.run(["openssl", "pkey", "-in", str(key()), "-noout", "-text"],
                                  check=True, capture_output=True, text=True).stdout
        self.assertIn("prime256v1", key_text)
        ten_years = 3650 * 24 * 3600
        for seconds, still_valid in [(ten_years - 3600, True), (ten_years + 3600, False)]:
            with self.subTest(seconds=seconds):
                check = subprocess.run(["openssl", "x509", "-in", str(cert()), "-noout",
                                        "-checkend", str(seconds)], capture_output=True)
                self.assertEqual(check.returncode == 0, still_valid)


class TransportTest(SiteTestCase):
    def test_both_origins_answer_on_both_loopback_addresses_under_every_name(self) -> None:
        cases = [("127.0.0.1", "localhost"), ("127.0.0.1", "127.0.0.1")]
        if "::1" in self.site.addresses:
            cases += [("::1", "localhost"), ("::1", "::1")]
        self.assertNotEqual(self.site.port, self.site.remote_port)
        for address, name in cases:
            for port, path in [(self.site.port, "/login"), (self.site.remote_port, "/remote")]:
                with self.subTest(address=address, name=name, path=path):
                    self.assertEqual(fetch(port, "GET", path, address=address, server_name=name).status, 200)

    def test_a_client_trusting_another_certificate_refuses_the_site(self) -> None:
        with tempfile.TemporaryDirectory() as temp:
            other = Path(temp) / "other"
            make_certificate(other)
            with self.assertRaises(ssl.SSLCertVerificationError):
                fetch(self.site.port, "GET", "/login", trusted=other / "certificate.pem")

    def test_one_connection_carries_several_requests(self) -> None:
        conn = Connection(self.site.port)
        try:
            statuses = [conn.request("GET", "/login").status,
                        conn.request("POST", "/__report", "{}", JSON).status,
                        conn.request("GET", "/site/style.css").status,
                        conn.request("GET", "/favicon.ico").status,
                        conn.request("GET", "/app").status]
        finally:
            conn.close()
        self.assertEqual(statuses, [200, 204, 200, 204, 302])

    def test_stop_closes_the_listeners(self) -> None:
        site = stand_in.start(port=0, remote_port=0, cert=cert(), key=key(), quiet=True)
        ports = (site.port, site.remote_port)
        site.stop()
        for port in ports:
            with self.subTest(port=port), self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("127.0.0.1", port), timeout=HANG_GUARD_SECONDS).close()


class LoginTest(SiteTestCase):
    def test_login_page(self) -> None:
        page = self.get("/login")
        self.assertEqual(page.status, 200)
        self.assertEqual(page.header("Content-Type"), "text/html; charset=utf-8")
        self.assertIn("<title>Orlith - Sign in</title>", page.text)
        self.assertRegex(page.text, r'<form[^>]*method="post"[^>]*action="/login"')
        self.assertNotIn('id="login-error"', page.text)

    def test_wrong_credentials_show_the_page_again_with_an_error(self) -> None:
        cases = [
            ("wrong password", "demo", "orlith-demo"),
            ("password prefix", "demo", PASSWORD[:-1]),
            ("password with more", "demo", PASSWORD + "!"),
            ("empty password", "demo", ""),
            ("wrong user", "admin", PASSWORD),
            ("user in other case", "Demo", PASSWORD),
        ]
        for name, user, password in cases:
            with self.subTest(name):
                answer = self.post("/login", form(user, password), FORM)
                self.assertEqual(answer.status, 401)
                self.assertIsNone(answer.header("Set-Cookie"))
                self.assertIn('id="login-error"', answer.text)
                self.assertIn("<form", answer.text)

    def test_bad_forms_are_refused(self) -> None:
        cases = [
            ("not UTF-8", b"user=demo&password=\xff\xfe", FORM, 400),
            ("larger than a form can be", "user=demo&password=" + "x" * 20000, FORM, 413),
        ]
        for name, body, headers, status in cases:
            with self.subTest(name):
                answer = self.post("/login", body, headers)
                self.assertEqual(answer.status, status)
                self.assertIsNone(answer.header("Set-Cookie"))

    def test_right_credentials_set_a_persistent_secure_cookie(self) -> None:
        answer = self.post("/login", form("demo", PASSWORD), FORM)
        self.assertEqual(answer.status, 303)
        self.assertEqual(answer.header("Location"), "/app")
        name, token, attributes = cookie_parts(answer.header("Set-Cookie"))
        self.assertEqual(name, "orlith_session")
        self.assertGreaterEqual(len(token), 32)
        self.assertEqual({a.lower() for a in attributes},
                         {"path=/", "secure", "httponly", "samesite=lax", "max-age=2592000"})
        self.assertNotEqual(self.sign_in(), token, "every sign-in gets its own session")

    def test_the_app_page_needs_a_session(self) -> None:
        token = self.sign_in()
        cases = [
            ("no cookie", None, 302, "/login"),
            ("unknown token", with_session("not-a-session"), 302, "/login"),
            ("empty token", {"Cookie": "orlith_session="}, 302, "/login"),
            ("token under another name", {"Cookie": f"session={token}"}, 302, "/login"),
            ("session", with_session(token), 200, None),
        ]
        for name, headers, status, location in cases:
            with self.subTest(name):
                answer = self.get("/app", headers)
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.header("Location"), location)
                if status == 200:
                    self.assertIn("<title>Orlith</title>", answer.text)

    def test_signed_in_login_goes_to_the_app(self) -> None:
        answer = self.get("/login", with_session(self.sign_in()))
        self.assertEqual((answer.status, answer.header("Location")), (302, "/app"))

    def test_logout_ends_the_session(self) -> None:
        token = self.sign_in()
        other = self.sign_in()
        answer = self.get("/logout", with_session(token))
        self.assertEqual((answer.status, answer.header("Location")), (302, "/login"))
        name, value, attributes = cookie_parts(answer.header("Set-Cookie"))
        self.assertEqual((name, value), ("orlith_session", ""))
        self.assertIn("Max-Age=0", attributes)
        self.assertEqual(self.get("/app", with_session(token)).status, 302)
        self.assertEqual(self.get("/app", with_session(other)).status, 200, "other sessions stay")

    def test_password_comes_from_the_environment(self) -> None:
        with mock.patch.dict(os.environ, {"ORLITH_STAND_IN_PASSWORD": "from the environment"}):
            site = stand_in.start(port=0, remote_port=0, cert=cert(), key=key(), quiet=True)
        try:
            for password, status in [("from the environment", 303), ("orlith-demo", 401)]:
                with self.subTest(password=password):
                    answer = fetch(site.port, "POST", "/login", form("demo", password), FORM)
                    self.assertEqual(answer.status, status)
        finally:
            site.stop()

    def test_no_test_pages_without_an_extra_folder(self) -> None:
        self.assertEqual(self.get("/e2e/probe.html").status, 404)


class LoginRedirectTest(SiteTestCase):
    start_options = {"login_redirect": "/e2e/probe.html"}

    def test_login_redirects_unless_signed_in(self) -> None:
        for name, headers, location in [("signed out", None, "/e2e/probe.html"),
                                        ("signed in", with_session(self.sign_in()), "/app")]:
            with self.subTest(name):
                answer = self.get("/login", headers)
                self.assertEqual((answer.status, answer.header("Location")), (302, location))

    def test_only_paths_of_the_app_origin(self) -> None:
        for target in ["https://elsewhere.example/", "//elsewhere.example/", "e2e/page.html"]:
            with self.subTest(target=target), self.assertRaises(ValueError):
                stand_in.start(port=0, remote_port=0, cert=cert(), key=key(), login_redirect=target)


SECRET = "the folder's neighbour must stay unseen"
PNG = bytes.fromhex("89504e470d0a1a0a")


class FilesTest(SiteTestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.temp = tempfile.TemporaryDirectory()
        root = Path(cls.temp.name)
        (root / "secret.txt").write_text(SECRET)
        extra = root / "extra"
        (extra / "sub").mkdir(parents=True)
        (extra / "probe.html").write_text("<!doctype html><title>probe</title>")
        (extra / "pixel.png").write_bytes(PNG)
        (extra / "data.bin").write_bytes(b"\0\1")
        (extra / "sub" / "inner.txt").write_text(SECRET)
        (extra / ".hidden").write_text(SECRET)
        (extra / "link.txt").symlink_to(root / "secret.txt")
        cls.start_options = {"extra_dir": extra}
        super().setUpClass()

    @classmethod
    def tearDownClass(cls) -> None:
        super().tearDownClass()
        cls.temp.cleanup()

    def test_files_are_served_with_their_type_and_never_cached(self) -> None:
        extra = self.site.extra_dir
        cases = [
            ("/site/style.css", False, SITE_DIR / "style.css", "text/css; charset=utf-8"),
            ("/site/shell-client/index.js", False, CLIENT_DIR / "index.js", "text/javascript; charset=utf-8"),
            ("/site/shell-client/event.js", True, CLIENT_DIR / "event.js", "text/javascript; charset=utf-8"),
            ("/site/app.html", False, SITE_DIR / "app.html", "text/html; charset=utf-8"),
            ("/site/remote.js", True, SITE_DIR / "remote.js", "text/javascript; charset=utf-8"),
            ("/e2e/probe.html", False, extra / "probe.html", "text/html; charset=utf-8"),
            ("/e2e/pixel.png", False, extra / "pixel.png", "image/png"),
            ("/e2e/data.bin", False, extra / "data.bin", "application/octet-stream"),
            ("/e2e/pro%62e.html", False, extra / "probe.html", "text/html; charset=utf-8"),
        ]
        for path, remote, file, content_type in cases:
            with self.subTest(path):
                answer = self.get(path, remote=remote)
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.body, file.read_bytes())
                self.assertEqual(answer.header("Content-Type"), content_type)
                self.assertEqual(answer.header("Cache-Control"), "no-store")

    def test_only_plain_names_inside_the_folder(self) -> None:
        paths = [
            "/site/../stand_in.py", "/site/%2e%2e/stand_in.py", "/site/..%2fstand_in.py",
            "/site/%2e%2e%2fstand_in.py", "/site/..%5cstand_in.py", "/site//etc/passwd",
            "/site/%2fetc%2fpasswd", "/site/", "/site/..", "/site/.",
            "/site/shell-client", "/site/shell-client/", "/site/shell-client/package.json",
            "/site/shell-client/index.d.ts", "/site/shell-client/test/module.test.mjs",
            "/site/shell-client/test%2fmodule.test.mjs", "/site/shell-client/..%2fstand-in%2fstand_in.py",
            "/site/shell-client/../../tools/stand-in/stand_in.py", "/site/shell-client/app.html",
            "/e2e/../secret.txt", "/e2e/..%2fsecret.txt", "/e2e/%2e%2e%2fsecret.txt",
            "/e2e/sub/inner.txt", "/e2e/sub%2finner.txt", "/e2e/sub", "/e2e/.hidden",
            "/e2e/link.txt", "/e2e/%ff", "/e2e/%00probe.html", "/e2e/probe.html%00",
            "/e2e/", "/e2e/missing.html",
        ]
        for path in paths:
            with self.subTest(path):
                answer = self.get(path)
                self.assertEqual(answer.status, 404)
                self.assertNotIn(SECRET, answer.text)
                self.assertNotIn("import", answer.text)

    def test_block_ipc_query_sets_the_connect_policy(self) -> None:
        token = self.sign_in()
        cases = [
            ("/login?csp=block-ipc", False, None, "connect-src 'self'"),
            ("/app?csp=block-ipc", False, with_session(token), "connect-src 'self'"),
            ("/e2e/probe.html?x=1&csp=block-ipc", False, None, "connect-src 'self'"),
            ("/remote?csp=block-ipc", True, None, "connect-src 'self'"),
            ("/login", False, None, None),
            ("/app", False, with_session(token), None),
            ("/e2e/probe.html?csp=other", False, None, None),
            ("/remote", True, None, None),
        ]
        for path, remote, headers, policy in cases:
            with self.subTest(path):
                answer = self.get(path, headers, remote=remote)
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.header("Content-Security-Policy"), policy)


class ReportTest(SiteTestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.temp = tempfile.TemporaryDirectory()
        cls.report_file = Path(cls.temp.name) / "reports.jsonl"
        cls.heard = []
        cls.start_options = {"report_file": cls.report_file, "on_report": cls.heard.append}
        super().setUpClass()

    @classmethod
    def tearDownClass(cls) -> None:
        super().tearDownClass()
        cls.temp.cleanup()

    def test_preflight_lets_the_other_origin_post(self) -> None:
        for remote in [False, True]:
            other = self.site.url("", remote=not remote)
            with self.subTest(remote=remote):
                answer = fetch(self.site.remote_port if remote else self.site.port, "OPTIONS", "/__report",
                               headers={"Origin": other, "Access-Control-Request-Method": "POST",
                                        "Access-Control-Request-Headers": "content-type"})
                self.assertEqual(answer.status, 204)
                self.assertEqual(answer.header("Access-Control-Allow-Origin"), "*")
                self.assertIn("POST", answer.header("Access-Control-Allow-Methods"))
                self.assertIn("content-type", answer.header("Access-Control-Allow-Headers").lower())

    def test_reports_arrive_from_both_origins(self) -> None:
        before = len(self.site.reports)
        sent = [({"page": "app", "results": {"name": "Orlith"}}, False),
                ({"page": "remote",
                  "results": [{"cmd": "plugin:app|name", "ok": False, "error": "no"}]}, True),
                (["any", "json", "value", "ünïcode"], False)]
        for report, remote in sent:
            answer = self.post("/__report", json.dumps(report), JSON, remote=remote)
            self.assertEqual(answer.status, 204)
            self.assertEqual(answer.header("Access-Control-Allow-Origin"), "*")
        expected = [report for report, _ in sent]
        self.assertEqual(self.site.reports.snapshot()[before:], expected)
        self.assertEqual(self.heard[before:], expected)
        lines = self.report_file.read_text(encoding="utf-8").splitlines()
        self.assertEqual([json.loads(line) for line in lines[before:]], expected)

    def test_a_report_can_be_waited_for(self) -> None:
        found = []
        waiter = threading.Thread(target=lambda: found.append(self.site.reports.wait_for(
            lambda r: isinstance(r, dict) and r.get("page") == "awaited", HANG_GUARD_SECONDS)))
        waiter.start()
        self.assertEqual(self.post("/__report", '{"page":"awaited"}', JSON).status, 204)
        waiter.join()
        self.assertEqual(found, [{"page": "awaited"}])
        self.assertIsNone(self.site.reports.wait_for(lambda r: False, timeout=0))

    def test_bad_reports_are_refused(self) -> None:
        before = len(self.site.reports)
        cases = [
            ("not JSON", "{page:", 400),
            ("not UTF-8", b'{"a":"\xff"}', 400),
            ("too large", json.dumps({"x": "y" * (300 * 1024)}), 413),
        ]
        for name, body, status in cases:
            with self.subTest(name):
                answer = self.post("/__report", body, JSON)
                self.assertEqual(answer.status, status)
        self.assertEqual(len(self.site.reports), before)


class RemoteTest(SiteTestCase):
    def test_each_origin_serves_its_own_pages(self) -> None:
        token = self.sign_in()
        cases = [
            ("/remote", True, 200),
            ("/remote", False, 404),
            ("/login", True, 404),
            ("/app", True, 404),
            ("/site/style.css", True, 200),
        ]
        for path, remote, status in cases:
            with self.subTest(path=path, remote=remote):
                self.assertEqual(self.get(path, with_session(token), remote=remote).status, status)
        self.assertEqual(self.post("/login", form("demo", PASSWORD), FORM, remote=True).status, 404)
        self.assertEqual(self.get("/remote", remote=True).body, (SITE_DIR / "remote.html").read_bytes())


class CommandLineTest(unittest.TestCase):
    def run_stand_in(self, temp: Path, stop_signal: int) -> tuple[int, str, str]:
        """Runs the program, signs in and looks around, then stops it with `stop_signal`."""
        ready = temp / "ready"
        ready.write_text("left over from an earlier run")
        reports = temp / "reports.jsonl"
        env = dict(os.environ, ORLITH_STAND_IN_PASSWORD=CLI_PASSWORD, PYTHONDONTWRITEBYTECODE="1")
        process = subprocess.Popen(
            [sys.executable, str(STAND_IN_DIR / "stand_in.py"), "--cert", str(cert()), "--key", str(key()),
             "--port", "0", "--remote-port", "0", "--ready-file", str(ready), "--report-file", str(reports)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        try:
            line = process.stdout.readline()
            ports = re.findall(r"https://localhost:(\d+)/", line)
            self.assertEqual(len(ports), 2, line)
            port, remote_port = (int(p) for p in ports)
            self.assertEqual(ready.read_text(), "ready\n")
            answer = fetch(port, "POST", "/login", form("demo", CLI_PASSWORD), FORM)
            _, token, _ = cookie_parts(answer.header("Set-Cookie"))
            self.assertEqual(fetch(port, "GET", f"/app?password={CLI_PASSWORD}",
                                   headers=with_session(token)).status, 200)
            self.assertEqual(fetch(remote_port, "POST", "/__report", '{"page":"remote"}', JSON).status, 204)
            self.assertEqual(json.loads(reports.read_text()), {"page": "remote"})
            process.send_signal(stop_signal)
            _, errors = process.communicate(timeout=HANG_GUARD_SECONDS)
            return process.returncode, errors, token
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()

    def test_runs_until_signalled_and_keeps_secrets_out_of_its_log(self) -> None:
        for stop_signal in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(signal=stop_signal.name), tempfile.TemporaryDirectory() as temp:
                status, errors, token = self.run_stand_in(Path(temp), stop_signal)
                self.assertEqual(status, 0, errors)
                lines = errors.splitlines()
                self.assertTrue(any("POST /login 303" in line for line in lines), errors)
                self.assertTrue(any("GET /app 200" in line for line in lines), errors)
                self.assertNotIn(CLI_PASSWORD, errors)
                self.assertNotIn(token, errors)

    def test_refuses_to_start_on_a_port_in_use(self) -> None:
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            result = subprocess.run(
                [sys.executable, str(STAND_IN_DIR / "stand_in.py"), "--cert", str(cert()),
                 "--key", str(key()), "--port", str(port), "--remote-port", "0"],
                capture_output=True, text=True, timeout=HANG_GUARD_SECONDS,
                env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        self.assertEqual(result.returncode, 1)
        # One line that names the port, no traceback.
        self.assertEqual(result.stderr, f"stand-in: cannot start: the stand-in site cannot listen on "
                                        f"127.0.0.1:{port}: another program holds that port\n")


if __name__ == "__main__":
    if shutil.which("openssl") is None:
        sys.exit("tests/stand_in: openssl is needed to make the test certificate")
    unittest.main()
