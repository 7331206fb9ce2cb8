"""longemur-sweep export: runs.csv and generations.csv hold every run and
generation of every finished batch, seeds as text, empty fields for no value."""

import csv
import glob
import os
import shutil
import tempfile
import unittest

import pandas

import longemur
import soutien


class Export(unittest.TestCase):
    def test_export_holds_every_run_and_generation_of_the_logs(self):
        if not os.path.exists("/usr/bin/parallel"):
            self.skipTest("GNU parallel is not installed (Debian: parallel)")
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(soutien.example("salle10"), os.path.join(d, "configuration"))
            sweep = os.path.join(d, "s.sweep")
            with open(sweep, "w", encoding="utf-8") as f:
                f.write("config: configuration\nbatches: 2\nseed: 18446744073709551000\n"
                        "pgms: 60 200\nimmortels: 6\ngenerations: 12\n")
            soutien.tool("longemur-sweep", "run", sweep, "--dir", os.path.join(d, "runs"))
            out = os.path.join(d, "csv")
            os.mkdir(out)
            soutien.tool("longemur-sweep", "export", sweep, "--dir", os.path.join(d, "runs"),
                         "--csv", out)
            runs = pandas.read_csv(os.path.join(out, "runs.csv"), dtype={"seed": "uint64"})
            gens = pandas.read_csv(os.path.join(out, "generations.csv"), dtype={"seed": "uint64"})
            with open(os.path.join(out, "runs.csv"), encoding="utf-8") as f:
                rows = list(csv.reader(f))
            logs = sorted(glob.glob(os.path.join(d, "runs", "logs", "*.jsonl")))
            self.assertEqual(len(logs), 4)
            expected_runs, expected_gens = [], []
            for log in logs:
                b = longemur.read_log(log)
                expected_runs.append(b.runs)
                expected_gens.append(b.generations)
            want = pandas.concat(expected_runs).sort_values(["seed"]).reset_index(drop=True)
            got = runs.sort_values(["seed"]).reset_index(drop=True)
            self.assertEqual(len(got), 120)
            for column in ("run", "seed", "success", "generation", "result", "generations",
                           "ended", "best_score", "best_generation", "best_size", "best_height",
                           "best_program"):
                self.assertEqual(list(got[column].astype(object).where(got[column].notna(), None)),
                                 list(want[column].astype(object).where(want[column].notna(), None)),
                                 column)
            self.assertEqual(len(gens), sum(len(g) for g in expected_gens))
            self.assertEqual(sorted(runs["pgms"].unique()), [60, 200])
            self.assertEqual(sorted(runs["batch"].unique()), [0, 1])
            # No value is an empty field; seeds are quoted text.
            header = rows[0]
            failed = [r for r in rows[1:] if r[header.index("success")] == "0"]
            self.assertTrue(failed)
            self.assertTrue(all(r[header.index("generation")] == "" for r in failed))
            with open(os.path.join(out, "runs.csv"), encoding="utf-8") as f:
                f.readline()
                self.assertRegex(f.readline(), r',"[0-9]+",')
            # export needs its folder.
            r = soutien.tool("longemur-sweep", "export", sweep, "--dir", os.path.join(d, "runs"),
                             check=False)
            self.assertEqual(r.returncode, 2)
            self.assertIn("export expects --csv DIR", r.stderr.decode())
