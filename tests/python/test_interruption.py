"""Ctrl-C in a Python process running a batch: KeyboardInterrupt at a record
boundary, every thread joined, and a log that resume completes byte for byte.
A callback's stop: what SIGTERM sent to longemur as its log gets the same
record leaves."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

import longemur
import soutien

# The child: a batch with a log and an output; it says "started" once it has
# heard of a generation of run 2, then waits for SIGINT.
CHILD = r"""
import sys
sys.path.insert(0, sys.argv[1])
import longemur
cfg = longemur.Configuration.read(sys.argv[2]).set(generations=40)
said = []
def heard(record):
    if record["run"] >= 2 and not said:
        said.append(1)
        print("started", flush=True)
try:
    longemur.run_batch(cfg, seed=11, jobs=int(sys.argv[5]), log=sys.argv[3], output=sys.argv[4],
                       on_generation=heard)
except KeyboardInterrupt:
    import threading
    print("interrupted", threading.active_count(), flush=True)
    sys.exit(3)
print("complete", flush=True)
"""


class Interruption(unittest.TestCase):
    def test_sigint_raises_keyboard_interrupt_and_resume_completes_the_log(self):
        package = os.path.dirname(os.path.dirname(os.path.abspath(longemur.__file__)))
        with tempfile.TemporaryDirectory() as d:
            whole_log, whole_out = os.path.join(d, "w.jsonl"), os.path.join(d, "w.txt")
            soutien.tool("longemur", "--config", soutien.example("salle10"), "--seed", "11",
                         "--set", "generations=40", "--log", whole_log, "--output", whole_out)
            for jobs in (1, 4):
                with self.subTest(jobs=jobs):
                    log, out = os.path.join(d, f"i{jobs}.jsonl"), os.path.join(d, f"i{jobs}.txt")
                    child = subprocess.Popen(
                        [sys.executable, "-I", "-c", CHILD, package, soutien.example("salle10"),
                         log, out, str(jobs)],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                        stdin=subprocess.DEVNULL, env=soutien.module_env())
                    try:
                        self.assertEqual(child.stdout.readline(), "started\n")
                        child.send_signal(signal.SIGINT)
                        rest, err = child.communicate(timeout=120)
                    finally:
                        if child.poll() is None:
                            child.kill()
                            child.wait()
                    # Raised in the caller with only its own thread left.
                    self.assertEqual(child.returncode, 3, err)
                    self.assertEqual(rest, "interrupted 1\n")
                    stopped = longemur.read_log(log, unfinished=True)
                    self.assertFalse(stopped.complete)
                    self.assertLess(len(stopped.runs), 30)
                    r = longemur.resume(log, output=out, jobs=jobs)
                    self.assertTrue(r.complete)
                    self.assertEqual(soutien.read(out), soutien.read(whole_out))
                    self.assertEqual(soutien.records(log), soutien.records(whole_log))


def sigterm_at_line(line, args, log):
    """Runs longemur with args, SIGTERM sent to it as its log gets its line-th
    line; its completed process."""
    env = soutien.module_env(None, os.environ["LONGEMUR_ESSAI_SIGNAL"])
    env["LONGEMUR_ESSAI_JOURNAL"] = log
    env["LONGEMUR_ESSAI_LIGNE"] = str(line)
    return subprocess.run([os.path.join(soutien.BIN, "longemur"), *args, "--log", log],
                          capture_output=True, stdin=subprocess.DEVNULL, env=env, timeout=300)


class StopByCallback(unittest.TestCase):
    def test_a_stop_at_a_record_leaves_what_sigterm_then_leaves_and_resume_completes_it(self):
        config = soutien.example("salle10")
        with tempfile.TemporaryDirectory() as d:
            whole_log, whole_out = os.path.join(d, "w.jsonl"), os.path.join(d, "w.txt")
            args = ["--config", config, "--seed", "7", "--jobs", "1"]
            soutien.tool("longemur", *args, "--log", whole_log, "--output", whole_out)
            with open(whole_log, encoding="utf-8") as f:
                kinds = [(r["record"], r.get("run"), r.get("generation"))
                         for r in map(json.loads, f)]
            # A run past the first that lasts a few generations: stopped on its
            # third generation's record, and on its run record.
            k = next(r for kind, r, _ in kinds
                     if kind == "run" and r > 0 and kinds.count(("generation", r, 3)))
            cases = {"a generation": kinds.index(("generation", k, 2)) + 1,
                     "the run's end": [kind == "run" and r == k for kind, r, _ in kinds]
                     .index(True) + 1}
            for n, (case, line) in enumerate(cases.items()):
                with self.subTest(case=case, run=k, line=line):
                    cli_log, cli_out = os.path.join(d, f"c{n}.jsonl"), os.path.join(d, f"c{n}.txt")
                    cli = sigterm_at_line(line, [*args, "--output", cli_out], cli_log)
                    self.assertEqual(cli.returncode, -signal.SIGTERM, cli.stderr)
                    # Line 1 is the opening record, which no callback hears.
                    heard = []

                    def hear(record):
                        heard.append(record)
                        return len(heard) == line - 1

                    py_log, py_out = os.path.join(d, f"p{n}.jsonl"), os.path.join(d, f"p{n}.txt")
                    b = longemur.run_batch(config, seed=7, jobs=1, log=py_log, output=py_out,
                                           on_generation=hear, on_run=hear)
                    self.assertTrue(b.stopped)
                    self.assertEqual(len(heard), line - 1)
                    self.assertEqual(soutien.read(py_out), soutien.read(cli_out))
                    self.assertEqual(soutien.records(py_log), soutien.records(cli_log))
                    self.assertEqual(len(soutien.records(py_log)), line)
                    # Both continued to the whole batch, each by its own resume.
                    # The resume's callbacks hear the runs it makes (from the
                    # stopped one, or the last one ended, which the text alone
                    # cannot show whole), none it keeps.
                    resumed = []
                    longemur.resume(py_log, output=py_out, on_run=resumed.append)
                    runs = [r["run"] for r in resumed]
                    self.assertEqual(runs, list(range(k, 30)))
                    soutien.tool("longemur", "--resume", cli_log, "--output", cli_out)
                    for out, log in ((py_out, py_log), (cli_out, cli_log)):
                        self.assertEqual(soutien.read(out), soutien.read(whole_out))
                        self.assertEqual(soutien.records(log), soutien.records(whole_log))
