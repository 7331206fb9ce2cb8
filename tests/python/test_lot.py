"""Batches: run_batch prints and records what longemur does, callbacks, stops
and resumes, logs and outputs read back."""

import json
import os
import tempfile
import unittest

import longemur
import soutien

# (example, overrides, seeds, jobs): the three examples cut short enough that
# the table takes seconds, and one whole salle10 batch.
CASES = [
    ("salle10", ["generations=25"], (1, 12345678901234567890), (1, 0)),
    ("couloir", ["generations=8"], (1, 12345678901234567890), (1, 0)),
    ("grande_salle", ["generations=8", "pgms=500"], (1, 12345678901234567890), (1, 0)),
    ("salle10", [], (2,), (0,)),
]


class Batches(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def tool_batch(self, name, overrides, seed, jobs, tag):
        sets = [a for o in overrides for a in ("--set", o)]
        soutien.tool("longemur", "--config", soutien.example(name), "--seed", str(seed),
                     "--jobs", str(jobs), *sets, "--log", self.path(tag + ".jsonl"),
                     "--output", self.path(tag + ".txt"), "--replace")
        return soutien.read(self.path(tag + ".txt")), soutien.records(self.path(tag + ".jsonl"))

    def test_run_batch_writes_what_longemur_writes(self):
        for name, overrides, seeds, jobs_asked in CASES:
            cfg = longemur.Configuration.read(soutien.example(name))
            cfg = cfg._with(overrides)
            for seed in seeds:
                for jobs in jobs_asked:
                    with self.subTest(name=name, seed=seed, jobs=jobs):
                        text, log = self.tool_batch(name, overrides, seed, jobs, "tool")
                        b = longemur.run_batch(cfg, seed=seed, jobs=jobs,
                                               log=self.path("py.jsonl"), replace=True)
                        self.assertEqual(b.text.encode(), text)
                        self.assertEqual(soutien.records(self.path("py.jsonl")), log)
                        self.assertEqual(b.seed, seed)
                        self.assertTrue(b.complete)
                        # The tables hold what the log holds.
                        runs = [r for r in log if r["record"] == "run"]
                        self.assertEqual(len(b.runs), 30)
                        self.assertEqual([int(s) for s in b.runs["seed"]],
                                         [r["seed"] for r in runs])
                        self.assertEqual(list(b.runs["success"]), [r["success"] for r in runs])
                        gens = [r for r in log if r["record"] == "generation"]
                        self.assertEqual(len(b.generations), len(gens))
                        self.assertEqual(list(b.generations["best"]), [g["best"] for g in gens])
                        optimal = sum(len(r["optimal"]) for r in runs)
                        self.assertEqual(len(b.optimal), optimal)
                        summary = [r for r in log if r["record"] == "summary"][0]
                        self.assertEqual(b.summary["results"], summary["results"])

    def test_seeds_round_trip_as_integers(self):
        cfg = longemur.Configuration.example("salle10").set(generations=1, pgms=20, immortels=5)
        top = 2 ** 64 - 3
        b = longemur.run_batch(cfg, seed=top)
        self.assertEqual(str(b.runs["seed"].dtype), "uint64")
        self.assertEqual([int(s) for s in b.runs["seed"]],
                         [(top + k) % 2 ** 64 for k in range(30)])
        csv = self.path("runs.csv")
        b.runs.to_csv(csv, index=False)
        import pandas
        back = pandas.read_csv(csv, dtype={"seed": "uint64"})
        self.assertEqual([int(s) for s in back["seed"]], [int(s) for s in b.runs["seed"]])
        drawn = longemur.run_batch(cfg)
        self.assertIsInstance(drawn.seed, int)
        self.assertEqual(int(drawn.runs["seed"][0]), drawn.seed)

    def test_callbacks_hear_every_record_and_a_stop_leaves_a_log_resume_completes(self):
        cfg = longemur.Configuration.read(soutien.example("salle10")).set(generations=6)
        # Under --jobs 3 the records come run by run as the log gets them; the
        # stopped batch runs whole generations, so that its runs made side by
        # side are still running when run 1's first record is heard.
        whole_cfg = longemur.Configuration.read(soutien.example("salle10"))
        text, log = self.tool_batch("salle10", [], 7, 1, "whole")
        for jobs in (1, 3):
            with self.subTest(jobs=jobs):
                heard = {"generation": [], "run": []}
                b = longemur.run_batch(cfg, seed=7, jobs=jobs,
                                       on_generation=heard["generation"].append,
                                       on_run=heard["run"].append)
                self.assertEqual(len(heard["run"]), 30)
                self.assertEqual(len(heard["generation"]), len(b.generations))
                self.assertEqual([r["run"] for r in heard["run"]], list(range(30)))
                # Stopped by a callback on the first record of run 1: the batch
                # returns, stopped.
                logp, outp = self.path(f"s{jobs}.jsonl"), self.path(f"s{jobs}.txt")
                s = longemur.run_batch(whole_cfg, seed=7, jobs=jobs, log=logp, output=outp,
                                       on_generation=lambda g: g["run"] >= 1)
                self.assertTrue(s.stopped)
                self.assertFalse(s.complete)
                self.assertLess(len(s.runs), 30)
                r = longemur.resume(logp, output=outp, jobs=jobs)
                self.assertTrue(r.complete)
                self.assertEqual(soutien.read(outp), text)
                self.assertEqual(soutien.records(logp), log)
                self.assertEqual(r.text.encode(), text)

    def test_a_callback_error_stops_the_batch_and_passes(self):
        cfg = longemur.Configuration.example("salle10").set(generations=4, pgms=50, immortels=5)

        def fails(record):
            raise RuntimeError("from the callback")

        with self.assertRaisesRegex(RuntimeError, "from the callback"):
            longemur.run_batch(cfg, seed=1, on_generation=fails)
        # The process can run the next batch.
        self.assertTrue(longemur.run_batch(cfg, seed=1).complete)

    def test_errors_carry_the_tools_messages(self):
        cfg = longemur.Configuration.example("salle10")
        with self.assertRaises(longemur.ResumeError):
            longemur.resume(self.path("none.jsonl"))
        with self.assertRaises(longemur.OptionsError):
            longemur.run_batch(cfg, seed=-1)
        with self.assertRaises(longemur.OptionsError):
            longemur.run_batch(cfg, seed=1, jobs=5000)
        memory = longemur.Configuration.from_grid(cfg.grid, generations=2)
        with self.assertRaises(longemur.ConfigurationError):
            longemur.run_batch(memory, seed=1, log=self.path("m.jsonl"))
        self.assertTrue(longemur.run_batch(memory.set(pgms=30, immortels=5), seed=1).complete)
        with open(self.path("bad.jsonl"), "w", encoding="utf-8") as f:
            f.write('{"record": "batch"}\n')
        with self.assertRaises(longemur.LogError) as caught:
            longemur.read_log(self.path("bad.jsonl"))
        self.assertIn("bad.jsonl", str(caught.exception))

    def test_read_log_and_read_output_give_the_batchs_tables(self):
        cfg = longemur.Configuration.read(soutien.example("salle10")).set(generations=30)
        b = longemur.run_batch(cfg, seed=3, log=self.path("b.jsonl"), output=self.path("b.txt"))
        self.assertEqual(b.log, self.path("b.jsonl"))
        logged = longemur.read_log(self.path("b.jsonl"))
        self.assertTrue(logged.runs.equals(b.runs))
        self.assertTrue(logged.generations.equals(b.generations))
        printed = longemur.read_output(self.path("b.txt"))
        self.assertEqual(printed.text, b.text)
        for column in ("run", "success", "generation", "generations", "best_score",
                       "best_generation"):
            self.assertEqual(list(printed.runs[column].astype(object)),
                             list(b.runs[column].astype(object)), column)
        # The best program of a successful run is its first optimal one, which
        # the text shows too; the log has that of a failed run as well.
        won, lost = b.runs[b.runs["success"]], b.runs[~b.runs["success"]]
        self.assertTrue(len(won) and len(lost))
        for column in ("best_program", "best_size", "best_height"):
            self.assertEqual(list(printed.runs[column][b.runs["success"]].astype(object)),
                             list(won[column].astype(object)), column)
        self.assertTrue(printed.runs["best_program"][~b.runs["success"]].isna().all())
        self.assertEqual(set(lost["ended"]), {"generations"})
        self.assertEqual(set(won["ended"]), {"optimum"})
        for run in lost.itertuples():
            p = longemur.Program(run.best_program)
            self.assertEqual((p.size, p.height), (run.best_size, run.best_height))
            # The generation that first reached it holds its score and size.
            g = b.generations[(b.generations["run"] == run.run) &
                              (b.generations["generation"] == run.best_generation)].iloc[0]
            self.assertEqual((g["best"], g["best_size"], g["best_height"]),
                             (run.best_score, run.best_size, run.best_height))
            self.assertEqual(run.best_score,
                             b.generations[b.generations["run"] == run.run]["best"].max())
        # The text prints the mean to one decimal, the log unrounded.
        for shown, exact in zip(printed.generations["mean"], b.generations["mean"]):
            self.assertAlmostEqual(shown, exact, delta=0.05 + 1e-9)
        self.assertEqual(len(printed.generations), len(b.generations))
        self.assertIn("<table", b._repr_html_())
        self.assertEqual(list(printed.optimal["program"]), list(b.optimal["program"]))
        # An older batch's log or output is not replaced unless replace says so.
        before = [soutien.read(self.path(f)) for f in ("b.jsonl", "b.txt")]
        with self.assertRaises(longemur.OutputError) as caught:
            longemur.run_batch(cfg, seed=4, log=self.path("b.jsonl"), output=self.path("b.txt"))
        self.assertIn("--replace", str(caught.exception))
        # A batch past its work bound is refused before it writes anything.
        with self.assertRaises(longemur.ConfigurationError) as caught:
            longemur.run_batch(cfg, seed=4, log=self.path("w.jsonl"), max_steps=1000)
        self.assertIn("walk steps for the batch", str(caught.exception))
        self.assertFalse(os.path.exists(self.path("w.jsonl")))
        self.assertEqual([soutien.read(self.path(f)) for f in ("b.jsonl", "b.txt")], before)
        again = longemur.run_batch(cfg, seed=4, log=self.path("b.jsonl"),
                                   output=self.path("b.txt"), replace=True)
        self.assertEqual(soutien.read(self.path("b.txt")), again.text.encode())
