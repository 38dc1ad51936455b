#!/usr/bin/env python3
"""Opens the stand-in build of orlith.exe under Wine on the local stand-in site, showing real pages
on the Chromium-backed test runtime (tests/windows/chromium_runtime).

    show_windows_shell.py --build-dir build/windows --probe PROBE

With a display ($DISPLAY set) the window opens there and this script returns when it is closed.
Without one it starts a virtual display, opens the window, writes screenshots (PNG) of the
screen with the sign-in page and, after signing in as a person would (typing the demo user's
name and password), with the demo page, says where they are, and closes the shell.
"""
from __future__ import annotations

import argparse
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "windows"))
from windows_e2e import Failure, WindowsBench, sign_in_as_a_person  # noqa: E402


class OwnDisplay:
    """The display this script was started on; it is not ours to stop."""

    def __init__(self, name):
        self.name = name

    def stop(self):
        pass


def screenshot(bench: WindowsBench, path: Path):
    shot = bench.probe("screenshot", "root", path)
    print(f"screenshot: {path} ({shot['width']}x{shot['height']})", flush=True)


def on_own_display(build: Path, probe: Path) -> int:
    with WindowsBench(build, probe, display=OwnDisplay(os.environ["DISPLAY"])) as bench:
        print(f"stand-in site: https://localhost:{bench.site.server.port}/login (user demo)", flush=True)
        shell = bench.start_shell()
        return shell.wait_exit(timeout=None)


def on_virtual_display(build: Path, probe: Path) -> int:
    screenshots = build / "screenshots"
    screenshots.mkdir(exist_ok=True)
    print("no display: opening orlith.exe under Wine on a virtual one", flush=True)
    with WindowsBench(build, probe) as bench:
        shell = bench.start_shell()
        shell.wait_for_marker()
        time.sleep(1)  # the rest of the page paints after the banner
        screenshot(bench, screenshots / "windows-login.png")
        sign_in_as_a_person(shell)
        bench.site.wait_report(lambda r: r.get("page") == "app", timeout=60, what="the demo page")
        time.sleep(1)
        screenshot(bench, screenshots / "windows-app.png")
        shell.close()
        return shell.wait_exit()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--probe", type=Path, required=True, help="orlith-x11-probe of the Linux build")
    args = parser.parse_args()
    build, probe = args.build_dir.resolve(), args.probe.resolve()
    try:
        return on_own_display(build, probe) if os.environ.get("DISPLAY") else on_virtual_display(build, probe)
    except Failure as failure:
        print(f"show_windows_shell: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
