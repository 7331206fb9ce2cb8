"""Ctrl-C in a Python process running a batch: KeyboardInterrupt at a record
boundary, every thread joined, and a log that resume completes byte for byte."""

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
                        stdin=subprocess.DEVNULL)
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
