"""run_batch against longemur on salle10: the CPU seconds (user and system,
every thread) of one whole batch, made by longemur and by run_batch, each in
a process of its own, in pairs, and the median of the ratios. run_batch's own
CPU is measured inside its process around the call (the interpreter and
numpy/pandas imports apart), and the whole process's beside it.

usage: /usr/bin/python3 -I bench/python_lot.py BUILD [PAIRS] [FIRST_SEED]

BUILD is a build folder with the module (BUILD/python) and longemur. Prints
one line per pair and the medians."""

import os
import resource
import statistics
import subprocess
import sys

CHILD = r"""
import resource, sys
sys.path.insert(0, sys.argv[1])
import longemur
cfg = longemur.Configuration.read(sys.argv[2])
before = resource.getrusage(resource.RUSAGE_SELF)
longemur.run_batch(cfg, seed=int(sys.argv[3]), jobs=1)
after = resource.getrusage(resource.RUSAGE_SELF)
print(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
"""


def cpu_child(args):
    """The CPU seconds of the child process args, and its standard output."""
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        raise SystemExit(f"{args[0]} failed ({status})")
    return usage.ru_utime + usage.ru_stime, out


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    config = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "examples", "salle10", "configuration")
    tool, call, process = [], [], []
    for k in range(pairs):
        s = str(seed + 30 * k)
        t, _ = cpu_child([os.path.join(build, "longemur"), "--config", config, "--seed", s,
                          "--jobs", "1", "--output", "/dev/null"])
        w, out = cpu_child([sys.executable, "-I", "-c", CHILD, os.path.join(build, "python"),
                            config, s])
        c = float(out.decode().strip())
        tool.append(t)
        call.append(c)
        process.append(w)
        print(f"seed {s}: longemur {t:.2f} s, run_batch {c:.2f} s ({c / t:.3f}), "
              f"its process {w:.2f} s ({w / t:.3f})", flush=True)
    ratios = [c / t for c, t in zip(call, tool)]
    whole = [w / t for w, t in zip(process, tool)]
    print(f"median: longemur {statistics.median(tool):.2f} s, run_batch "
          f"{statistics.median(call):.2f} s, ratio {statistics.median(ratios):.3f} "
          f"(whole process {statistics.median(whole):.3f}), {pairs} pairs, "
          f"load {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")


main()
