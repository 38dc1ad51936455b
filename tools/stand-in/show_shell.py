#!/usr/bin/env python3
"""Opens the stand-in build of the desktop shell on the local stand-in site.

    show_shell.py --build-dir BUILD

With a display ($DISPLAY set) the shell opens there and this script returns when the window is
closed. Without one it starts a virtual display with a light desktop (a window manager that
frames and titles the window, and the desktop's theme settings), opens the shell on it, writes
screenshots (PNG) of the screen with the sign-in page and, signed in as the demo user, with the
demo page, says where they are, and closes the shell.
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

def on_own_display(build: Path) -> int:
    site = Site(build)
    print(f"stand-in site: https://localhost:{site.server.port}/login (user demo)", flush=True)
    try:
        return subprocess.call([str(build / "src" / "orlith-stand-in")])
    finally:
        site.stop()


def wait_for_page(shell):
    shell.wait_for_marker()
    time.sleep(1)  # the rest of the page paints after the banner


def screenshot(shell, path: Path):
    shot = shell.probe("screenshot", "root", path)
    print(f"screenshot: {path} ({shot['width']}x{shot['height']})", flush=True)


def on_virtual_display(build: Path) -> int:
    screenshots = build / "screenshots"
    screenshots.mkdir(exist_ok=True)
    print("no display: opening the shell on a virtual one", flush=True)
    with Bench(build, desktop=True) as bench:
        shell = bench.start_shell()
        wait_for_page(shell)
        screenshot(shell, screenshots / "stand-in-login.png")
        shell.close()
        status = shell.wait_exit()
        if status != 0:
            return status

        # Once more, signed in as the demo user: the page that uses the bridge and the menu bar.
        bench.site.set_login_redirect("/e2e/sign_in.html")
        shell = bench.start_shell(home_name="signed-in")
        bench.site.wait_report(lambda r: r.get("page") == "app", what="the demo page")
        wait_for_page(shell)
        screenshot(shell, screenshots / "stand-in-app.png")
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
