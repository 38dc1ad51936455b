#!/usr/bin/env python3
"""Round trips of calls in the GTK shell against the stand-in site, each compared with its bare
twin in the same run: the same bytes moved the same way through the same engine with nothing of
the shell in between (bare_exchanges.hpp). The page (tests/e2e/pages/roundtrip.js) alternates
the shell's call, its twin and the twin again batch by batch; the twin against itself (A/A)
shows the method's own spread. The same bare exchanges then run in a standalone WebKitGTK
program with no shell code (bare-webkitgtk-roundtrip), as an outside reference.

    run_roundtrip.py --build-dir BUILD [--cases small,path,path16,path64,event,bytes]
                     [--transports http,message] [--rounds N] [--large-rounds N] [--huge-rounds N]
                     [--batch-ms T] [--passes N] [--no-standalone]

Cases: small (plugin:app|name; in the shell also the shell's own page scripts run on a stand-in
window over the bare channel, whose rows split the small call's cost into its page side and its
native side), path (1 MiB in and out through plugin:path|normalize), path16
and path64 (the same with 16 and 64 MiB, one call a batch; their cost per MiB is set against the
1 MiB case's, and the shell process's peak resident memory is given for each run), event
(a 1 MiB plugin:event|emit to the page's own listener; its twin's script has the shape of the
shell's delivery script, a call of the receiver if it exists with the event and a list of ids,
and a second row compares with a one-argument call, which the engine reads on its fast path for
JSON with padding), bytes (plugin:image|rgba of a 256 x 256 image: its 256 KiB of bytes answered
as 0.9 MiB of JSON, no command answering with raw bytes). With several passes the shell and the
standalone program take turns, pass by pass, and
their batches are pooled. Prints one table of medians, p99 and ratios, then the figures as
JSON; exit status 1 when a measurement fails.
"""
from __future__ import annotations

import argparse
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path
from urllib.parse import urlencode

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import Bench, Failure, program_environment  # noqa: E402

CASES = ("small", "path", "path16", "path64", "event", "bytes")
PATH_MIB = {"path": 1, "path16": 16, "path64": 64}
TRANSPORTS = ("http", "message")
CASE_TITLES = {
    "small": "small (plugin:app|name)",
    "path": "1 MiB in and out (plugin:path|normalize)",
    "path16": "16 MiB in and out (plugin:path|normalize)",
    "path64": "64 MiB in and out (plugin:path|normalize)",
    "event": "1 MiB event to own listener (plugin:event|emit)",
    "bytes": "image bytes answered, 0.9 MiB (plugin:image|rgba)",
}
PAGE_TIMEOUT_S = 900


def page_query(args, transport: str, batches=None) -> str:
    """The page's query; `batches` (case to calls per batch) makes the standalone program batch
    its calls as the shell's run did, and marks the run as the standalone one."""
    query = {"cases": ",".join(args.cases), "rounds": args.rounds, "large_rounds": args.large_rounds,
             "huge_rounds": args.huge_rounds, "batch_ms": args.batch_ms}
    if transport == "message":
        query["csp"] = "block-ipc"
    if batches is not None:
        query["standalone"] = "1"
        query.update({f"batch_{case}": batch for case, batch in batches.items()})
    return urlencode(query, safe=",")


def wait_results(bench: Bench, program: str, transport: str):
    report = bench.site.wait_report(lambda r: r.get("page") == "roundtrip", timeout=PAGE_TIMEOUT_S,
                                    what=f"{program} {transport} round trips")
    if "error" in report:
        raise Failure(f"{program} {transport}: {report['error']}")
    return report["results"]


def measure_shell(bench: Bench, args, transport: str):
    bench.site.set_login_redirect("/e2e/roundtrip.html?" + page_query(args, transport))
    shell = bench.start_shell(home_name=f"home-{transport}")
    results = wait_results(bench, "shell", transport)  # on failure the bench stops the shell
    peak = peak_resident_mib(shell.process.pid)
    shell.close()
    shell.wait_exit()
    return results, peak


def measure_standalone(bench: Bench, args, transport: str, build: Path, batches):
    """The bare program on the same display and site, batching as `batches` says; ended by its
    PID when the page reported."""
    home = bench.scratch / f"standalone-{transport}"
    env = program_environment(bench.display, home)
    url = (f"https://localhost:{bench.site.server.port}/e2e/roundtrip.html?"
           + page_query(args, transport, batches))
    certificate = build / "stand-in" / "certificate.pem"
    log = (home / "stderr.log").open("wb")
    process = subprocess.Popen([str(build / "bench" / "bare-webkitgtk-roundtrip"), url, str(certificate), "localhost"],
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    try:
        return wait_results(bench, "standalone", transport)
    except Failure as failure:
        raise Failure(f"{failure}; its stderr: {(home / 'stderr.log').read_text(errors='replace')[-2000:]}")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        log.close()


def peak_resident_mib(pid: int):
    """The most resident memory the process has had, in MiB; None when it cannot be read."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def load_average() -> str:
    return "/".join(f"{value:.1f}" for value in os.getloadavg())


def pool(passes):
    """One program's passes of one transport as one: per case, the batch sizes seen and every
    kind's batches together."""
    pooled = {}
    for results in passes:
        for case, measured in results.items():
            entry = pooled.setdefault(case, {"batches": set(), "times": {}})
            entry["batches"].add(measured["batch"])
            for kind, times in measured["times"].items():
                entry["times"].setdefault(kind, []).extend(times)
    return pooled


def figures(times):
    ordered = sorted(times)

    def at(quantile):
        return ordered[min(len(ordered) - 1, int(quantile * len(ordered)))]

    return {"median_ms": at(0.5), "p99_ms": at(0.99), "batches": len(ordered)}


def duration(ms: float | None) -> str:
    if ms is None:
        return "-"
    if ms < 10:
        return f"{ms:.3f} ms"
    if ms < 100:
        return f"{ms:.2f} ms"
    return f"{ms:.1f} ms"


def ratio(top: float | None, bottom: float | None) -> str:
    return "-" if top is None or not bottom else f"{top / bottom:.3f}"


def summarise(shell_passes, standalone_passes, cases, transports):
    """The figures of every case and transport: each kind's median and p99, per program."""
    summary = {}
    for transport in transports:
        programs = {"shell": pool(shell_passes[transport]), "standalone": pool(standalone_passes.get(transport, []))}
        for case in cases:
            entry = summary.setdefault(case, {}).setdefault(transport, {})
            for program, pooled in programs.items():
                if case not in pooled:
                    continue
                entry[program] = {kind: figures(times) for kind, times in pooled[case]["times"].items()}
                entry[program]["calls_per_batch"] = sorted(pooled[case]["batches"])
    return summary


def table_rows(summary, cases, transports):
    rows = []
    for case in cases:
        for transport in transports:
            shell = summary[case][transport]["shell"]
            alone = summary[case][transport].get("standalone")
            # Each row: the kind timed, the kind it is set against, the title.
            twins = [("shell", "bare", CASE_TITLES[case])]
            if case == "small":
                twins.append(("shell", "minimal", "small, against the smallest exchange"))
                if "script" in shell:
                    # The page side's share, then the native side's.
                    twins.append(("script", "bare", "small, the shell's page scripts over the bare channel"))
                    twins.append(("shell", "script", "small, the shell against its page scripts over the bare channel"))
            if case == "event":
                twins.append(("shell", "single", "event, against a one-argument call"))
            for kind, twin, title in twins:
                mine, bare = shell[kind], shell[twin]
                reference = alone[twin]["median_ms"] if alone and twin in alone else None
                a_a = kind == "shell" and twin == "bare"
                batch = "/".join(map(str, shell["calls_per_batch"]))
                rows.append([
                    title, transport, f"{batch} x {mine['batches']}",
                    duration(mine["median_ms"]), duration(bare["median_ms"]), ratio(mine["median_ms"], bare["median_ms"]),
                    duration(mine["p99_ms"]), duration(bare["p99_ms"]), ratio(mine["p99_ms"], bare["p99_ms"]),
                    ratio(shell["again"]["median_ms"], bare["median_ms"]) if a_a else "-",
                    duration(reference), ratio(bare["median_ms"], reference),
                    ratio(alone["again"]["median_ms"], alone["bare"]["median_ms"]) if alone and a_a else "-",
                ])
    return rows


def print_table(rows):
    header = ["case", "transport", "calls x batches", "shell median", "bare median", "ratio",
              "shell p99", "bare p99", "p99 ratio", "A/A", "standalone median", "bare/standalone",
              "standalone A/A"]
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    for row in [header] + rows:
        cells = [str(cell).ljust(widths[i]) if i < 2 else str(cell).rjust(widths[i]) for i, cell in enumerate(row)]
        print("  ".join(cells).rstrip())


def print_per_mebibyte(summary, cases, transports):
    """The in-and-out cases' median cost per MiB, each size against 1 MiB, shell and bare twin."""
    sizes = [case for case in cases if case in PATH_MIB]
    if len(sizes) < 2 or "path" not in sizes:
        return
    for transport in transports:
        cells = []
        for program in ("shell", "bare"):
            unit = summary["path"][transport]["shell"][program]["median_ms"] / PATH_MIB["path"]
            for case in sizes:
                per = summary[case][transport]["shell"][program]["median_ms"] / PATH_MIB[case]
                cells.append(f"{program} {PATH_MIB[case]} MiB {per:.2f} ms/MiB ({per / unit:.2f}x)")
        print(f"cost per MiB, {transport}: " + "; ".join(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated, of " + ", ".join(CASES))
    parser.add_argument("--transports", default=",".join(TRANSPORTS), help="comma-separated, of http, message")
    parser.add_argument("--rounds", type=int, default=60, help="batches of 500 calls of each kind, small case")
    parser.add_argument("--large-rounds", type=int, default=60, help="batches of each kind, each large case")
    parser.add_argument("--huge-rounds", type=int, default=8, help="batches of one call of each kind, 16 and 64 MiB cases")
    parser.add_argument("--batch-ms", type=int, default=60,
                        help="a large case's batch holds as many calls as its bare twin makes in this time")
    parser.add_argument("--passes", type=int, default=1,
                        help="runs of each program per transport, taking turns; their batches are pooled")
    parser.add_argument("--no-standalone", action="store_true", help="leave out the standalone WebKitGTK program")
    args = parser.parse_args()
    args.cases = [case for case in args.cases.split(",") if case]
    transports = [transport for transport in args.transports.split(",") if transport]
    for name, chosen, known in (("case", args.cases, CASES), ("transport", transports, TRANSPORTS)):
        unknown = [value for value in chosen if value not in known]
        if unknown or not chosen:
            parser.error(f"unknown {name}: {', '.join(unknown) or '(none)'}")
    build = args.build_dir.resolve()

    shell_passes = {transport: [] for transport in transports}
    standalone_passes = {transport: [] for transport in transports}
    peaks = {transport: [] for transport in transports}
    loads = []
    started = time.monotonic()
    try:
        with Bench(build, executable=build / "bench" / "orlith-roundtrip-bench") as bench:
            for transport in transports:
                for _ in range(args.passes):
                    loads.append(load_average())
                    shell, peak = measure_shell(bench, args, transport)
                    shell_passes[transport].append(shell)
                    peaks[transport].append(peak)
                    if not args.no_standalone:
                        loads.append(load_average())
                        batches = {case: measured["batch"] for case, measured in shell.items()}
                        standalone_passes[transport].append(measure_standalone(bench, args, transport, build, batches))
            loads.append(load_average())
    except Failure as failure:
        print(f"round trips failed: {failure}", file=sys.stderr)
        return 1

    summary = summarise(shell_passes, standalone_passes, args.cases, transports)
    print(f"Round trips in the GTK shell: {time.monotonic() - started:.0f} s, load average (1/5/15 min) "
          f"before each run and at the end: {', '.join(loads)}")
    print("ratio: shell / bare twin. A/A: the bare twin against itself in the same alternation."
          " bare/standalone: the shell's bare twin against the same exchange in the standalone program.")
    print_table(table_rows(summary, args.cases, transports))
    print_per_mebibyte(summary, args.cases, transports)
    print("peak resident memory of the shell process per run (MiB): "
          + ", ".join(f"{t} {'/'.join('-' if p is None else f'{p:.0f}' for p in peaks[t])}" for t in transports))
    summary["peak_rss_mib"] = peaks
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
