#!/usr/bin/env python3
"""The real round trip of an invoke, in the GTK shell against the stand-in site, compared with
the engine's bare round trips on the same transport in the same run: `bare` carries the same
bytes as the invoke with nothing of the shell in between, `minimal` is the smallest exchange.

    run_roundtrip.py --build-dir BUILD [--rounds N]

Prints median and p99 of each and the ratios; exit status 1 when a measurement fails.
"""
from __future__ import annotations

import argparse
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import Bench, Failure  # noqa: E402


def measure(bench: Bench, transport: str, rounds: int, same: bool):
    query = f"?rounds={rounds}" + ("&csp=block-ipc" if transport == "message" else "") + ("&check=same" if same else "")
    bench.site.set_login_redirect("/e2e/roundtrip.html" + query)
    shell = bench.start_shell(home_name=f"home-{transport}")
    report = bench.site.wait_report(lambda r: r.get("page") == "roundtrip", timeout=600,
                                    what=f"{transport} round trips")
    shell.close()
    shell.wait_exit()
    if "error" in report:
        raise Failure(f"{transport}: {report['error']}")
    return report["result"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--rounds", type=int, default=200, help="batches of 50 calls of each kind")
    parser.add_argument("--same", action="store_true",
                        help="measure the bare round trip against itself, to see the method's spread")
    args = parser.parse_args()
    build = args.build_dir.resolve()
    results = {}
    with Bench(build, executable=build / "bench" / "orlith-roundtrip-bench") as bench:
        for transport in ("http", "message"):
            results[transport] = measure(bench, transport, args.rounds, args.same)
    def us(ms):
        return f"{ms * 1000:6.0f} us"

    for transport, result in results.items():
        invoke = result["invoke"]
        print(f"{transport}: {invoke['batches']} batches of {invoke['batch']} calls of each kind")
        for kind in ("invoke", "bare", "minimal"):
            figures = result[kind]
            line = f"  {kind:8} median {us(figures['median_ms'])}  p99 {us(figures['p99_ms'])}"
            if kind != "invoke":
                line += (f"  | invoke / {kind}: median {invoke['median_ms'] / figures['median_ms']:.3f}"
                         f"  p99 {invoke['p99_ms'] / figures['p99_ms']:.3f}")
            print(line)
    print(json.dumps(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
