#!/usr/bin/python3
"""Measurements of the Windows programs under Wine taken from outside, for
scripts/windows/bench.sh.

  bench_probe.py silent-port PIDFILE
      Opens a pseudo-terminal and prints its device on the first line. Its
      other end is held open and never answers, until the probe is ended.
      Each time PIDFILE is replaced by a new "PROGRAM WINESERVER" (Linux
      process ids) a round starts: each burst of bytes the program writes
      takes a sample of both processes' CPU time (utime + stime of
      /proc/PID/stat), and once the program has ended the round's line is
      printed: "WALL PROGRAM-CPU WINESERVER-CPU BURSTS", seconds between the
      first and the last burst (the connect attempts themselves, neither
      Wine's start nor its end), or "-1" when fewer than two bursts came.
      Ends by itself after 10 minutes without a round.

  bench_probe.py shown-time TITLE [--window] -- COMMAND...
      Starts COMMAND and prints the milliseconds from its start to the line
      "shown" on its standard output (--window: to its top-level window
      titled TITLE... mapped on the X server instead), then asks the window
      to close (WM_DELETE_WINDOW) and waits for the end, killing the program
      after 20 s. Prints "MS closed" or "MS killed"; status 3 when no
      "shown" came but the window did (standard output not passed on).
"""
import os
import select
import subprocess
import sys
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the whole process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    # The command name may hold spaces; the fields follow its ")".
    fields = text[text.rindex(")") + 2:].split()
    if fields[0] == "Z":
        return None
    return (int(fields[11]) + int(fields[12])) / TICK


def alive(pid):
    return cpu_seconds(pid) is not None


def silent_port(pid_file):
    master, slave = os.openpty()
    tty.setraw(slave)
    print(os.ttyname(slave), flush=True)
    idle_until = time.monotonic() + 600
    seen = None  # PIDFILE's last text
    pids = None  # the round running
    first = last = None
    bursts = 0
    while pids is not None or time.monotonic() < idle_until:
        try:
            with open(pid_file) as f:
                text = f.read()
        except OSError:
            text = None
        if text and text != seen and pids is None:
            seen = text
            try:
                pids = [int(w) for w in text.split()]
            except ValueError:
                pids = None
            if pids is not None and len(pids) != 2:
                pids = None
            first = last = None
            bursts = 0
        if pids is not None and not alive(pids[0]):
            if first is None or last is first:
                print("-1", flush=True)
            else:
                print("%.3f %.3f %.3f %d" % (last[0] - first[0], last[1] - first[1], last[2] - first[2], bursts),
                      flush=True)
            pids = None
            idle_until = time.monotonic() + 600
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            os.read(master, 4096)
        except OSError:
            continue
        if pids is None:
            continue
        program, server = cpu_seconds(pids[0]), cpu_seconds(pids[1])
        if program is None or server is None:
            continue
        sample = (time.monotonic(), program, server)
        bursts += 1
        if first is None:
            first = sample
        last = sample
    return 0


def x11_window(*words):
    return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "x11_window.py")] + list(words),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def shown_time(title, by_window, command):
    shown = threading.Event()
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    at = [None]

    def read():
        for line in child.stdout:
            if line.strip() == b"shown" and at[0] is None:
                at[0] = time.monotonic()
                shown.set()
        shown.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    status = 0
    window = None
    if by_window:
        found = x11_window("wait", title, "60")
        if found.returncode == 0:
            at[0] = time.monotonic()
            window = found.stdout.split()[0]
    else:
        shown.wait(60)
        found = x11_window("wait", title, "5" if at[0] is not None else "1")
        if found.returncode == 0:
            window = found.stdout.split()[0]
            if at[0] is None:
                status = 3
    if window is not None:
        x11_window("close", window)
    try:
        child.wait(20)
        ending = "closed"
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        ending = "killed"
    if at[0] is None:
        print("-1 %s" % ending)
        return status or 1
    print("%.1f %s" % ((at[0] - start) * 1000, ending))
    return status


def main(argv):
    if len(argv) == 2 and argv[0] == "silent-port":
        return silent_port(argv[1])
    if len(argv) >= 4 and argv[0] == "shown-time" and "--" in argv:
        split = argv.index("--")
        options = argv[2:split]
        if options not in ([], ["--window"]) or split + 1 == len(argv):
            print(__doc__, file=sys.stderr)
            return 2
        return shown_time(argv[1], options == ["--window"], argv[split + 1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
