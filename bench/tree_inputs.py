"""Builds the inputs of the tree-hashing benchmarks: a repository working copy
whose "tessel" folder holds the files, with fixed pseudo-random contents so
that every run hashes the same bytes."""

import os
import random


def make_package(root, folders, files_per_folder, size_of):
    """root/tessel/dNNN/fNNNNN.bin; size_of(rng) gives each file's size."""
    rng = random.Random(12)
    package = os.path.join(root, "tessel")
    number = 0
    for f in range(folders):
        folder = os.path.join(package, f"d{f:03}")
        os.makedirs(folder, exist_ok=True)
        for _ in range(files_per_folder):
            size = size_of(rng)
            with open(os.path.join(folder, f"f{number:05}.bin"), "wb") as out:
                out.write(rng.randbytes(size))
            number += 1
    return package
