"""Runs two commands on the same inputs in turn, several times, and gives the
medians of their wall-clock times and peak resident memory.

Each command is a list of arguments (no shell unless the list says so). Its
standard output and error go to /dev/null, so a progress bar costs what it
costs on a terminal-less run, the same for both. One warm-up run of each comes
first and is not counted, so both find the inputs in the page cache.
"""

import os
import statistics
import subprocess
import time


class Run:
    def __init__(self, seconds, peak_kib):
        self.seconds = seconds
        self.peak_kib = peak_kib


def run_once(command, cwd=None, env=None):
    """One run: wall seconds (monotonic clock) and the child's peak RSS in KiB."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{command[0]} ended with status {process.returncode}")
    return Run(seconds, usage.ru_maxrss)


def alternate(ours, peer, runs=5, cwd=None):
    """Medians of ours and peer, run in turn (ours, peer, ours, ...)."""
    run_once(ours, cwd)
    run_once(peer, cwd)
    ours_times, peer_times = [], []
    for _ in range(runs):
        ours_times.append(run_once(ours, cwd).seconds)
        peer_times.append(run_once(peer, cwd).seconds)
    return statistics.median(ours_times), statistics.median(peer_times)


def result_line(name, ours, peer, unit, goal):
    """The line that bench/run collects: tab-separated, ratio ours / peer."""
    ratio = ours / peer if peer else float("nan")
    return f"RESULT\t{name}\t{ours:.4g}\t{peer:.4g}\t{unit}\t{ratio:.3f}\t{goal}"
