"""run_batch against longemur on salle10: the CPU seconds (user and system,
every thread) of one whole batch, made by longemur and by run_batch, each in
a process of its own and each writing its log, in pairs (the order of the two
alternating from pair to pair), and the median of the ratios. run_batch's own
CPU is measured inside its process around the call (the interpreter and
numpy/pandas imports apart), and the whole process's beside it.

usage: /usr/bin/python3 -I bench/python_lot.py BUILD [PAIRS] [FIRST_SEED]

BUILD is a build folder with the module (BUILD/python) and longemur. Prints
one line per pair and the medians."""

import math
import os
import resource
import statistics
import subprocess
import sys
import tempfile

CHILD = r"""
import resource, sys
sys.path.insert(0, sys.argv[1])
import longemur
import pandas  # as a notebook has it: the tables' library, imported once
cfg = longemur.Configuration.read(sys.argv[2])
before = resource.getrusage(resource.RUSAGE_SELF)
longemur.run_batch(cfg, seed=int(sys.argv[3]), jobs=1, log=sys.argv[4], replace=True)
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


def median_interval(values, level=0.95):
    """A distribution-free interval for the median of values: the order
    statistics (k, n + 1 - k) for the largest k whose coverage, from the
    binomial(n, 1/2) law, is at least level; None when n is too small."""
    x, n = sorted(values), len(values)
    best = None
    for k in range(1, n // 2 + 1):
        cover = 1 - 2 * sum(math.comb(n, i) for i in range(k)) / 2 ** n
        if cover >= level:
            best = (x[k - 1], x[n - k], cover)
    return best


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    config = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "examples", "salle10", "configuration")
    tool, call, process = [], [], []
    with tempfile.TemporaryDirectory(prefix="longemur-bench-") as d:
        log = os.path.join(d, "b.jsonl")
        for k in range(pairs):
            s = str(seed + 30 * k)

            def by_tool():
                return cpu_child([os.path.join(build, "longemur"), "--config", config, "--seed", s,
                                  "--jobs", "1", "--log", log, "--replace", "--output",
                                  "/dev/null"])[0]

            def by_python():
                w, out = cpu_child([sys.executable, "-I", "-c", CHILD,
                                    os.path.join(build, "python"), config, s, log])
                return w, float(out.decode().strip())

            if k % 2 == 0:
                t = by_tool()
                w, c = by_python()
            else:
                w, c = by_python()
                t = by_tool()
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
    for name, r in (("ratio", ratios), ("whole process", whole)):
        i = median_interval(r)
        if i is not None:
            print(f"{name}: median in [{i[0]:.3f}, {i[1]:.3f}] ({100 * i[2]:.1f}% coverage)")


main()
