"""Runs the desktop shell for real: a virtual X display of its own, the local stand-in of the
platform's site, and the shell's process, looked at from outside through orlith-x11-probe.

Used by the end-to-end cases (e2e_cases.py) and the round-trip benchmark.
"""
from __future__ import annotations

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "stand-in"))
import stand_in  # noqa: E402

PAGES = Path(__file__).resolve().parent / "pages"
SCREEN = (1920, 1080)
# Every page of the stand-in and of the tests shows a banner of this colour.
MARKER = "#128c7e"
# The password pages/sign_in.html signs in with.
DEMO_PASSWORD = "orlith-demo"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def close_and_expect_exit(shell, status=0):
    """Closes the window as the user would and checks the shell ended with `status`."""
    shell.close()
    check_equal(shell.wait_exit(), status, "exit status")


class VirtualDisplay:
    """An Xvfb server on a display number of its own, so runs never collide."""

    def __init__(self, width=SCREEN[0], height=SCREEN[1]):
        self._log = tempfile.NamedTemporaryFile(prefix="orlith-xvfb-", suffix=".log")
        # A number is claimed by the server's lock file, which it makes atomically before it
        # listens: a server whose number is claimed ends at once, and the next number is tried.
        # Xvfb's own choice (-displayfd) makes no lock file and tells servers apart by their
        # abstract sockets, which each network namespace has apart, so two cases in namespaces of
        # their own were given one number. Numbers well above the ones desktops use.
        for number in range(110, 400):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            if self._start(number, width, height):
                return
        raise Failure("Xvfb did not start: " + self.log_text()[-2000:])

    def _start(self, number, width, height, timeout=10):
        self.name = f":{number}"
        self.process = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=self._log)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            # The lock names this server, so the socket in the file system is its own.
            if self._holds_lock(number) and self._accepts_connections(number):
                return True
            time.sleep(0.05)
        self.stop()
        return False

    def _holds_lock(self, number):
        try:
            return int(Path(f"/tmp/.X{number}-lock").read_text().strip()) == self.process.pid
        except (OSError, ValueError):
            return False

    @staticmethod
    def _accepts_connections(number):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(f"/tmp/.X11-unix/X{number}")
                return True
            except OSError:
                return False

    def log_text(self):
        return Path(self._log.name).read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Desktop:
    """A light desktop on a virtual display, as a person's would be: the Openbox window manager
    (it frames and titles windows, shows their icon, maximises, and keeps to the freedesktop
    window-manager hints and the windows' size limits, with no session or configuration of its
    own) and an XSETTINGS daemon holding the desktop's theme, which GTK programs follow."""

    def __init__(self, display: VirtualDisplay, probe: Path, scratch: Path):
        self.display = display
        self.probe = probe
        self._settings_file = scratch / "xsettings.conf"
        self._write_theme("Adwaita")
        home = scratch / "desktop-home"
        home.mkdir(exist_ok=True)
        env = {**os.environ, "DISPLAY": display.name, "HOME": str(home)}
        self._settings_log = scratch / "xsettingsd.log"
        self.settings = subprocess.Popen(["xsettingsd", "-c", str(self._settings_file)], env=env,
                                         stdout=subprocess.DEVNULL, stderr=self._settings_log.open("wb"))
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait(lambda: "Took ownership" in self._settings_log.read_text(errors="replace"),
                   "the XSETTINGS daemon")
        self._wait(lambda: self._root_view().get("window_manager") == "Openbox", "the window manager")

    def _root_view(self):
        result = subprocess.run([str(self.probe), "wm", "root"], env={**os.environ, "DISPLAY": self.display.name},
                                capture_output=True, text=True, timeout=10)
        return json.loads(result.stdout) if result.returncode == 0 else {}

    def _wait(self, ready, what, timeout=10):
        deadline = time.monotonic() + timeout
        while not ready():
            for process in (self.settings, self.window_manager):
                if process.poll() is not None:
                    raise Failure(f"{what} did not start: {process.args[0]} ended with {process.returncode}")
            if time.monotonic() > deadline:
                raise Failure(f"{what} did not start within {timeout} s")
            time.sleep(0.05)

    def _write_theme(self, name):
        self._settings_file.write_text(f'Net/ThemeName "{name}"\n')

    def set_theme(self, name):
        """Changes the desktop's theme the way a settings panel does: the daemon reloads and
        tells every program on the display."""
        self._write_theme(name)
        self.settings.send_signal(signal.SIGHUP)

    def stop(self):
        for process in (self.window_manager, self.settings):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Site:
    """The stand-in site on its fixed ports, collecting what pages report."""

    def __init__(self, build_dir: Path, login_redirect=None):
        certificates = build_dir / "stand-in"
        self._condition = threading.Condition()
        self._reports = []
        try:
            self.server = stand_in.start(cert=certificates / "certificate.pem", key=certificates / "key.pem",
                                         extra_dir=PAGES, login_redirect=login_redirect,
                                         on_report=self._received, demo_password=DEMO_PASSWORD,
                                         quiet=True)
        except stand_in.PortTaken as taken:
            raise Failure(str(taken)) from None

    def _received(self, report):
        with self._condition:
            self._reports.append(report)
            self._condition.notify_all()

    def set_login_redirect(self, path):
        self.server.login_redirect = path

    def wait_report(self, predicate, timeout=30, what="a report"):
        """The first report, received so far or later, that `predicate` accepts."""
        deadline = time.monotonic() + timeout
        with self._condition:
            while True:
                for report in self._reports:
                    if predicate(report):
                        self._reports.remove(report)
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"no {what} within {timeout} s; reports so far: {self._reports!r}")
                self._condition.wait(left)

    def clear_reports(self):
        """Forgets what was reported so far, so the next wait sees only what follows."""
        with self._condition:
            self._reports.clear()

    def stop(self):
        self.server.stop()


def program_environment(display: VirtualDisplay, home: Path) -> dict[str, str]:
    """The environment a GTK program gets on the display: a home of its own (made here) with its
    XDG folders inside, and nothing else of the caller's but PATH."""
    home.mkdir(parents=True, exist_ok=True)
    (home / "runtime").mkdir(mode=0o700, exist_ok=True)
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / ".local" / "share"),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "DISPLAY": display.name,
        "GDK_BACKEND": "x11",
        # No accessibility bus on a test display.
        "NO_AT_BRIDGE": "1",
    }


class Shell:
    """One run of a shell executable on a display, with a profile folder (its home)."""

    def __init__(self, executable: Path, probe: Path, display: VirtualDisplay, home: Path):
        self.probe_path = probe
        self.display = display
        self.process = subprocess.Popen([str(executable)], env=program_environment(display, home), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._stderr = []
        self._stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._stderr_reader.start()
        self.window = None

    def _read_stderr(self):
        for line in self.process.stderr:
            self._stderr.append(line.decode("utf-8", "replace").rstrip("\n"))

    @property
    def stderr(self):
        return list(self._stderr)

    def probe(self, *arguments, timeout=30):
        result = subprocess.run([str(self.probe_path), *map(str, arguments)],
                                env={**os.environ, "DISPLAY": self.display.name},
                                capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"probe {' '.join(map(str, arguments))} failed: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def wait_window(self, timeout_ms=20000):
        self.window = self.probe("wait-window", "--pid", self.process.pid, "--timeout-ms", timeout_ms,
                                 timeout=timeout_ms / 1000 + 10)["window"]
        return self.window

    def info(self):
        return self.probe("info", self.window)

    def wait_for_marker(self, timeout=30):
        """Waits until the page has rendered, which its marker colour on screen shows."""
        deadline = time.monotonic() + timeout
        while True:
            counted = self.probe("count-colour", self.window, MARKER)
            if counted["count"] > 0:
                return counted
            if time.monotonic() > deadline:
                raise Failure(f"the page's marker colour never showed; stderr: {self.stderr}")
            time.sleep(0.2)

    def close(self):
        self.probe("close", self.window)

    def wait_exit(self, timeout=20):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the shell did not exit within {timeout} s; stderr: {self.stderr}")
        self._stderr_reader.join(5)
        return status

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Bench:
    """Everything one case needs: build outputs, a display, the site and a scratch folder."""

    def __init__(self, build_dir: Path, login_redirect=None, executable: Path | None = None,
                 desktop=False):
        self.build_dir = build_dir
        self.executable = executable or build_dir / "src" / "orlith-stand-in"
        self.probe = build_dir / "tests" / "e2e" / "orlith-x11-probe"
        for needed in (self.executable, self.probe):
            check(needed.exists(), f"{needed} is not built")
        self.scratch = Path(tempfile.mkdtemp(prefix="orlith-e2e-"))
        self.display = VirtualDisplay()
        self.desktop = None
        try:
            if desktop:
                self.desktop = Desktop(self.display, self.probe, self.scratch)
            self.site = Site(build_dir, login_redirect)
        except BaseException:
            if self.desktop:
                self.desktop.stop()
            self.display.stop()
            raise
        self.shells = []

    def start_shell(self, home_name="home", executable: Path | None = None):
        shell = Shell(executable or self.executable, self.probe, self.display, self.scratch / home_name)
        self.shells.append(shell)
        shell.wait_window()
        return shell

    def close(self):
        for shell in self.shells:
            shell.stop()
        self.site.stop()
        if self.desktop:
            self.desktop.stop()
        self.display.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
