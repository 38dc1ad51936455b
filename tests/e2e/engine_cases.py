"""End-to-end cases of what the web engine gives pages in the Linux build, as a browser would:
new windows (which the shell's bridge does not reach), downloads that never lose a file, the
shell's own error page, browser keys, permission prompts, bounded recovery from a renderer that
keeps ending, and the sandboxed web process. They run on the light desktop of desktop_cases.py;
e2e_cases.py runs them like its other cases."""
from __future__ import annotations

import os
import signal
import socket
import threading
import time
from pathlib import Path

from desktop_cases import TITLE, on_desktop, start_on_page
from harness import Bench, Failure, check, check_equal, close_and_expect_exit

# The banner of the shell's own pages (a load that failed, a page that stopped).
SHELL_PAGE_BANNER = "#0b5e55"
UNKNOWN_WEBVIEW = {"status": 500, "body": "failed to acquire webview reference"}


def wait_until(condition, what, timeout=30, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what} did not happen within {timeout} s")
        time.sleep(interval)


def click_in_page(shell, rect, count=1):
    """A click in the middle of `rect`, an element's box as the page measured it."""
    info = shell.info()
    shell.probe("click", info["x"] + rect["x"] + rect["width"] // 2, info["y"] + rect["y"] + rect["height"] // 2,
                count)


def windows_of(shell):
    return shell.probe("windows", shell.process.pid)["windows"]


def shows_shell_page(shell):
    return shell.probe("count-colour", shell.window, SHELL_PAGE_BANNER)["count"] > 0


@on_desktop
def case_new_window(bench: Bench):
    """A link with a target and a script run by a click each open a window of their own, with
    the page's title and the product's icon, whose page gets no bridge and whose calls the shell
    refuses as from a web view it does not know; neither page is scripted through the other
    (no window.opener, no handle); a script with no click behind it opens nothing; the window
    closes when its page asks, and the shell ends with its own window all the same."""
    shell, ready = start_on_page(bench, "/e2e/new_window.html")
    check_equal(ready["unaskedOpened"], False, "a window opened by a script on its own")
    main_icon = shell.probe("wm", shell.window)["icon_sizes"]

    click_in_page(shell, ready["script"])
    scripted = bench.site.wait_report(lambda r: r.get("page") == "child" and r.get("via") == "script",
                                      what="the page of the window the script opened")
    check_equal((scripted["bridge"], scripted["handler"], scripted["ipc"]), ("undefined", False, UNKNOWN_WEBVIEW),
                "what the scripted window was given")
    check_equal(scripted["openerTitle"], None, "window.opener of a scripted window")
    opened = bench.site.wait_report(lambda r: r.get("event") == "opened", what="window.open's answer")
    check_equal(opened["handle"], False, "a handle on the new window in the opener")
    # It closed itself, as its page asked.
    wait_until(lambda: windows_of(shell) == [shell.window], "the scripted window closing itself")

    click_in_page(shell, ready["link"])
    child = bench.site.wait_report(lambda r: r.get("page") == "child" and r.get("via") == "link",
                                   what="the page of the window the link opened")
    check_equal(child["bridge"], "undefined", "the bridge in the new window")
    check_equal(child["handler"], False, "a message handler in the new window")
    check_equal(child["ipc"], UNKNOWN_WEBVIEW, "a call from the new window")
    check_equal(child["openerTitle"], None, "window.opener of a link's window")
    opened = wait_until(lambda: [w for w in windows_of(shell) if w != shell.window], "a second window")
    check_equal(len(opened), 1, "windows the link opened")
    new_window = opened[0]
    wait_until(lambda: shell.probe("info", new_window)["title"] == "Orlith end-to-end: a window a page opened",
               "the new window's title following its page")
    view = shell.probe("wm", new_window)
    check(view["managed"], "the window manager does not list the new window")
    check_equal(view["icon_sizes"], main_icon, "the new window's icon sizes")
    check_equal(shell.info()["title"], TITLE, "the shell window's title")
    # The shell ends with its own window, the page's window open or not.
    close_and_expect_exit(shell)


@on_desktop
def case_download_keeps_files(bench: Bench):
    """Two exports of one name go to the download folder (made on first use) as two files; the
    first, edited by the user in between, is left as the user left it."""
    shell, ready = start_on_page(bench, "/e2e/download.html")
    folder = bench.scratch / "home" / "Downloads"
    first, second = folder / "report.csv", folder / "report (1).csv"

    click_in_page(shell, ready["button"])
    wait_until(lambda: first.exists() and first.read_text() == "export 1\n", "the first export saved")
    first.write_text("edited by the user\n")
    time.sleep(0.2)

    click_in_page(shell, ready["button"])
    bench.site.wait_report(lambda r: r.get("event") == "exported" and r["n"] == 2, what="the second export")
    wait_until(lambda: second.exists() and second.read_text() == "export 2\n", "the second export saved")
    check_equal(first.read_text(), "edited by the user\n", "the edited first export")
    check_equal(sorted(p.name for p in folder.iterdir()), ["report (1).csv", "report.csv"], "the download folder")
    close_and_expect_exit(shell)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
