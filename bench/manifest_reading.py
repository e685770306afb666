#!/usr/bin/env python3
"""read_manifest on a 100,000-entry manifest from memory (Google Benchmark),
beside Python's json.loads on the same bytes, for scale only.

  manifest_reading.py MANIFEST_READ_BENCH

Both figures are MB/s (10^6 bytes a second), medians of several repetitions;
the ratio is ours / peer, so above 1 means faster.
"""

import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from side_by_side import result_line  # noqa: E402

ENTRIES = 100_000


def manifest_text():
    """The bytes hashroll writes: compact, keys in byte order, 128-digit values."""
    rng = random.Random(5)
    names = {f"tessel/d{rng.randrange(400):03}/file{i:06}.lua": rng.randbytes(64).hex().upper()
             for i in range(ENTRIES)}
    text = json.dumps(dict(sorted(names.items())), separators=(",", ":"), ensure_ascii=False)
    return text.encode()


def json_loads_mb_per_s(data, runs):
    rates = []
    for _ in range(runs):
        start = time.perf_counter()
        json.loads(data)
        rates.append(len(data) / (time.perf_counter() - start) / 1e6)
    return statistics.median(rates)


def read_manifest_mb_per_s(program, path, runs):
    out = subprocess.run([program, f"--benchmark_repetitions={runs}", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json", path], check=True, capture_output=True, text=True).stdout
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            return row["bytes_per_second"] / 1e6
    raise RuntimeError("no median in the benchmark's output")


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("TESSEL_BENCH_RUNS", "5"))
    data = manifest_text()
    with tempfile.TemporaryDirectory(prefix="tessel-bench-") as work:
        path = os.path.join(work, "tessel.hashroll")
        with open(path, "wb") as out:
            out.write(data)
        # In turn, so that both see the machine in the same state.
        ours, theirs = [], []
        for _ in range(2):
            ours.append(read_manifest_mb_per_s(program, path, runs))
            theirs.append(json_loads_mb_per_s(data, runs))
    print(result_line("read_manifest",
                      statistics.median(ours), statistics.median(theirs), "MB/s", "for scale"))


if __name__ == "__main__":
    main()
