"""Configurations: read, shipped examples, --set, the grid, from_grid, write."""

import os
import tempfile
import unittest

import numpy

import longemur
import soutien


def cells_to_visit(grid):
    """Free interior cells with a wall among their eight neighbours, counted here."""
    h, w = grid.shape
    count = 0
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            if grid[y, x] == 0 and grid[y - 1:y + 2, x - 1:x + 2].any():
                count += 1
    return count


class Configurations(unittest.TestCase):
    def test_an_example_reads_as_its_file(self):
        for name in ("salle10", "couloir", "grande_salle"):
            with self.subTest(name):
                cfg = longemur.Configuration.example(name)
                with open(soutien.example(name), encoding="utf-8") as f:
                    lines = f.read().splitlines()
                header = [int(line.split(":")[1]) for line in lines[:11]]
                self.assertEqual(list(cfg.values.values()), header)
                self.assertEqual(list(cfg.values), longemur.set_keys())
                rows = [[int(c) for c in line.split()] for line in lines[11:11 + cfg.height]]
                numpy.testing.assert_array_equal(cfg.grid, numpy.array(rows))
                self.assertEqual(cfg.grid.shape, (header[9], header[8]))
                self.assertEqual(cells_to_visit(cfg.grid), cfg.values["adj"])
        self.assertEqual(longemur.examples(), ["couloir", "grande_salle", "salle10"])
        with self.assertRaisesRegex(longemur.ConfigurationError, "no shipped example 'nope'"):
            longemur.Configuration.example("nope")

    def test_set_takes_the_keys_and_refuses_what_the_tool_refuses(self):
        cfg = longemur.Configuration.read(soutien.example("salle10"))
        changed = cfg.set(pgms=200, generations=7, haut_init=4)
        self.assertEqual((changed.values["pgms"], changed.values["generations"],
                          changed.values["haut-init"]), (200, 7, 4))
        self.assertEqual(changed.overrides, ["pgms=200", "generations=7", "haut-init=4"])
        self.assertEqual(cfg.values["pgms"], 1000)  # the original is unchanged
        for values in ({"pgms": 0}, {"immortels": 5000}, {"bogus": 1}, {"largeur": 4}):
            with self.subTest(values):
                args = []
                for k, v in values.items():
                    args += ["--set", f"{k}={v}"]
                run = soutien.tool("longemur", "--config", soutien.example("salle10"),
                                   "--seed", "1", *args, check=False)
                self.assertEqual(run.returncode, 2)
                with self.assertRaises(longemur.Error) as caught:
                    cfg.set(**values)
                # The tool's message, after its "longemur: " or "exception ".
                self.assertIn(str(caught.exception), run.stderr.decode())
        with self.assertRaises(longemur.OptionsError):
            cfg.set(pgms="ten")

    def test_a_bad_file_names_its_line(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "configuration")
            with open(soutien.example("salle10"), encoding="utf-8") as f:
                text = f.read().replace("nb d essais: 5", "nb d essais: x")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            with self.assertRaises(longemur.ConfigurationError) as caught:
                longemur.Configuration.read(path)
            run = soutien.tool("longemur", "--config", path, "--seed", "1", check=False)
            self.assertIn(str(caught.exception), run.stderr.decode())
            self.assertIn("configuration:2: expected", str(caught.exception))

    def test_from_grid_counts_the_cells_to_visit_and_writes_a_file_the_tools_read(self):
        grid = numpy.ones((7, 9), dtype=int)
        grid[1:6, 1:8] = 0
        grid[3, 4] = 1
        cfg = longemur.Configuration.from_grid(grid, name="room", generations=3, pgms=50, immortels=5)
        self.assertEqual(cfg.values["adj"], cells_to_visit(grid))
        self.assertEqual((cfg.width, cfg.height), (9, 7))
        self.assertIsNone(cfg.path)
        numpy.testing.assert_array_equal(cfg.grid, grid)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "room")
            cfg.write(path)
            back = longemur.Configuration.read(path)
            self.assertEqual(back.values, cfg.values)
            numpy.testing.assert_array_equal(back.grid, grid)
            run = soutien.tool("longemur", "--config", path, "--seed", "3")
            self.assertEqual(run.returncode, 0)
            # Never over the file it was read from.
            with self.assertRaises(longemur.OutputError):
                back.set(pgms=60).write(path)
        with self.assertRaises(longemur.ConfigurationError):
            longemur.Configuration.from_grid(numpy.zeros((5, 5)))  # free border cells

    def test_a_grid_shows_as_svg(self):
        import xml.etree.ElementTree as ET
        root = ET.fromstring(longemur.Configuration.example("salle10")._repr_svg_())
        self.assertEqual(len(root.findall(".//{http://www.w3.org/2000/svg}rect")), 100)
