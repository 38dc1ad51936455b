#!/usr/bin/env python3
"""Opens the stand-in build of the desktop shell on the local stand-in site.

    show_shell.py --build-dir BUILD

With a display ($DISPLAY set) the shell opens there and this script returns when the window is
closed. Without one it starts a virtual display, opens the shell on it, waits for the sign-in
page, writes a screenshot (PNG), says where it is, and closes the shell.
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import Bench, Failure, Site  # noqa: E402

MARKER = "#128c7e"


def on_own_display(build: Path) -> int:
    site = Site(build)
    print(f"stand-in site: https://localhost:{site.server.port}/login (user demo)", flush=True)
    try:
        return subprocess.call([str(build / "src" / "orlith-stand-in")])
    finally:
        site.stop()


def on_virtual_display(build: Path) -> int:
    screenshots = build / "screenshots"
    screenshots.mkdir(exist_ok=True)
    with Bench(build) as bench:
        shell = bench.start_shell()
        deadline = time.monotonic() + 30
        while shell.probe("count-colour", shell.window, MARKER)["count"] == 0:
            if time.monotonic() > deadline:
                raise Failure(f"the sign-in page did not show; shell stderr: {shell.stderr}")
            time.sleep(0.2)
        time.sleep(1)  # the rest of the page paints after the banner
        path = screenshots / "stand-in-login.png"
        shot = shell.probe("screenshot", "root", path)
        print(f"screenshot of the shell on a virtual display: {path} "
              f"({shot['width']}x{shot['height']})", flush=True)
        shell.close()
        return shell.wait_exit()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", type=Path, required=True)
    build = parser.parse_args().build_dir.resolve()
    try:
        return on_own_display(build) if os.environ.get("DISPLAY") else on_virtual_display(build)
    except Failure as failure:
        print(f"show_shell: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
