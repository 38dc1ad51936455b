"""Runs the Windows build's programs under Wine in a virtual X display of their own.

One Wine prefix serves a whole test run (its first start takes ~15 s); a prefix set to another
DPI is a second one. Prefixes live in the build folder and are made afresh by `make_prefix`.
The cases that share a prefix take turns (a prefix's wine server serves one display at a time).
"""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import Failure, VirtualDisplay, check, check_equal  # noqa: E402,F401


def prefix_dir(build_dir: Path, dpi: int = 96) -> Path:
    return build_dir / "wine" / ("prefix" if dpi == 96 else f"prefix-{dpi}")


class Wine:
    """Wine on one prefix and one display."""

    def __init__(self, prefix: Path, display: VirtualDisplay):
        self.prefix = prefix
        self.display = display

    def environment(self, extra=None):
        env = dict(os.environ)
        env.update({"WINEPREFIX": str(self.prefix), "DISPLAY": self.display.name, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml=", "LANG": "C.UTF-8"})
        env.update(extra or {})
        return env

    def run(self, program, *args, extra_env=None, timeout=240, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE):
        return subprocess.run(["wine", str(program), *map(str, args)], env=self.environment(extra_env),
                              stdin=stdin, stdout=subprocess.PIPE, stderr=stderr, timeout=timeout)

    def start(self, program, *args, extra_env=None):
        return subprocess.Popen(["wine", str(program), *map(str, args)], env=self.environment(extra_env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def reg_add(self, key, name, kind, value):
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f"],
                       env=self.environment(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)

    def shut_down(self):
        """Ends the prefix's wine server and its programs. The server and Wine's desktop process
        stay bound to the display they started on, so a case ends them before its display goes."""
        subprocess.run(["wineserver", "-k"], env=self.environment(), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_idle()

    def wait_idle(self):
        """Waits for the prefix's wine server to end, so every registry write is on disk."""
        subprocess.run(["wineserver", "-w"], env=self.environment(), timeout=120)


def make_prefix(build_dir: Path, dpi: int = 96):
    """A fresh prefix reporting Windows 10, at `dpi`."""
    prefix = prefix_dir(build_dir, dpi)
    shutil.rmtree(prefix, ignore_errors=True)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    display = VirtualDisplay()
    try:
        wine = Wine(prefix, display)
        subprocess.run(["wineboot", "-i"], env=wine.environment(), check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine reports Windows 7 unless told otherwise; the shell is made for Windows 10.
        wine.reg_add(r"HKCU\Software\Wine", "Version", "REG_SZ", "win10")
        if dpi != 96:
            wine.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", dpi)
        wine.wait_idle()
    finally:
        display.stop()
    return prefix
