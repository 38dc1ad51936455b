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
    """Two exports of one name go to the download folder (made on first use) as two files, each
    with a notice above the page; the first, edited by the user in between, is left as the user
    left it."""
    shell, ready = start_on_page(bench, "/e2e/download.html")
    folder = bench.scratch / "home" / "Downloads"
    first, second = folder / "report.csv", folder / "report (1).csv"

    click_in_page(shell, ready["button"])
    wait_until(lambda: first.exists() and first.read_text() == "export 1\n", "the first export saved")
    bench.site.wait_report(lambda r: r.get("event") == "resize" and r["height"] < ready["height"],
                           what="a notice of the download above the page")
    first.write_text("edited by the user\n")
    time.sleep(0.2)

    click_in_page(shell, ready["button"])
    bench.site.wait_report(lambda r: r.get("event") == "exported" and r["n"] == 2, what="the second export")
    wait_until(lambda: second.exists() and second.read_text() == "export 2\n", "the second export saved")
    check_equal(first.read_text(), "edited by the user\n", "the edited first export")
    check_equal(sorted(p.name for p in folder.iterdir()), ["report (1).csv", "report.csv"], "the download folder")
    close_and_expect_exit(shell)


def descendants(pid):
    """The processes below `pid`, from /proc: {pid: command name}."""
    parents, names = {}, {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # "pid (name) state ppid ...": the name may hold spaces and brackets.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        parents[int(entry.name)] = int(stat[stat.rindex(")") + 2:].split()[1])
        names[int(entry.name)] = name
    found, frontier = {}, [pid]
    while frontier:
        parent = frontier.pop()
        for child, its_parent in parents.items():
            if its_parent == parent and child not in found:
                found[child] = names[child]
                frontier.append(child)
    return found


def web_processes(shell):
    """The shell's web content processes (the kernel keeps 15 characters of their name)."""
    return [pid for pid, name in descendants(shell.process.pid).items() if name.startswith("WebKitWebProces")]


def namespace(pid, kind):
    return os.readlink(f"/proc/{pid}/ns/{kind}")


@on_desktop
def case_web_process_sandboxed(bench: Bench):
    """The page's web process runs in WebKit's sandbox: namespaces of its own (processes, mounts,
    network), not the shell's."""
    shell, _ = start_on_page(bench, "/e2e/crash.html")
    renderers = wait_until(lambda: web_processes(shell), "a web process")
    for pid in renderers:
        for kind in ("pid", "mnt", "net"):
            check(namespace(pid, kind) != namespace(shell.process.pid, kind),
                  f"web process {pid} shares the shell's {kind} namespace")
    close_and_expect_exit(shell)


@on_desktop
def case_renderer_crash_loop_stops(bench: Bench):
    """A renderer that ends is replaced and the page loaded again with a note above it, three
    times within a minute; the fourth time the page stays stopped, and the shell's own page says
    so in its place."""
    shell, first = start_on_page(bench, "/e2e/crash.html")
    for round_ in range(1, 4):
        for pid in wait_until(lambda: web_processes(shell), f"a web process before end {round_}"):
            os.kill(pid, signal.SIGKILL)
        again = bench.site.wait_report(lambda r: r.get("event") == "ready", what=f"the page again after end {round_}")
        # The note takes room above the page.
        check(again["height"] < first["height"], f"no note above the page after end {round_}: {again}")
    bench.site.clear_reports()
    for pid in wait_until(lambda: web_processes(shell), "a web process before the last end"):
        os.kill(pid, signal.SIGKILL)
    wait_until(lambda: shows_shell_page(shell), "the page saying it stopped")
    check(not any(r.get("event") == "ready" for r in bench.site._reports),
          "the page was loaded again after the fourth end")
    check("the web content process keeps ending; the page is not loaded again" in shell.stderr,
          f"no line about the stop: {shell.stderr}")
    close_and_expect_exit(shell)


class ComingBackSite:
    """A site on a loopback port of its own that refuses connections until it comes back, then
    serves one page with the marker banner. The port is held from the start (bound, not yet
    listening), so nothing else takes it in between."""

    PAGE = (b"<!doctype html><meta charset=utf-8><title>back</title>"
            b"<div style='background:#128C7E;height:96px'></div><p>the site is back</p>")

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.url = f"http://127.0.0.1:{self.socket.getsockname()[1]}/back"
        self.requests = []
        self._thread = None

    def come_back(self):
        self.socket.listen()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(10)
                request = b""
                try:
                    while b"\r\n\r\n" not in request and len(request) < 65536:
                        chunk = connection.recv(4096)
                        if not chunk:
                            break
                        request += chunk
                    self.requests.append(request.split(b"\r\n", 1)[0].decode("latin-1"))
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                       + f"Content-Length: {len(self.PAGE)}\r\n\r\n".encode() + self.PAGE)
                except OSError:
                    pass

    def close(self):
        self.socket.close()


@on_desktop
def case_error_page_retries(bench: Bench):
    """A site that cannot be reached shows the shell's own page in place of the page, which loads
    the page again by itself once the site is back; a certificate the engine refuses shows it
    too, and the page behind it is never shown."""
    site = ComingBackSite()
    try:
        bench.site.set_login_redirect("/e2e/go_to.html?to=" + site.url)
        shell = bench.start_shell()
        wait_until(lambda: shows_shell_page(shell), "the page saying the site cannot be reached")
        check_equal(site.requests, [], "requests while the site was away")
        site.come_back()
        wait_until(lambda: site.requests, "the page loaded again once the site was back")
        check_equal(site.requests[0], "GET /back HTTP/1.1", "the request the page sent again")
        shell.wait_for_marker()
        check(not shows_shell_page(shell), "the shell's page stayed after the site came back")
        close_and_expect_exit(shell)
    finally:
        site.close()

    # The stand-in's certificate is trusted for its own name alone, not for its address.
    bench.site.set_login_redirect("/e2e/go_to.html?to=https://127.0.0.1:47443/e2e/crash.html")
    shell = bench.start_shell(home_name="second-home")
    wait_until(lambda: shows_shell_page(shell), "the page saying the connection is not secure")
    check(not any(r.get("page") == "crash" for r in bench.site._reports), "the page behind the certificate ran")
    close_and_expect_exit(shell)


@on_desktop
def case_browser_keys(bench: Bench):
    """The browser keys: Ctrl+F opens a find bar that takes the keyboard and finds text far down
    the page, Escape gives the keyboard back; F5 reloads; a menu item's Ctrl+R goes to the menu,
    not to reloading; Alt+Left and Alt+Right, and the mouse's back and forward buttons, go back
    and forward; Ctrl+P opens the print dialog."""
    shell, ready = start_on_page(bench, "/e2e/keys.html")
    check("error" not in ready, f"the page could not build its menu: {ready}")
    info = shell.info()
    # The keyboard goes to the page: the pointer over it, a click on an empty spot.
    shell.probe("warp", info["x"] + 700, info["y"] + 600)
    shell.probe("click", info["x"] + 700, info["y"] + 600)

    def event(name, what, matches=lambda r: True):
        return bench.site.wait_report(lambda r: r.get("page") == "keys" and r.get("event") == name and matches(r),
                                      what=what)

    def loaded(step, what):
        return event("ready", what, lambda r: r["step"] == step)

    shell.probe("key", "ctrl+f")
    event("blur", "the page giving the keyboard to the find bar")
    for letter in "zebra":
        shell.probe("key", letter)
    event("scroll", "the page scrolled to what the find bar found", lambda r: r["y"] > 2000)
    shell.probe("key", "Escape")
    event("focus", "the keyboard back in the page")
    bench.site.clear_reports()

    shell.probe("key", "F5")
    check_equal(loaded("1", "the page after F5")["loads"], 2, "loads after F5")
    shell.probe("key", "ctrl+r")
    check_equal(event("activated", "the menu item of Ctrl+R")["id"], "e2e.refresh", "the item Ctrl+R activated")

    shell.probe("key", "n")
    loaded("2", "the second page")
    shell.probe("key", "alt+Left")
    # The first load, F5, the second page, back: Ctrl+R, the menu's, reloaded nothing.
    check_equal(loaded("1", "the first page after Alt+Left")["loads"], 4, "loads when back on the first page")
    shell.probe("key", "alt+Right")
    loaded("2", "the second page after Alt+Right")
    # The mouse's back and forward buttons.
    shell.probe("click", info["x"] + 700, info["y"] + 600, 1, 8)
    loaded("1", "the first page after the back button")
    shell.probe("click", info["x"] + 700, info["y"] + 600, 1, 9)
    loaded("2", "the second page after the forward button")

    shell.probe("key", "ctrl+p")
    dialog = wait_until(lambda: [w for w in windows_of(shell) if w != shell.window], "the print dialog")
    shell.probe("close", dialog[0])
    wait_until(lambda: windows_of(shell) == [shell.window], "the print dialog closing")
    close_and_expect_exit(shell)


# Where the prompt's Allow button sits, from the right edge of the window, on the test desktop's
# theme and font (the buttons are Allow, Block and the close button, in that order).
ALLOW_FROM_RIGHT = 189


@on_desktop
def case_permission_prompt(bench: Bench):
    """A site that asks for notifications is asked about in a prompt above the page, and waits
    for the answer; Allow grants it, and the answer holds for the rest of the run: the page
    loaded again is answered at once, with no prompt."""
    shell, ready = start_on_page(bench, "/e2e/permission.html")
    check_equal(ready["permission"], "default", "the permission at first")
    click_in_page(shell, ready["button"])
    shown = bench.site.wait_report(lambda r: r.get("event") == "resize" and r["height"] < ready["height"],
                                   what="a prompt taking room above the page")
    check(not any(r.get("event") == "answered" for r in bench.site._reports),
          f"the request was answered before the user was asked: {bench.site._reports}")
    info = shell.info()
    bar = ready["height"] - shown["height"]
    shell.probe("click", info["x"] + info["width"] - ALLOW_FROM_RIGHT, info["y"] + bar // 2)
    answered = bench.site.wait_report(lambda r: r.get("event") == "answered", what="the answer")
    check_equal((answered["answer"], answered["permission"]), ("granted", "granted"), "the answer after Allow")
    bench.site.wait_report(lambda r: r.get("event") == "resize" and r["height"] == ready["height"],
                           what="the prompt going")

    bench.site.clear_reports()
    # The keyboard is back in the page once the prompt is answered.
    shell.probe("key", "F5")
    again = bench.site.wait_report(lambda r: r.get("event") == "ready", what="the page loaded again")
    click_in_page(shell, again["button"])
    answered = bench.site.wait_report(lambda r: r.get("event") == "answered", what="the answer the second time")
    check_equal(answered["answer"], "granted", "the answer the second time")
    check(not any(r.get("event") == "resize" for r in bench.site._reports), "the user was asked a second time")
    close_and_expect_exit(shell)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
