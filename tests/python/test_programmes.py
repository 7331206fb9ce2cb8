"""Programs, checks, walks and pictures against longemur-check."""

import os
import re
import tempfile
import unittest
import xml.etree.ElementTree as ET

import numpy

import longemur
import soutien

PROGRAMS = [
    "Si(E, Ouest, Est)",
    "Si(N, Si(E, Sud, Est), Si(O, Nord, Ouest))",
    "Ou(Non(S), Et(NE, Un))",
    "(SI (n)\n    (est)\n    (sud))",
]


def blocks(text):
    """longemur-check's output cut into its programs' sections."""
    return re.split(r"\n(?=program \d+: )", text)[1:]


class Programs(unittest.TestCase):
    def test_forms_and_errors(self):
        p = longemur.Program("Si(N, Si(E, Sud, Est), Ouest)")
        self.assertEqual((p.size, p.height), (7, 3))
        self.assertEqual(p.compact, "Si(N, Si(E, Sud, Est), Ouest)")
        self.assertEqual(longemur.Program(p.printed), p)
        self.assertEqual(longemur.Program(p.printed).compact, p.compact)
        import pickle
        self.assertEqual(pickle.loads(pickle.dumps(p)), p)
        with self.assertRaises(longemur.ProgramError) as caught:
            longemur.Program("Si(N, Est")
        self.assertRegex(str(caught.exception), r"^line 1, column \d+: expected")

    def test_function_and_behaviour(self):
        p = longemur.Program("Si(N, Sud, Si(E, Ouest, Nord))")
        f = p.function()
        self.assertEqual(f.shape, (256,))
        names = [longemur.DECISIONS[d] for d in f]
        # Bit 0 is the northern sensor, bit 4 the eastern one.
        self.assertEqual(names[0b00000001], "sud")
        self.assertEqual(names[0b00010000], "ouest")
        self.assertEqual(names[0], "nord")
        s = longemur.Program("Si(Ou(N, Un), Sud, Nord)").simplified()
        numpy.testing.assert_array_equal(s.function(), longemur.Program("Sud").function())
        self.assertLessEqual(s.size, 6)
        cfg = longemur.Configuration.example("salle10")
        b = p.behaviour(cfg)
        self.assertEqual(b.shape, (10, 10))
        self.assertEqual(b[0, 0], -1)
        self.assertEqual(longemur.DECISIONS[b[1, 1]], "sud")  # a wall to the north
        self.assertEqual(longemur.DECISIONS[b[5, 5]], "nord")

    def test_check_and_walk_equal_longemur_check(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "programs")
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(PROGRAMS) + "\n")
            for name in ("salle10", "couloir"):
                cfg = longemur.Configuration.read(soutien.example(name))
                starts = [(1, 1), (3, 2), (0, 0)]
                args = [a for s in starts for a in ("--walk", f"{s[0]},{s[1]}")]
                run = soutien.tool("longemur-check", "--config", soutien.example(name), *args,
                                   path, check=False)
                out = blocks(run.stdout.decode())
                self.assertEqual(len(out), len(PROGRAMS))
                for text, block in zip(PROGRAMS, out):
                    with self.subTest(name=name, program=text):
                        c = longemur.check(text, cfg)
                        self.assertIn("scores:\n" + c.text, block)
                        self.assertIn(f"complete: {c.complete} of {c.starts} starts", block)
                        self.assertIn("verdict: " + ("optimal" if c.optimal else "not optimal"),
                                      block)
                        # The array is the printed map.
                        rows = c.text.splitlines()[1:]
                        for y, row in enumerate(rows):
                            cells = row.split()[1:]
                            for x, cell in enumerate(cells):
                                expected = int(cell) if cell.isdigit() else -1
                                self.assertEqual(c.scores[y, x], expected)
                        for s in starts:
                            w = longemur.walk(text, cfg, s)
                            self.assertIn(w.text, block)
                            self.assertEqual(w.score, c.scores[s[1], s[0]] if c.scores[s[1], s[0]] >= 0 else 0)

    def test_pictures_parse_as_svg(self):
        cfg = longemur.Configuration.example("salle10")
        p = longemur.Program(PROGRAMS[1])
        w = longemur.walk(p, cfg, (2, 2))
        for picture in (longemur.check(p, cfg)._repr_svg_(), w._repr_svg_(), p._repr_svg_(),
                        longemur.svg(p, cfg, [(2, 2), (5, 5)])):
            root = ET.fromstring(picture)
            self.assertTrue(root.tag.endswith("svg"))
        root = ET.fromstring(w._repr_svg_())
        walks = root.findall(".//*[@class='walk']")
        self.assertEqual([e.get("data-from") for e in walks], ["2,2"])
        with self.assertRaises(ValueError):
            longemur.walk(p, cfg, (10, 3))
