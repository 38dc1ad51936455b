"""End-to-end cases of the desktop shell on a desktop as a person has it: a window manager that
frames the window and an XSETTINGS daemon that holds the theme (harness.Desktop). Each case is
marked to run on that desktop; e2e_cases.py runs them like its other cases."""
from __future__ import annotations

from pathlib import Path

from harness import ROOT, SCREEN, Bench, check, check_equal, close_and_expect_exit
from png_reader import decode_png

TITLE = "Orlith - Business Management Platform"
DESKTOP_ID = "com.orlith.cloud"
SIZE = (1400, 900)
MIN_SIZE = (1024, 700)
MAXIMIZED = ["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"]
# The marked strip along the top of pages/desktop.html, 96 px high.
DRAG_STRIP_Y = 48


def on_desktop(case):
    case.desktop = True
    return case


def start_on_page(bench: Bench, page: str):
    bench.site.set_login_redirect(page)
    shell = bench.start_shell()
    ready = bench.site.wait_report(lambda r: r.get("event") == "ready", what="the page's ready report")
    return shell, ready


def wait_event(bench: Bench, name: str, what: str, matches=lambda payload: True):
    return bench.site.wait_report(lambda r: r.get("event") == name and matches(r.get("payload")), what=what)


@on_desktop
def case_desktop_frame(bench: Bench):
    """The window as the window manager shows it: framed and titled with the product's title,
    its icon the product's, its class the desktop entry's, at its size and within its limits."""
    shell = bench.start_shell()
    shell.wait_for_marker()
    view = shell.probe("wm", shell.window)
    check_equal(view["window_manager"], "Openbox", "window manager")
    check(view["managed"], "the window manager does not list the window among its clients")
    check_equal(view["net_wm_name"], TITLE, "_NET_WM_NAME")
    check_equal(view["wm_class"], [DESKTOP_ID, DESKTOP_ID], "WM_CLASS")
    left, right, top, bottom = view["frame_extents"] or (0, 0, 0, 0)
    check(top > bottom and top >= 10, f"no title bar in the frame: extents {view['frame_extents']}")

    check([32, 32] in view["icon_sizes"], f"no 32 px window icon: {view['icon_sizes']}")
    icon = shell.probe("icon", shell.window, 32)
    shown = bytes.fromhex(icon["argb"])
    width, height, _, _, _, expected = decode_png((ROOT / "resources" / "icons" / "32x32.png").read_bytes())
    check_equal((icon["width"], icon["height"]), (width, height), "icon size")
    # The window manager's pixels are ARGB, the file's RGBA.
    differing = sum(1 for i in range(0, len(expected), 4)
                    if shown[i:i + 4] != expected[i + 3:i + 4] + expected[i:i + 3])
    check_equal(differing, 0, "pixels of the window icon unlike the product's 32 px icon")

    info = shell.info()
    check_equal((info["width"], info["height"]), SIZE, "client size under the window manager")
    check_equal((info["min_width"], info["min_height"]), MIN_SIZE, "minimum size")
    # The frame, not only the client, lies wholly on the screen.
    check(info["x"] - left >= 0 and info["y"] - top >= 0 and
          info["x"] + info["width"] + right <= SCREEN[0] and info["y"] + info["height"] + bottom <= SCREEN[1],
          f"the framed window is off the screen: {info}, extents {view['frame_extents']}")
    close_and_expect_exit(shell)


@on_desktop
def case_desktop_maximize(bench: Bench):
    """Maximised by the window manager (as its title bar's button does) and by the page's own
    toggle (a double press on its marked strip), the window changes for real and the page sees
    every change with the maximised state."""
    shell, ready = start_on_page(bench, "/e2e/desktop.html")
    check_equal(ready["maximized"], False, "maximised at start")
    check_equal(ready["size"], {"width": SIZE[0], "height": SIZE[1]}, "size at start")

    def is_larger(payload):
        return payload["width"] > SIZE[0] and payload["height"] > SIZE[1]

    shell.probe("wm-state", shell.window, "add", *MAXIMIZED)
    grown = bench.site.wait_report(
        lambda r: r.get("event") == "resize" and r["maximized"] and is_larger(r["payload"]),
        what="a resize to the maximised size, maximised")
    check(set(MAXIMIZED) <= set(shell.probe("wm", shell.window)["state"]), "the window manager's state")
    info = shell.info()
    check_equal({"width": info["width"], "height": info["height"]}, grown["payload"], "maximised size on screen")

    # The page's toggle: restore, then maximise again.
    for maximized, size_matches in ((False, lambda p: p == {"width": SIZE[0], "height": SIZE[1]}),
                                    (True, lambda p: p == grown["payload"])):
        bench.site.clear_reports()
        info = shell.info()
        shell.probe("click", info["x"] + info["width"] // 2, info["y"] + DRAG_STRIP_Y, 2)
        bench.site.wait_report(
            lambda r: r.get("event") == "resize" and r["maximized"] == maximized and size_matches(r["payload"]),
            what=f"a resize {'to' if maximized else 'from'} the maximised size after a double press")
        state = set(shell.probe("wm", shell.window)["state"])
        check_equal(set(MAXIMIZED) <= state, maximized, "maximised in the window manager's state")
    close_and_expect_exit(shell)


@on_desktop
def case_desktop_min_size(bench: Bench):
    """The window manager resizes the window when asked, but not below its minimum size."""
    shell, _ = start_on_page(bench, "/e2e/desktop.html")
    for asked, expected in (((1200, 800), (1200, 800)), ((600, 400), MIN_SIZE)):
        shell.probe("wm-resize", shell.window, *asked)
        payload = {"width": expected[0], "height": expected[1]}
        wait_event(bench, "resize", f"a resize to {expected} after asking for {asked}", lambda p: p == payload)
        info = shell.info()
        check_equal((info["width"], info["height"]), expected, f"size on screen after asking for {asked}")
    close_and_expect_exit(shell)


@on_desktop
def case_desktop_file_drop(bench: Bench):
    """Files dragged from another program (an XDND source) reach the page as drag events: the
    paths on entering and dropping, the position as the pointer moves; a drag taken away leaves."""
    shell, _ = start_on_page(bench, "/e2e/desktop.html")
    files = [bench.scratch / "quarterly report.pdf", bench.scratch / "naïve café.txt"]
    for file in files:
        file.write_text("dropped")
    paths = [str(file) for file in files]
    points = [(300, 300), (400, 350), (500, 400)]

    shell.probe("drag", shell.window, "drop", "/".join(f"{x},{y}" for x, y in points), *paths)
    entered = wait_event(bench, "drag-enter", "drag-enter")
    check_equal(entered["payload"]["paths"], paths, "paths on entering")
    wait_event(bench, "drag-over", "drag-over at the second point",
               lambda p: p == {"position": {"x": 400, "y": 350}})
    dropped = wait_event(bench, "drag-drop", "drag-drop")
    check_equal(dropped["payload"], {"paths": paths, "position": {"x": 500, "y": 400}}, "the drop")

    bench.site.clear_reports()
    shell.probe("drag", shell.window, "leave", "200,200/250,220", paths[0])
    check_equal(wait_event(bench, "drag-enter", "drag-enter of the second drag")["payload"]["paths"],
                paths[:1], "paths of the second drag")
    check_equal(wait_event(bench, "drag-leave", "drag-leave")["payload"], None, "drag-leave payload")
    close_and_expect_exit(shell)


@on_desktop
def case_desktop_theme(bench: Bench):
    """A change of the desktop's theme reaches the page as a theme event."""
    shell, ready = start_on_page(bench, "/e2e/desktop.html")
    check_equal(ready["theme"], "light", "theme at start")
    for theme, expected in (("Adwaita-dark", "dark"), ("Adwaita", "light")):
        bench.desktop.set_theme(theme)
        wait_event(bench, "theme-changed", f"theme-changed to {expected}", lambda p: p == expected)
    close_and_expect_exit(shell)


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}
