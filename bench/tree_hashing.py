#!/usr/bin/env python3
"""Tree hashing against two b2sum processes on the same files.

  tree_hashing.py large HASHROLL    64 files of 16 MiB, b2sum 8 files a process
  tree_hashing.py small HASHROLL    20,000 files of 1 to 8 KiB in 200 folders,
                                    b2sum 256 files a process

Ours: hashroll in a working copy whose "tessel" folder holds the files (it
also writes the manifest and advances the version stamp, as a user's run
does). Peer: find | xargs -P2 b2sum, two processes of coreutils' BLAKE2b.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from side_by_side import alternate, result_line  # noqa: E402
from tree_inputs import make_package  # noqa: E402

SHAPES = {
    # name: folders, files per folder, size, files per b2sum process, goal
    "large": (1, 64, lambda rng: 16 << 20, 8, "<= 0.95"),
    "small": (200, 100, lambda rng: rng.randint(1024, 8192), 256, "<= 0.8"),
}



def main():
    shape, hashroll = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(os.environ.get("TESSEL_BENCH_RUNS", "5"))
    folders, per_folder, size_of, per_process, goal = SHAPES[shape]
    with tempfile.TemporaryDirectory(prefix="tessel-bench-") as work:
        make_package(work, folders, per_folder, size_of)
        peer = ["sh", "-c", f"find tessel -type f -print0 | xargs -0 -P2 -n {per_process} b2sum"]
        ours, theirs = alternate([hashroll], peer, runs=runs, cwd=work)
    print(result_line(f"tree hashing, {shape} files", ours, theirs, "s", goal))


if __name__ == "__main__":
    main()
