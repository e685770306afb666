#!/usr/bin/env python3
"""Downloading many small files: a whole updater run against one curl process.

  download.py UPDATER     (the test-endpoints build; hashroll beside it)

The package: 2,000 files of 2 KiB in 20 folders, its manifest built by
hashroll, served by a local HTTPS server with keep-alive. Ours: a whole
tessel-updater run in a MUSHclient folder that holds a "worlds" folder and
one unrelated file, so nearly all of its time goes into the downloads. Peer:
one `curl -K list` process fetching the same URLs (the manifest and every
file) over one reused connection, with an -o for each. Before every run the
downloaded files are removed again, so both sides create every file.
"""

import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from https_files import Repository, mush_folder  # noqa: E402
from side_by_side import result_line, run_once  # noqa: E402
from tree_inputs import make_package  # noqa: E402

FOLDERS, PER_FOLDER, SIZE = 20, 100, 2048


def curl_list(repository, path):
    with open(path, "w") as f:
        f.write(f'url = "{repository.manifest_url()}"\noutput = "tessel.hashroll"\n')
        for name in repository.names():
            f.write(f'url = "{repository.file_url(name)}"\noutput = "{name}"\n')


def clear_downloads(mush):
    for entry in os.listdir(mush):
        if entry not in ("worlds", "MUSHclient.ini"):
            path = os.path.join(mush, entry)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def check_complete(mush, repository):
    missing = [n for n in repository.names() if not os.path.isfile(os.path.join(mush, n))]
    if missing:
        raise RuntimeError(f"{len(missing)} files were not downloaded, {missing[0]} first")


def main():
    updater = os.path.abspath(sys.argv[1])
    hashroll = os.path.join(os.path.dirname(updater), "hashroll")
    runs = int(os.environ.get("TESSEL_BENCH_RUNS", "5"))
    with tempfile.TemporaryDirectory(prefix="tessel-bench-") as work:
        with Repository(work) as repository:
            make_package(repository.copy, FOLDERS, PER_FOLDER, lambda rng: SIZE)
            repository.build_manifest(hashroll)
            repository.start()
            mush = os.path.join(work, "MUSHclient")
            mush_folder(mush)
            listing = os.path.join(work, "list")
            curl_list(repository, listing)
            ours = [updater]
            peer = ["curl", "--silent", "--show-error", "--fail", "--create-dirs", "--cacert", repository.ca,
                    "-K", listing]
            env = repository.updater_environment()
            times = {"ours": [], "peer": []}
            for run in range(runs + 1):  # the first round warms up and is not counted
                for side, command in (("ours", ours), ("peer", peer)):
                    clear_downloads(mush)
                    seconds = run_once(command, cwd=mush, env=env).seconds
                    check_complete(mush, repository)
                    if run:
                        times[side].append(seconds)
    print(result_line("download, 2,000 x 2 KiB", statistics.median(times["ours"]),
                      statistics.median(times["peer"]), "s", "<= 1.2"))


if __name__ == "__main__":
    main()
