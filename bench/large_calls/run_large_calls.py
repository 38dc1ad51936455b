#!/usr/bin/env python3
"""Large calls in the headless host: 1, 16 and 64 MiB in and out (plugin:path|normalize) over
both transports, timed from the request line to the answer line, with the host's peak resident
memory against the payload. The host's own protocol (one JSON line each way) is part of every
figure, so each size also times a line of the same size that the host only reads and refuses
(an unknown op), the floor the protocol alone costs. Besides the wall time, which includes
this script's own reading of each answer, every call is charged the host's CPU time (all its
threads), the cost the shell and its protocol put on the machine. A small call sent right behind
a 64 MiB call shows how long it waits.

    run_large_calls.py --build-dir BUILD [--sizes 1,16,64] [--rounds N]

Prints one table (median seconds per call, CPU per call over all rounds, cost per MiB against
the 1 MiB case) and the figures as JSON; exit status 1 when a call fails.
"""
from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

COMMAND = "plugin:path|normalize"


def big_path(size: int) -> str:
    """A path of `size` bytes that normalizing changes only in its separators."""
    parts, length, i = [], 0, 0
    while length < size:
        part = f"/segment-{i:06d}"
        parts.append(part)
        length += len(part)
        i += 1
    path = "".join(parts)[:size]
    return path[:-1] + "x" if path.endswith("/") else path


class Host:
    def __init__(self, executable: Path):
        self.process = subprocess.Popen([str(executable)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        webview = self.read_until(lambda o: o["op"] == "webview_created")
        self.key = invoke_key(webview)
        url = self.read_until(lambda o: o["op"] == "page_load")["url"]
        self.origin = "/".join(url.split("/")[:3])
        self.next_id = 0

    def send(self, line: str):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def read_until(self, wanted):
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the host ended")
            event = json.loads(line)
            if wanted(event):
                return event

    def http_line(self, body: str):
        self.next_id += 1
        encoded = COMMAND.replace(":", "%3A").replace("|", "%7C")
        return self.next_id, json.dumps({
            "op": "http", "id": self.next_id, "webview": "main", "method": "POST",
            "url": "http://ipc.localhost/" + encoded,
            "headers": {"Content-Type": "application/json", "Shell-Invoke-Key": self.key, "Origin": self.origin,
                        "Shell-Callback": "1", "Shell-Error": "2"},
            "body": body})

    def message_line(self, body: str):
        # As a page whose ipc scheme is blocked posts it: the answer comes back in a script.
        text = ('{"cmd":%s,"callback":1,"error":2,"payload":%s,"options":{"customProtocolIpcBlocked":true},'
                '"__SHELL_INVOKE_KEY__":%s}' % (json.dumps(COMMAND), body, json.dumps(self.key)))
        return json.dumps({"op": "message", "webview": "main", "text": text})

    def call(self, transport: str, body: str) -> float:
        """Seconds from the request line to its answer."""
        if transport == "http":
            call_id, line = self.http_line(body)
            started = time.perf_counter()
            self.send(line)
            answer = self.read_until(lambda o: o["op"] in ("http_answer", "http_dropped") and o["id"] == call_id)
            if answer.get("status") != 200:
                raise RuntimeError(f"http call failed: {str(answer)[:200]}")
        else:
            line = self.message_line(body)
            started = time.perf_counter()
            self.send(line)
            script = self.read_until(lambda o: o["op"] == "eval")["script"]
            if not script.startswith("window.__SHELL_INTERNALS__.runCallback(1,"):
                raise RuntimeError(f"message call failed: {script[:200]}")
        return time.perf_counter() - started

    def protocol_floor(self, size: int) -> float:
        """Seconds for a line of `size` bytes the host reads, parses and refuses."""
        line = json.dumps({"op": "bench_padding", "padding": "x" * size})
        started = time.perf_counter()
        self.send(line)
        self.read_until(lambda o: o["op"] == "error")
        return time.perf_counter() - started

    def cpu_seconds(self) -> float:
        """User and system time of the host so far, all threads."""
        fields = Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_resident_mib(self) -> float:
        for line in Path(f"/proc/{self.process.pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
        return float("nan")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def invoke_key(webview) -> str:
    anchor = "const invokeKey = JSON.parse("
    for script in webview["scripts"]:
        source = script["source"]
        at = source.find(anchor)
        if at >= 0:
            start = at + len(anchor)
            return json.loads(json.loads(source[start:source.index(");", start)]))
    raise RuntimeError("no script of the web view holds the invoke key")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--sizes", default="1,16,64", help="MiB, comma-separated; 1 is the unit")
    parser.add_argument("--rounds", type=int, default=5, help="calls of each size and transport")
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]
    executable = args.build_dir.resolve() / "tools" / "headless" / "orlith-headless"

    figures = {}
    try:
        for transport in ("http", "message"):
            for mib in sizes:
                # A host of its own for every size, so that its peak memory is this size's.
                host = Host(executable)
                body = json.dumps({"path": big_path(mib << 20)})
                host.call(transport, body)  # warm-up
                # The clock of CPU time ticks in hundredths of a second: small calls are timed
                # over at least 64 MiB in all.
                rounds = max(args.rounds, 64 // mib)
                cpu_before = host.cpu_seconds()
                times = [host.call(transport, body) for _ in range(rounds)]
                cpu = (host.cpu_seconds() - cpu_before) / rounds
                floor_rounds = rounds
                cpu_before = host.cpu_seconds()
                floor = statistics.median(host.protocol_floor(len(body)) for _ in range(floor_rounds))
                floor_cpu = (host.cpu_seconds() - cpu_before) / floor_rounds
                entry = {"median_s": statistics.median(times), "protocol_floor_s": floor,
                         "cpu_s": cpu, "protocol_floor_cpu_s": floor_cpu,
                         "peak_rss_mib": host.peak_resident_mib()}
                if mib == max(sizes):
                    # A small call right behind a large one: how long it waits for the large one.
                    _, small = host.http_line("{}")
                    _, large_line = host.http_line(body)
                    started = time.perf_counter()
                    host.send(large_line)
                    small_id, small = host.http_line(json.dumps({"path": "a/b"}))
                    host.send(small)
                    host.read_until(lambda o: o["op"] == "http_answer" and o["id"] == small_id)
                    entry["small_call_behind_s"] = time.perf_counter() - started
                host.close()
                figures.setdefault(transport, {})[mib] = entry
    except RuntimeError as failure:
        print(f"large calls failed: {failure}", file=sys.stderr)
        return 1

    print("Large calls in the headless host (wall: median per call, as this script sees the answer; "
          "CPU: the host's, per call; net: less the protocol's own line cost)")
    print(f"{'transport':9}  {'MiB':>4}  {'call':>8}  {'per MiB':>9}  {'vs 1 MiB':>8}  {'CPU/MiB':>9}"
          f"  {'vs 1 MiB':>8}  {'net CPU/MiB':>11}  {'vs 1 MiB':>8}  {'peak RSS':>9}  {'RSS/payload':>11}")
    for transport, by_size in figures.items():
        unit = by_size[sizes[0]]
        unit_per = unit["median_s"] / sizes[0]
        unit_cpu = unit["cpu_s"] / sizes[0]
        unit_net = (unit["cpu_s"] - unit["protocol_floor_cpu_s"]) / sizes[0]
        for mib, entry in by_size.items():
            per = entry["median_s"] / mib
            cpu = entry["cpu_s"] / mib
            net = (entry["cpu_s"] - entry["protocol_floor_cpu_s"]) / mib
            print(f"{transport:9}  {mib:>4}  {entry['median_s']:>7.3f}s  {per * 1000:>7.1f}ms  {per / unit_per:>7.2f}x"
                  f"  {cpu * 1000:>7.1f}ms  {cpu / unit_cpu:>7.2f}x  {net * 1000:>9.1f}ms  {net / unit_net:>7.2f}x"
                  f"  {entry['peak_rss_mib']:>6.0f}MiB  {entry['peak_rss_mib'] / mib:>10.1f}x")
        behind = by_size[max(sizes)].get("small_call_behind_s")
        if behind is not None:
            print(f"{transport}: a small call sent behind a {max(sizes)} MiB call is answered after {behind:.2f} s")
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
