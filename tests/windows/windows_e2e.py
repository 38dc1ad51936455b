"""End-to-end cases of orlith.exe under Wine, showing real pages on the Chromium-backed test runtime.

    windows_e2e.py --build-dir BUILD --probe PROBE CASE     runs one case; exit status 0 when it passes
    windows_e2e.py --list                                    names the cases

The stand-in build of the executable (orlith-stand-in.exe, pointed at the local stand-in site) is
copied with the test runtime's WebView2Loader.dll into a folder of its own, and run in the run's
shared Wine prefix on a virtual display, with the runtime's driver (chromium_runtime/driver.py)
and the stand-in site beside it. The window is looked at and acted on from outside, through the
X server (orlith-x11-probe of the Linux build, and xdotool), as a person would.
"""
from __future__ import annotations

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from pathlib import Path

import wine
from wine import Wine

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import e2e_cases  # noqa: E402
from harness import MARKER, Failure, Shell, Site, VirtualDisplay, check, check_equal  # noqa: E402

HERE = Path(__file__).resolve().parent
DRIVER = HERE / "chromium_runtime" / "driver.py"
TITLE = "Orlith - Business Management Platform"
SIZE = (1400, 900)
SCREEN = (1920, 1080)
PROFILE = "com.orlith.cloud"
DEMO_PASSWORD = "orlith-demo"
ALL_CODES = ", ".join(str(code) for code in range(1, 24))


class TestRuntime:
    """The test runtime's driver: a process of its own on a loopback port it picks itself."""

    def __init__(self, scratch: Path):
        port_file = scratch / "driver-address"
        self._log_path = scratch / "driver.log"
        self._log = self._log_path.open("wb")
        self.process = subprocess.Popen([sys.executable, str(DRIVER), "--port-file", str(port_file), "--verbose"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._log)
        deadline = time.monotonic() + 30
        while not (port_file.exists() and port_file.read_text().strip()):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise Failure("the test runtime's driver did not start: " + self.log_text()[-2000:])
            time.sleep(0.05)
        self.address = port_file.read_text().strip()

    def log_text(self):
        return self._log_path.read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()


class WineShell(Shell):
    """One run of the stand-in orlith.exe under Wine on the test runtime; looked at as the Linux
    build's shell is (harness.Shell), through the X server."""

    def __init__(self, bench: "WindowsBench", extra_env=None):
        self.bench = bench
        self.probe_path = bench.probe_path
        self.display = bench.display
        self.process = subprocess.Popen(
            ["wine", str(bench.executable)],
            env=bench.wine.environment({"ORLITH_TEST_RUNTIME": bench.runtime.address, **(extra_env or {})}),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._stderr = []
        self._stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._stderr_reader.start()
        self.window = None

    def wait_window(self, timeout=60):
        """The X window of the main window, once Wine has mapped it (Wine names no process in it)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"orlith.exe ended with {self.process.returncode} before its window showed; "
                              f"stderr: {self.stderr}")
            ids = self.bench.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$", check_status=False).split()
            if ids:
                self.window = int(ids[-1])
                return self.window
            time.sleep(0.2)
        raise Failure(f"no window titled {TITLE!r} within {timeout} s; stderr: {self.stderr}")

    def wait_for_marker(self, timeout=60):
        # A first start makes the browser's profile; it takes longer than the Linux build's.
        return super().wait_for_marker(timeout)

    def page_point(self, x, y):
        """A point of the page (client coordinates) on the screen."""
        info = self.info()
        return info["x"] + x, info["y"] + y

    def click(self, x, y):
        """A click at the page's point, which also puts the keyboard focus into the page."""
        self.probe("warp", *self.page_point(x, y))
        self.probe("click", *self.page_point(x, y))

    def type_text(self, text):
        self.bench.xdotool("type", "--delay", "30", text)

    def key(self, keys):
        self.probe("key", keys)

    def wait_exit(self, timeout=30):
        return super().wait_exit(timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class WindowsBench:
    """What one case needs: the shared Wine prefix on a display of its own, the stand-in site,
    the test runtime's driver, and a folder holding orlith.exe with the test runtime beside it."""

    def __init__(self, build_dir: Path, probe: Path, dpi=96, screen=SCREEN, display=None):
        self.build_dir = build_dir
        self.probe_path = probe
        self.dpi = dpi
        executable = build_dir / "src" / "orlith-stand-in.exe"
        runtime_dll = build_dir / "tests" / "windows" / "chromium_runtime" / "runtime" / "WebView2Loader.dll"
        for needed in (executable, runtime_dll, probe):
            check(needed.exists(), f"{needed} is not built")
        self.scratch = Path(tempfile.mkdtemp(prefix="orlith-windows-e2e-"))
        app = self.scratch / "app"
        app.mkdir()
        self.executable = app / "orlith.exe"
        shutil.copy(executable, self.executable)
        shutil.copy(runtime_dll, app / "WebView2Loader.dll")
        self.shells = []
        self.display = display or VirtualDisplay(*screen)
        try:
            self.wine = self._prefix()
            self.forget_profile()
            self.site = Site(build_dir)
            self.runtime = TestRuntime(self.scratch)
        except BaseException:
            self.close()
            raise

    def _prefix(self) -> Wine:
        prefix = wine.prefix_dir(self.build_dir, self.dpi)
        if not (prefix / "system.reg").exists():
            wine.make_prefix(self.build_dir, self.dpi)
        return Wine(prefix, self.display)

    def profiles(self):
        return list(self.wine.prefix.glob(f"drive_c/users/*/AppData/Local/{PROFILE}"))

    def forget_profile(self):
        """The prefix is shared by the run's cases; each starts without a sign-in of an earlier one."""
        for profile in self.profiles():
            shutil.rmtree(profile, ignore_errors=True)

    def probe(self, *arguments, timeout=30):
        result = subprocess.run([str(self.probe_path), *map(str, arguments)],
                                env={**os.environ, "DISPLAY": self.display.name},
                                capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"probe {' '.join(map(str, arguments))} failed: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def xdotool(self, *arguments, check_status=True):
        result = subprocess.run(["xdotool", *map(str, arguments)], env={**os.environ, "DISPLAY": self.display.name},
                                capture_output=True, text=True, timeout=60)
        if check_status and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, arguments))} failed: {result.stderr.strip()}")
        return result.stdout

    def start_shell(self, extra_env=None) -> WineShell:
        shell = WineShell(self, extra_env)
        self.shells.append(shell)
        shell.wait_window()
        return shell

    def close(self):
        for shell in self.shells:
            shell.stop()
        for part in ("runtime", "site"):
            if hasattr(self, part):
                getattr(self, part).stop()
        if hasattr(self, "wine"):
            self.wine.shut_down()
        self.display.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def close_and_expect_exit(shell: WineShell, status=0):
    shell.close()
    check_equal(shell.wait_exit(), status, "exit status")


# --- the cases

def app_data_path(bench: WindowsBench) -> str:
    """The application's folder in the user's roaming application data, as Windows names it."""
    profiles = bench.profiles()
    check(len(profiles) == 1, f"one profile folder in the prefix: {profiles}")
    return rf"C:\users\{profiles[0].parents[2].name}\AppData\Roaming\{PROFILE}"


def case_startup(bench: WindowsBench):
    """Start-up to the login page, drawn in the product's window: title, size, the page's banner."""
    shell = bench.start_shell()
    info = shell.info()
    check_equal(info["title"], TITLE, "window title")
    check_equal((info["width"], info["height"]), SIZE, "the client area's size")
    shell.wait_for_marker()
    time.sleep(1)  # the rest of the page paints
    shot = shell.probe("screenshot", shell.window, bench.scratch / "login.png")
    check(shot["distinct_colours"] >= 8, f"the window looks blank: {shot}")
    banner = dict(shot["top_colours"]).get(MARKER, 0)
    check(banner >= SIZE[0] * 40, f"the sign-in page's banner is missing or small: {banner} pixels")
    close_and_expect_exit(shell)


def sign_in_as_a_person(shell: WineShell):
    """Types the demo user's name and password into the sign-in form and sends it with Enter.
    No click first: the window passes the keyboard focus on to the page, whose form takes it."""
    shell.wait_for_marker()
    shell.type_text("demo")
    shell.key("Tab")
    shell.type_text(DEMO_PASSWORD)
    shell.key("Return")


def case_sign_in_survives_restart(bench: WindowsBench):
    """A person signs in on the sign-in page; after a restart the app page opens straight away."""
    first = bench.start_shell()
    sign_in_as_a_person(first)
    app = bench.site.wait_report(lambda r: r.get("page") == "app", timeout=60, what="app page after signing in")
    check_equal(app["results"]["name"], "Orlith", "the demo page's app name")
    close_and_expect_exit(first)
    check(len(bench.profiles()) == 1, "the profile folder was made")

    second = bench.start_shell()
    bench.site.wait_report(lambda r: r.get("page") == "app", timeout=60, what="app page after the restart")
    close_and_expect_exit(second)


def expected_family_results(bench: WindowsBench):
    """The families page's answers that differ on Windows: its paths, its application data."""
    width, height = SIZE
    return {
        "app name": "Orlith",
        "app version": "1.0.0",
        "app identifier": "com.orlith.cloud",
        "unknown command": Failure("Command hello not found"),
        "window title": TITLE,
        "window inner size": {"width": width, "height": height},
        "window scale factor": 1,
        "window of another label": Failure("window not found"),
        "window set_title refused": Failure("Command plugin:window|set_title not allowed by ACL"),
        "webview size": {"width": width, "height": height},
        "webview of another label": Failure("webview not found"),
        "path app data": app_data_path(bench),
        "path unknown code": Failure("invalid args `directory` for command `resolve_directory`: "
                                     f"invalid value: 99, expected one of: {ALL_CODES}"),
        "path join": "a\\c",
        "path sep": "\\",
        "image size": {"width": 1, "height": 1},
        "resources close": None,
        "event round trip": {"n": 7},
    }


def check_families(bench: WindowsBench, report):
    e2e_cases.check_families(report, expected_family_results(bench))


def run_families(bench: WindowsBench, query="", extra_env=None):
    bench.site.set_login_redirect("/e2e/families.html" + query)
    shell = bench.start_shell(extra_env)
    report = bench.site.wait_report(lambda r: r.get("page") == "families", timeout=60, what="families report")
    check_families(bench, report)
    close_and_expect_exit(shell)
    return report


def case_families_http(bench: WindowsBench):
    """Every command family from the page over the HTTP transport (its preflights included)."""
    report = run_families(bench)
    check_equal(report["blocked"], [], "fetches the page's policy blocked")


def case_families_messages(bench: WindowsBench):
    """The same calls when the page's policy blocks the ipc scheme: posted messages carry them."""
    report = run_families(bench, "?csp=block-ipc")
    check(report["blocked"] and all(uri.startswith("http://ipc.localhost") for uri in report["blocked"]),
          f"the HTTP transport was not blocked: {report['blocked']}")


def case_families_lost_parts(bench: WindowsBench):
    """The runtime hands a call over without its body, or without its Origin header: the page
    sends the same call again by message, and every answer is the one it would have had."""
    for lost in ("body", "origin"):
        report = run_families(bench, extra_env={"ORLITH_TEST_RUNTIME_DROP": lost})
        check_equal(report["blocked"], [], f"fetches blocked with the {lost} lost")


def browser_processes(runtime: TestRuntime):
    """The pids of the Chromium browsers the test runtime's driver started (its children)."""
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            command = (entry / "cmdline").read_bytes().split(b"\0")
        except (OSError, ValueError):
            continue
        if parent == runtime.process.pid and any(part.startswith(b"--user-data-dir=") for part in command):
            pids.append(int(entry.name))
    return pids


def case_browser_restart(bench: WindowsBench):
    """The runtime's browser process ends under the page: the shell makes the web view again and
    the page comes back, and answers."""
    bench.site.set_login_redirect("/e2e/families.html")
    shell = bench.start_shell()
    check_families(bench, bench.site.wait_report(lambda r: r.get("page") == "families", timeout=60,
                                                 what="families report"))
    browsers = browser_processes(bench.runtime)
    check_equal(len(browsers), 1, "browsers of the test runtime")
    os.kill(browsers[0], 9)
    report = bench.site.wait_report(lambda r: r.get("page") == "families", timeout=60,
                                    what="families report after the browser ended")
    check_families(bench, report)
    check(shell.process.poll() is None, "orlith.exe ended with its browser")
    close_and_expect_exit(shell)


# The same as on Linux: what the page sees of them does not depend on the engine.
case_remote_page_refused = e2e_cases.case_remote_page_refused


def case_resize_event(bench: WindowsBench):
    """Window queries, and a resize of the window reaching the page as an event with the new size."""
    bench.site.set_login_redirect("/e2e/window_events.html")
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("event") == "ready", timeout=60, what="ready report")
    check_equal(ready["size"], {"width": SIZE[0], "height": SIZE[1]}, "size before")
    bench.xdotool("windowsize", shell.window, 1200, 800)
    event = bench.site.wait_report(
        lambda r: r.get("event") == "resize" and r["payload"] == {"width": 1200, "height": 800},
        timeout=30, what="resize event to 1200x800")
    check_equal(event["payload"], {"width": 1200, "height": 800}, "resize payload")
    close_and_expect_exit(shell)


case_close_with_listener = e2e_cases.case_close_with_listener


def case_navigation_ends_document(bench: WindowsBench):
    """A page that listened for close requests navigates away: its listener ends with its document,
    so the next close ends the shell."""
    bench.site.set_login_redirect("/e2e/leave_with_listener.html")
    shell = bench.start_shell()
    bench.site.wait_report(lambda r: r.get("event") == "listening", timeout=60, what="the first page listening")
    bench.site.wait_report(lambda r: r.get("event") == "ready", timeout=60, what="the next page ready")
    close_and_expect_exit(shell)


def case_menu_shortcut(bench: WindowsBench):
    """A native menu bar the page builds: its item's shortcut, typed in the page, reaches the page
    as an activation with the item's id."""
    bench.site.set_login_redirect("/e2e/menu.html")
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("page") == "menu", timeout=60, what="menu report")
    check("error" not in ready, f"the page could not build its menu: {ready}")
    shell.wait_for_marker()
    shell.click(SIZE[0] // 2, SIZE[1] // 2)
    shell.key("ctrl+shift+e")
    activated = bench.site.wait_report(lambda r: r.get("event") == "activated", what="menu activation")
    check_equal(activated["id"], "e2e.export", "activated item")
    close_and_expect_exit(shell)


PAGE_BACKGROUND = "#3A5F8A"  # editing.html's


def case_editing_items(bench: WindowsBench):
    """The standard Copy and Paste items of native context menus, chosen with the mouse, edit the
    page with the clipboard as their shortcut keys would (a scripted paste does nothing)."""
    bench.site.set_login_redirect("/e2e/editing.html")
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("page") == "editing", timeout=60, what="editing report")
    check("error" not in ready, f"the page could not build its menus: {ready}")
    shell.wait_for_marker()

    def choose_first_item(point):
        # The menu opens at the pointer; its first item lies just below and to the right of it.
        background = shell.probe("count-colour", "root", PAGE_BACKGROUND)["count"]
        x, y = shell.page_point(point["x"], point["y"])
        bench.xdotool("mousemove", x, y, "click", "3")
        deadline = time.monotonic() + 20
        while shell.probe("count-colour", "root", PAGE_BACKGROUND)["count"] >= background:
            check(time.monotonic() < deadline, "the context menu never showed")
            time.sleep(0.2)
        bench.xdotool("mousemove", x + 30, y + 10, "click", "1")

    choose_first_item(ready["source"])
    choose_first_item(ready["target"])
    pasted = bench.site.wait_report(lambda r: r.get("event") == "input", what="a report of the pasted text")
    check_equal(pasted["value"], "orders 42", "the second field's text")
    close_and_expect_exit(shell)


def case_scaled(bench: WindowsBench):
    """At 150 % the window is 1.5 times its logical size and the page is laid out in CSS pixels of
    that scale: the bridge answers in physical pixels."""
    bench.site.set_login_redirect("/e2e/scale.html")
    shell = bench.start_shell()
    info = shell.info()
    check_equal((info["width"], info["height"]), (SIZE[0] * 3 // 2, SIZE[1] * 3 // 2), "the client area at 150 %")
    report = bench.site.wait_report(lambda r: r.get("page") == "scale", timeout=60, what="scale report")
    check_equal(report["scale_factor"], {"ok": True, "value": 1.5}, "the window's scale factor")
    check_equal(report["inner_size"], {"ok": True, "value": {"width": 2100, "height": 1350}}, "inner size")
    check_equal(report["device_pixel_ratio"], 1.5, "the page's device pixel ratio")
    check_equal((report["inner_width"], report["inner_height"]), SIZE, "the page's CSS size")
    shell.wait_for_marker()
    close_and_expect_exit(shell)


case_scaled.dpi = 144
case_scaled.screen = (2560, 1600)


class NetworkRecorder:
    """A loopback HTTP server standing for the network: it answers every request with the paths
    of those that reached it so far."""

    def __init__(self):
        from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
        seen = self.seen = []

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append(self.path)
                body = "\n".join(seen).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def case_test_runtime_rules(bench: WindowsBench):
    """The test runtime itself keeps the real runtime's rules where Chromium alone would not
    (runtime_rules_test.cpp, through the SDK's interfaces)."""
    program = bench.build_dir / "tests" / "windows" / "chromium_runtime" / "runtime" / "orlith_chromium_runtime_test.exe"
    check(program.exists(), f"{program} is not built")
    network = NetworkRecorder()
    try:
        result = bench.wine.run(program, extra_env={"ORLITH_TEST_RUNTIME": bench.runtime.address,
                                                    "ORLITH_TEST_NETWORK_URL": network.url},
                                timeout=280, stderr=subprocess.STDOUT)
    finally:
        network.stop()
    output = result.stdout.decode(errors="replace")
    print(output)
    check_equal(result.returncode, 0, "the runtime's own tests' exit status")
    check("[  PASSED  ]" in output, "the runtime's own tests ran no test")

CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path)
    parser.add_argument("--probe", type=Path, help="orlith-x11-probe of the Linux build")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if not args.build_dir or not args.probe or args.case not in CASES:
        parser.error(f"give --build-dir, --probe and one of: {', '.join(CASES)}")
    case = CASES[args.case]
    try:
        with WindowsBench(args.build_dir.resolve(), args.probe.resolve(), dpi=getattr(case, "dpi", 96),
                          screen=getattr(case, "screen", SCREEN)) as bench:
            try:
                case(bench)
            except Failure:
                for shell in bench.shells:
                    print("orlith.exe stderr:\n  " + "\n  ".join(shell.stderr), file=sys.stderr)
                print("driver log:\n" + bench.runtime.log_text()[-6000:], file=sys.stderr)
                # What the screen showed when the case failed, kept beside the build.
                kept = bench.build_dir / "e2e-failures" / f"{args.case}.png"
                kept.parent.mkdir(exist_ok=True)
                try:
                    bench.probe("screenshot", "root", kept)
                    print(f"the screen at the failure: {kept}", file=sys.stderr)
                except Failure as screenshot_failure:
                    print(f"no screenshot: {screenshot_failure}", file=sys.stderr)
                raise
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}", file=sys.stderr)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
