#!/usr/bin/env python3
"""The download bar on real terminals, driven by download_probe.

posix:   the exact bytes through a pseudo-terminal in raw mode; the screen
         left in tmux; nothing on standard error when it is a file.
windows: under Wine a pseudo-terminal is a console, drawn on by the console's
         calls, so the screen left in tmux is compared; and nothing on
         standard error when it is a file.

Usage: download_bar_terminal_test.py posix|windows PROBE [EMULATOR]
"""
import os
import pty
import select
import shlex
import struct
import subprocess
import sys
import tempfile
import termios
import time
import fcntl
import tty

system, probe = sys.argv[1], sys.argv[2]
command = sys.argv[3:] + [probe]

CLEAR = "\r\x1b[A\x1b[2K"
A = "0/3 - a Remaining: 0s --------------------\n"
B = "1/3 - b Remaining: 0s ######>-------------\n"
C = "2/3 - c Remaining: 1s #############>------\n"
DONE3 = "3/3 - downloaded Remaining: 0s ####################\n"
DONE0 = "0/0 - downloaded Remaining: 0s ####################\n"
LONG = "0/2 - worlds/plugins/a_rather_long_plugin_name.xml Remaining: 0s --------------------\n"
SHORT = "1/2 - b Remaining: 0s ##########>---------\n"
DONE2 = "2/2 - downloaded Remaining: 0s ####################\n"
STOP = "Error retrieving file 'b': stopped here.\n"
REPORT = "thread 'main' panicked at 'Can't retrieve file 'a': the server went away', "

# scenario: (columns, exit status, standard error's bytes on a terminal, standard output)
SCENARIOS = {
    "complete": (80, 0, A + CLEAR + B + CLEAR + C + CLEAR + DONE3, ""),
    "empty": (80, 0, DONE0, ""),
    # The bar blanks its line before the stop's message takes its place.
    "stop": (80, 0, A + CLEAR + B + CLEAR, STOP),
    # The bar is taken off the screen before the failure report.
    "fail": (80, 101, A + CLEAR + REPORT, ""),
    # At 40 columns the long line takes 3 rows and the short one 2.
    "wide": (40, 0, LONG + CLEAR + "\x1b[A\x1b[2K" * 2 + SHORT + CLEAR + "\x1b[A\x1b[2K" + DONE2, ""),
}
# The screen each leaves, blank rows dropped. A terminal wraps a long line
# softly and tmux joins its rows again; Wine's console breaks it into rows of
# their own, so the rows are compared as one text.
SCREENS = {
    "complete": [DONE3],
    "empty": [DONE0],
    "stop": [STOP],
    "wide": [DONE2],
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run_on_pty(args, columns):
    """Runs args with standard error on a raw pseudo-terminal; gives the exit
    status, the terminal's bytes and standard output."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    out = tempfile.TemporaryFile()
    child = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=slave)
    os.close(slave)
    data = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1)
        if not ready:
            if child.poll() is not None:
                break
            continue
        try:
            piece = os.read(master, 4096)
        except OSError:
            break
        if not piece:
            break
        data += piece
    os.close(master)
    status = child.wait(timeout=60)
    out.seek(0)
    return status, data.decode("utf-8", "replace"), out.read().decode("utf-8", "replace")


tmux_servers = 0


def screen_in_tmux(args, columns):
    """Runs args in a detached tmux of 24 rows; gives the exit status and the
    screen it leaves, wrapped rows joined and trailing blanks dropped."""
    # A server of its own for each screen: a server just killed may still be
    # going away, and a new session on its socket then fails.
    global tmux_servers
    tmux_servers += 1
    socket = "tessel-bar-%d-%d" % (os.getpid(), tmux_servers)
    with tempfile.TemporaryDirectory() as folder:
        done = os.path.join(folder, "status")
        shell = "%s; echo $? > %s.part; mv %s.part %s; sleep 120" % (
            shlex.join(args), done, done, done)
        base = ["tmux", "-L", socket, "-f", "/dev/null"]
        subprocess.run(base + ["new-session", "-d", "-x", str(columns), "-y", "24", shell], check=True)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(done) and time.monotonic() < deadline:
                time.sleep(0.1)
            status = int(open(done).read()) if os.path.exists(done) else None
            screen = subprocess.run(base + ["capture-pane", "-p", "-J"], check=True, capture_output=True,
                                    text=True).stdout
        finally:
            subprocess.run(base + ["kill-server"], capture_output=True)
    rows = [row.rstrip() for row in screen.split("\n")]
    return status, [row for row in rows if row]


for scenario, (columns, status, err, out) in SCENARIOS.items():
    args = command + ["bar", scenario]
    if system == "posix":
        got_status, got_err, got_out = run_on_pty(args, columns)
        check(got_status == status, "%s: exit status %r" % (scenario, got_status))
        if scenario == "fail":
            check(got_err.startswith(err), "%s on a terminal:\n%r" % (scenario, got_err))
        else:
            check(got_err == err, "%s on a terminal, expected\n%r\ngot\n%r" % (scenario, err, got_err))
        check(got_out == out, "%s: standard output %r" % (scenario, got_out))

    got_status, screen = screen_in_tmux(args, columns)
    check(got_status == status, "%s in tmux: exit status %r" % (scenario, got_status))
    shown = "".join(screen)
    if scenario == "fail":
        # The report whole, and nothing of the bar above it.
        check(shown.startswith(REPORT) and screen[-1].startswith("note: "),
              "%s in tmux: screen %r" % (scenario, screen))
    else:
        expected = "".join(line.rstrip("\n") for line in SCREENS[scenario])
        check(shown == expected, "%s in tmux: expected %r, got %r" % (scenario, expected, screen))

    # Standard error a file: nothing written there, standard output the same.
    if scenario != "fail":
        with tempfile.TemporaryFile() as err_file:
            run = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err_file)
            err_file.seek(0)
            written = err_file.read()
        check(run.returncode == status, "%s redirected: exit status %r" % (scenario, run.returncode))
        check(written == b"", "%s redirected: standard error %r" % (scenario, written))
        check(run.stdout.decode() == out, "%s redirected: standard output %r" % (scenario, run.stdout))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
