#!/usr/bin/env python3
"""End-to-end cases of the desktop shell in a real GTK window with a WebKitGTK web view.

    e2e_cases.py --build-dir BUILD CASE     runs one case; exit status 0 when it passes
    e2e_cases.py --list                     names the cases

Each case starts its own virtual display, the stand-in site and the shell, so every case is one
process that ctest limits in time. The stand-in listens on the fixed ports the stand-in build
opens, so cases run one at a time.
"""
from __future__ import annotations

import argparse
import sys
import time
import traceback
from pathlib import Path

import desktop_cases
import engine_cases
import package_cases
from harness import MARKER, SCREEN, Bench, Failure, check, check_equal, close_and_expect_exit

TITLE = "Orlith - Business Management Platform"
SIZE = (1400, 900)
MIN_SIZE = (1024, 700)
ALL_CODES = ", ".join(str(code) for code in range(1, 24))


def case_startup(bench: Bench):
    """Start-up to the login page: the window's title, size, minimum size and place."""
    shell = bench.start_shell()
    info = shell.info()
    check_equal(info["title"], TITLE, "window title")
    check_equal((info["width"], info["height"]), SIZE, "window size")
    check_equal((info["min_width"], info["min_height"]), MIN_SIZE, "minimum size")
    check_equal((info["x"], info["y"]), ((SCREEN[0] - SIZE[0]) // 2, (SCREEN[1] - SIZE[1]) // 2),
                "centred position")
    shell.wait_for_marker()
    close_and_expect_exit(shell)


def case_screenshot(bench: Bench):
    """The login page as it shows: not blank, the marker banner across the top."""
    shell = bench.start_shell()
    shell.wait_for_marker()
    time.sleep(0.5)  # let the rest of the page paint
    shot = shell.probe("screenshot", shell.window, bench.scratch / "login.png")
    check(shot["distinct_colours"] >= 8, f"the window looks blank: {shot}")
    marker = dict(shot["top_colours"]).get(MARKER, 0)
    # The banner spans the width and is at least 96 pixels high.
    check(marker >= SIZE[0] * 90, f"the marker banner is missing or small: {marker} pixels")
    close_and_expect_exit(shell)


def expected_family_results(home: Path):
    return {
        "app name": "Orlith",
        "app version": "1.0.0",
        "app identifier": "com.orlith.cloud",
        "unknown command": Failure("Command hello not found"),
        "window title": TITLE,
        "window inner size": {"width": SIZE[0], "height": SIZE[1]},
        "window scale factor": 1,
        "window of another label": Failure("window not found"),
        "window set_title refused": Failure("Command plugin:window|set_title not allowed by ACL"),
        "webview size": {"width": SIZE[0], "height": SIZE[1]},
        "webview of another label": Failure("webview not found"),
        "path app data": str(home / ".local" / "share" / "com.orlith.cloud"),
        "path unknown code": Failure("invalid args `directory` for command `resolve_directory`: "
                                     f"invalid value: 99, expected one of: {ALL_CODES}"),
        "path join": "a/c",
        "path sep": "/",
        "image size": {"width": 1, "height": 1},
        "resources close": None,
        "event round trip": {"n": 7},
    }


def check_families(report, expected_results, screen=SCREEN):
    """The families page's report against `expected_results` (the answers that differ by
    platform) and what every platform answers alike."""
    results = report["results"]
    for name, expected in expected_results.items():
        check(name in results, f"{name}: no result")
        got = results[name]
        if isinstance(expected, Failure):
            check_equal(got, {"ok": False, "error": str(expected)}, name)
        else:
            check_equal(got, {"ok": True, "value": expected}, name)
    monitor = results["window primary monitor"]
    check(monitor["ok"], f"primary monitor: {monitor}")
    check_equal(monitor["value"]["size"], {"width": screen[0], "height": screen[1]}, "primary monitor size")
    webviews = results["webview all"]
    check(webviews["ok"] and "main" in webviews["value"],
          f"webview all: {webviews}")
    image = results["image new"]
    check(image["ok"] and isinstance(image["value"], int), f"image new: {image}")
    check_equal(results["image size after close"],
                {"ok": False, "error": f"The resource id {image['value']} is invalid."}, "closed image")
    menu = results["menu new"]
    check(menu["ok"] and isinstance(menu["value"], list) and len(menu["value"]) == 2, f"menu new: {menu}")
    check(results["menu items"]["ok"], f"menu items: {results['menu items']}")


def run_families(bench: Bench, query=""):
    bench.site.set_login_redirect("/e2e/families.html" + query)
    shell = bench.start_shell()
    report = bench.site.wait_report(lambda r: r.get("page") == "families", what="families report")
    check_families(report, expected_family_results(bench.scratch / "home"))
    close_and_expect_exit(shell)
    return report


def case_families_http(bench: Bench):
    """Every command family from the page over the HTTP transport."""
    report = run_families(bench)
    check_equal(report["blocked"], [], "fetches the page's policy blocked")


def case_families_messages(bench: Bench):
    """The same calls when the page may not fetch the ipc scheme: posted messages carry them."""
    report = run_families(bench, "?csp=block-ipc")
    check(report["blocked"] and all(uri.startswith("ipc:") for uri in report["blocked"]),
          f"the HTTP transport was not blocked: {report['blocked']}")


def case_resize_event(bench: Bench):
    """A resize of the window reaches the page as an event with the new size."""
    bench.site.set_login_redirect("/e2e/window_events.html")
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("event") == "ready", what="ready report")
    check_equal(ready["size"], {"width": SIZE[0], "height": SIZE[1]}, "size before")
    shell.probe("resize", shell.window, 1200, 800)
    event = bench.site.wait_report(
        lambda r: r.get("event") == "resize" and r["payload"] == {"width": 1200, "height": 800},
        what="resize event to 1200x800")
    check_equal(event["payload"], {"width": 1200, "height": 800}, "resize payload")
    check_equal((shell.info()["width"], shell.info()["height"]), (1200, 800), "size after")
    close_and_expect_exit(shell)


def case_close_with_listener(bench: Bench):
    """A close-requested listener keeps the window open; without it the next close ends the shell."""
    bench.site.set_login_redirect("/e2e/window_events.html?hold-close")
    shell = bench.start_shell()
    bench.site.wait_report(lambda r: r.get("event") == "ready", what="ready report")
    shell.close()
    bench.site.wait_report(lambda r: r.get("event") == "close-requested", what="close-requested event")
    time.sleep(0.5)
    check(shell.process.poll() is None, "the shell exited although the page took the close over")
    check(shell.info()["viewable"], "the window went away although the page took the close over")
    # The page removed its listener when it got the event.
    close_and_expect_exit(shell)


def case_menu_shortcut(bench: Bench):
    """A native menu bar the page builds: its item's shortcut, typed on the keyboard, reaches the
    page as an activation with the item's id."""
    bench.site.set_login_redirect("/e2e/menu.html")
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("page") == "menu", what="menu report")
    check("error" not in ready, f"the page could not build its menu: {ready}")
    info = shell.info()
    # Keys go to the window under the pointer when no window manager hands out the focus.
    shell.probe("warp", info["x"] + info["width"] // 2, info["y"] + info["height"] // 2)
    shell.probe("key", "ctrl+shift+e")
    activated = bench.site.wait_report(lambda r: r.get("event") == "activated", what="menu activation")
    check_equal(activated["id"], "e2e.export", "activated item")
    close_and_expect_exit(shell)


def case_cookies_survive_restart(bench: Bench):
    """Signed in once, the shell opens the app page straight away after a restart."""
    bench.site.set_login_redirect("/e2e/sign_in.html")
    first = bench.start_shell()
    app = bench.site.wait_report(lambda r: r.get("page") == "app", what="app page after signing in")
    check_equal(app["results"]["name"], "Orlith", "the demo page's app name")
    close_and_expect_exit(first)

    # No more help from the site: only the stored cookie can lead past the sign-in page now.
    bench.site.set_login_redirect(None)
    second = bench.start_shell()
    bench.site.wait_report(lambda r: r.get("page") == "app", what="app page after the restart")
    close_and_expect_exit(second)


def case_remote_page_refused(bench: Bench):
    """A page of another origin in the window gets the bridge's refusals, not answers."""
    bench.site.set_login_redirect("/e2e/go_remote.html")
    shell = bench.start_shell()
    report = bench.site.wait_report(lambda r: r.get("page") == "remote", what="remote page report")
    results = {r["cmd"]: r for r in report["results"]}
    for cmd in ("plugin:app|name", "plugin:window|inner_size"):
        check(cmd in results, f"{cmd}: no result")
        check_equal(results[cmd].get("ok"), False, f"{cmd} from a remote page")
        check_equal(results[cmd].get("error"), f"Command {cmd} not allowed by ACL", f"{cmd} refusal")
    close_and_expect_exit(shell)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
CASES.update(desktop_cases.CASES)
CASES.update(engine_cases.CASES)
CASES.update(package_cases.CASES)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", type=Path)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if not args.build_dir or args.case not in CASES:
        parser.error(f"give --build-dir and one of: {', '.join(CASES)}")
    try:
        case = CASES[args.case]
        # Cases marked for it run on a desktop with a window manager; the rest on a bare display.
        with Bench(args.build_dir.resolve(), desktop=getattr(case, "desktop", False)) as bench:
            try:
                case(bench)
            except Failure:
                for shell in bench.shells:
                    print("shell stderr:\n  " + "\n  ".join(shell.stderr), file=sys.stderr)
                status = bench.display.process.poll()
                if status is not None:
                    print(f"Xvfb ended with status {status}:\n{bench.display.log_text()[-3000:]}",
                          file=sys.stderr)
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
