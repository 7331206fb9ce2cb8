"""effort, compare and analyse: the DataFrames equal the CSV files the tools write."""

import os
import tempfile
import unittest

import pandas

import longemur
import soutien


class Reports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.dir = cls._dir.name
        cfg = longemur.Configuration.read(soutien.example("salle10")).set(generations=30)
        cls.a_cfg = cfg
        cls.a = longemur.run_batch(cfg, seed=1, log=os.path.join(cls.dir, "a.jsonl"),
                                   output=os.path.join(cls.dir, "a.txt"))
        cls.b = longemur.run_batch(cfg.set(pgms=400, immortels=40), seed=100,
                                   log=os.path.join(cls.dir, "b.jsonl"))

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_effort_is_the_reports_csv(self):
        soutien.tool("longemur-report", self.path("a.jsonl"), "--csv", self.path("e.csv"))
        expected = pandas.read_csv(self.path("e.csv"))
        pandas.testing.assert_frame_equal(longemur.effort(self.a), expected)
        pandas.testing.assert_frame_equal(longemur.effort(self.path("a.jsonl")), expected)
        # A text output with the configuration it ran on.
        with open(self.path("c"), "w", encoding="utf-8") as f:
            f.write(self.a_cfg.text())
        soutien.tool("longemur-report", self.path("a.txt"), "--config", self.path("c"),
                     "--z", "0.9", "--csv", self.path("e9.csv"))
        pandas.testing.assert_frame_equal(
            longemur.effort(self.path("a.txt"), config=self.path("c"), z=0.9),
            pandas.read_csv(self.path("e9.csv")))
        self.assertEqual(len(expected), int(self.a.runs["generations"].max()))

    def test_compare_is_the_reports_csv(self):
        soutien.tool("longemur-report", "--compare", self.path("a.jsonl"), self.path("b.jsonl"),
                     "--csv", self.path("c.csv"))
        pandas.testing.assert_frame_equal(longemur.compare(self.a, self.b),
                                          pandas.read_csv(self.path("c.csv")))

    def test_analyse_is_the_analysiss_csv(self):
        os.mkdir(self.path("x"))
        run = soutien.tool("longemur-analyse", self.path("a.jsonl"), "--runs", "0-2", "--csv",
                           self.path("x"))
        got = longemur.analyse(self.a, runs=[0, 1, 2])
        self.assertEqual(got.text, run.stdout.decode())
        for table in ("generations", "classes"):
            pandas.testing.assert_frame_equal(
                getattr(got, table), pandas.read_csv(os.path.join(self.path("x"), table + ".csv")))

    def test_refusals_carry_the_tools_messages(self):
        run = soutien.tool("longemur-report", self.path("none.jsonl"), check=False)
        with self.assertRaises(longemur.ReportError) as caught:
            longemur.effort(self.path("none.jsonl"))
        self.assertIn(str(caught.exception), run.stderr.decode())
        self.assertIsInstance(caught.exception, longemur.Error)
        with self.assertRaises(longemur.ReportError):
            longemur.effort(longemur.run_batch(longemur.Configuration.example("salle10").set(
                generations=1, pgms=20, immortels=2), seed=1))
