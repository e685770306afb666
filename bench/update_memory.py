#!/usr/bin/env python3
"""Peak resident memory of a whole update run, against the number of entries.

  update_memory.py UPDATER     (the test-endpoints build; hashroll beside it)

Two packages of small files, 100,000 and 10,000 of them in folders of 1,000,
each with its manifest built by hashroll and served by a local HTTPS server,
and a MUSHclient folder that already holds the same files: the run fetches
the manifest, hashes the folder, finds nothing to download and completes.
The figure is the growth of the peak resident memory per entry between the
two, (peak at 100,000 - peak at 10,000) / 90,000, in bytes; the goal is at
most 600. The medians of several runs of each are compared.
"""

import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from https_files import Repository, mush_folder  # noqa: E402
from side_by_side import run_once  # noqa: E402

SMALL, LARGE, PER_FOLDER = 10_000, 100_000, 1_000
GOAL = 600


def make_files(root, count):
    for number in range(count):
        folder = os.path.join(root, f"lua/d{number // PER_FOLDER:03}")
        if number % PER_FOLDER == 0:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"file{number:06}.lua"), "w") as f:
            f.write(f"-- file {number}\n")


def peak_kib(updater, hashroll, work, count, runs):
    repository = Repository(os.path.join(work, str(count)))
    with repository:
        make_files(repository.package, count)
        repository.build_manifest(hashroll)
        repository.start()
        mush = os.path.join(repository.work, "MUSHclient")
        mush_folder(mush)
        make_files(mush, count)
        env = repository.updater_environment()
        return statistics.median(run_once([updater], cwd=mush, env=env).peak_kib for _ in range(runs))


def main():
    updater = os.path.abspath(sys.argv[1])
    hashroll = os.path.join(os.path.dirname(updater), "hashroll")
    runs = int(os.environ.get("TESSEL_BENCH_RUNS", "5"))
    with tempfile.TemporaryDirectory(prefix="tessel-bench-") as work:
        small = peak_kib(updater, hashroll, work, SMALL, runs)
        large = peak_kib(updater, hashroll, work, LARGE, runs)
    per_entry = (large - small) * 1024 / (LARGE - SMALL)
    print(f"RESULT\tupdate peak memory\t{large / 1024:.1f}\t{small / 1024:.1f}\tMiB at 100k / 10k entries\t"
          f"{per_entry:.0f} B/entry\t<= {GOAL} B/entry")


if __name__ == "__main__":
    main()
